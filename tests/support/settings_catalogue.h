// Every DL07_* setting that dl07 reads, with the values it takes, as the
// catalogue of settings (host/settings.h) has them: so that a text listing
// the settings (the help, the man page, the README) can be checked against
// the one list the readers go by, not against a copy of it.
#pragma once
#include <string>
#include <vector>

#include "host/settings.h"

namespace tests::harness {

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

// The catalogue's settings that `reader` reads, in its order, under the
// name it reads them by: the variable from an environment, else the name
// of the capture's option or the page's parameter.
inline std::vector<SettingForms> settings_catalogue(host::SettingReader reader = host::dl07_environment) {
    bool by_variable = reader == host::dl07_environment || reader == host::capture_environment;
    std::vector<SettingForms> catalogue;
    for (const host::Setting* setting : host::settings_catalogue()) {
        if (!setting->read_by(reader)) continue;
        SettingForms forms{by_variable ? setting->variable : setting->name, {}};
        if (setting->form != nullptr) forms.values.emplace_back(setting->form->pattern);
        for (const host::SettingChoice& choice : setting->choices) forms.values.emplace_back(choice.word);
        catalogue.push_back(forms);
    }
    return catalogue;
}

}  // namespace tests::harness
