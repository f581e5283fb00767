// Writes the fuzz targets' dictionaries of the words their inputs are made
// of, from the lists the programs go by: the catalogue of settings and
// dl07-capture's options. A dictionary kept by hand would fall behind the
// first setting added.
//
//   dl07_fuzz_dictionaries OUTDIR    writes settings.dict and capture_options.dict
#include <cstdio>
#include <set>
#include <string>

#include "host/capture/capture_options.h"
#include "host/settings.h"

namespace {

// A word as a dictionary holds it: between quotes, with a quote, a
// backslash and anything outside printable ASCII as \xNN.
std::string entry(const std::string& word) {
    std::string quoted = "\"";
    for (unsigned char c : word) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            quoted += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        }
    }
    return quoted + "\"\n";
}

// The values a setting takes, or an example of its form.
void add_values(const host::Setting& setting, std::set<std::string>& words) {
    if (setting.form != nullptr) words.insert(setting.form->example);
    for (const host::SettingChoice& choice : setting.choices) words.insert(choice.word);
}

// Whole or not at all: a build stopped half-way leaves no half a dictionary.
bool write(const std::string& path, const std::string& comment, const std::set<std::string>& words) {
    std::string text = "# " + comment + "\n# Written by tools/fuzz/dictionaries.cpp at build time.\n";
    for (const std::string& word : words) text += entry(word);
    std::string temporary = path + ".new";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "dl07_fuzz_dictionaries: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dl07_fuzz_dictionaries OUTDIR\n");
        return 2;
    }
    std::string folder = argv[1];

    std::set<std::string> settings;
    for (const host::Setting* setting : host::settings_catalogue())
        if (setting->read_by(host::dl07_environment)) add_values(*setting, settings);
    // The latest reading of the day, one past it, and the input's separator.
    settings.insert({"23:59:59.99", "24:00:00.00", std::string(1, '\0')});

    std::set<std::string> capture;
    for (const std::string& name : host::capture::option_names()) capture.insert("--" + name);
    for (const host::Setting* setting : host::settings_catalogue())
        if (setting->read_by(host::capture_option) || setting->read_by(host::capture_environment))
            add_values(*setting, capture);
    // What the options' own values turn on: their limits, a fraction, and
    // how getopt_long splits an argument.
    capture.insert({"23:59:59.99", std::to_string(host::capture::largest_scale),
                    std::to_string(static_cast<int>(host::capture::latest_key_seconds)),
                    std::to_string(host::capture::longest_encoder_timeout_seconds), "0.5", "--", "=",
                    std::string(1, '\0')});

    bool done = write(folder + "/settings.dict", "dl07's DL07_* settings and their values.", settings) &&
                write(folder + "/capture_options.dict", "dl07-capture's options and values.", capture);
    return done ? 0 : 1;
}
