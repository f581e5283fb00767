// Every DL07_* setting that dl07 reads, with the values it takes, as
// host::read_settings itself tells them: so that a text listing the settings
// (the help, the man page) can be checked against the code, not against a
// copy of the list.
#pragma once
#include <string>
#include <vector>

#include "host/settings.h"

namespace harness {

struct SettingForms {
    std::string name;
    // The values in the order the refusal names them, the default first;
    // a single pattern such as HH:MM:SS.cc for a free-form setting.
    std::vector<std::string> values;
    // As the help writes it: NAME=a|b|c.
    std::string usage() const {
        std::string text = name + "=";
        for (size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : "|") + values[i];
        return text;
    }
};

inline std::vector<SettingForms> settings_catalogue() {
    std::vector<std::string> names;
    host::Settings settings;
    std::string error;
    host::read_settings(
        [&](const char* name) -> const char* {
            names.emplace_back(name);
            return nullptr;
        },
        settings, error);
    std::vector<SettingForms> catalogue;
    for (const std::string& name : names) {
        // A control character is no value of any setting, so the refusal
        // tells what the setting takes: "...; use one of: a, b" or "...; use FORM, e.g. ...".
        host::read_settings([&](const char* asked) { return name == asked ? "\x01" : nullptr; }, settings, error);
        SettingForms forms{name, {}};
        size_t use = error.rfind("; use ");
        if (use == std::string::npos) {
            catalogue.push_back(forms);
            continue;
        }
        std::string rest = error.substr(use + 6);
        const std::string one_of = "one of: ";
        if (rest.rfind(one_of, 0) == 0) {
            rest = rest.substr(one_of.size());
            for (size_t start = 0;;) {
                size_t comma = rest.find(", ", start);
                forms.values.push_back(rest.substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 2;
            }
        } else {
            forms.values.push_back(rest.substr(0, rest.find(',')));
        }
        catalogue.push_back(forms);
    }
    return catalogue;
}

}  // namespace harness
