// libFuzzer target for the DL07_* settings, whatever the environment holds:
// a value is taken or refused, never half taken; a refusal is one line of
// text that shows as it is, of bounded length, that names the variable;
// and a shown value reads back as the bytes it stands for.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/settings.h"
#include "support/shown_text.h"

namespace {

// dl07's settings, in the catalogue's order: the input's values are theirs.
std::vector<const char*> variables() {
    std::vector<const char*> names;
    for (const host::Setting* setting : host::settings_catalogue())
        if (setting->read_by(host::dl07_environment)) names.push_back(setting->variable);
    return names;
}
// The longest refusal: the name, 40 bytes shown as \xNN each between
// quotes, the byte count and the list of values.
constexpr size_t longest_message = 260;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "settings_fuzz: %s: %s\n", what, host::printable(detail).c_str());
    std::abort();
}

// Undoes printable() for a value short enough to be shown whole.
std::string unescaped(std::string shown) {
    if (shown.size() >= 2 && shown.front() == '\'' && shown.back() == '\'') shown = shown.substr(1, shown.size() - 2);
    std::string bytes;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            bytes += shown[i];
        } else if (shown[i + 1] == '\\' || shown[i + 1] == '\'') {
            bytes += shown[i + 1];
            ++i;
        } else {
            bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
            i += 3;
        }
    }
    return bytes;
}

void check_shown(const std::string& value) {
    std::string shown = host::printable(value);
    if (!tests::harness::shows_as_text(shown)) fail("a shown value holds a control character or invalid UTF-8", value);
    if (shown.size() > 40 * 4 + 26) fail("a shown value is too long", value);
    // A blank, a quote or a character beyond ASCII shown as it is: the value's ends must show.
    bool bounded = shown.size() >= 2 && shown.front() == '\'' && shown.back() == '\'';
    for (char c : value.size() <= 40 && !bounded ? shown : std::string())
        if (c == ' ' || c == '\'' || c == '"' || (c & 0x80) != 0)
            fail("a value with a blank, a quote or a character beyond ASCII is shown without quotes", value);
    if (value.empty() && shown != "''") fail("an empty value is not shown as ''", value);
    if (value.size() <= 40 && unescaped(shown) != value) fail("a shown value does not read back", value);
}

}  // namespace

// The input: a value for each of dl07's settings, separated by zero bytes;
// a missing one is unset.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<const char*> names = variables();
    std::vector<std::string> values(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && values.size() < names.size()) values.emplace_back();
        else values.back() += static_cast<char>(data[i]);
    }
    for (const std::string& v : values) check_shown(v);

    auto lookup = [&](const char* name) -> const char* {
        for (size_t i = 0; i < values.size(); ++i)
            if (std::string(name) == names[i]) return values[i].c_str();
        return nullptr;
    };
    host::Settings settings;
    std::string error;
    bool taken = host::read_settings(lookup, settings, error);
    if (taken) {
        if (!error.empty()) fail("taken with a message", error);
        if (settings.fixed_time) {
            const pc::dos::TimeOfDay& t = *settings.fixed_time;
            if (t.hours > 23 || t.minutes > 59 || t.seconds > 59 || t.hundredths > 99)
                fail("a time out of the day", std::to_string(t.hours) + ":" + std::to_string(t.minutes) + ":" +
                                                  std::to_string(t.seconds) + "." + std::to_string(t.hundredths));
        }
        return 0;
    }
    if (error.empty() || error.size() > longest_message) fail("a refusal of the wrong length", error);
    if (!tests::harness::shows_as_text(error)) fail("a refusal holds a control character or invalid UTF-8", error);
    bool named = false;
    for (const char* name : names) named = named || error.rfind(std::string(name) + "=", 0) == 0;
    if (!named) fail("a refusal that does not begin with the setting", error);
    return 0;
}
