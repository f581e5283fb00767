// The catalogue of settings against everything that lists them: each
// program's help, dl07(6) and the README's tables list exactly the settings
// the catalogue has that program read, with their values; and each reader
// takes exactly those. A setting added to the catalogue and not to one of
// them, or to one of them and not to the catalogue, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/capture/capture_options.h"
#include "host/dl07/command_line.h"
#include "host/settings.h"
#include "host/web/page_settings.h"
#include "support/settings_catalogue.h"
#include "support/text_files.h"

namespace {

using Listed = std::vector<std::string>;  // NAME=a|b, sorted

Listed sorted(Listed listed) {
    std::sort(listed.begin(), listed.end());
    return listed;
}

// What the catalogue has `reader` read, as NAME=a|b|c.
Listed catalogue_for(host::SettingReader reader) {
    Listed listed;
    for (const tests::harness::SettingForms& setting : tests::harness::settings_catalogue(reader))
        listed.push_back(setting.usage());
    return sorted(listed);
}

using tests::harness::lines_of;
using tests::harness::read_file;

// The help's lines that give a setting and its values: "  DL07_VIDEO=window|terminal|none".
Listed dl07_help_settings(const std::string& help) {
    Listed listed;
    const std::regex setting_line("  (DL07_[A-Z0-9_]+=[^ ]+)");
    std::smatch found;
    for (const std::string& line : lines_of(help))
        if (std::regex_match(line, found, setting_line)) listed.push_back(found[1]);
    return sorted(listed);
}

// The capture's options that are named as a setting of the catalogue is,
// with their values: "  --speaker filtered|raw   ..." as speaker=filtered|raw.
Listed capture_help_settings(const std::string& help) {
    Listed listed;
    const std::regex option_line("  --([a-z-]+) ([^ ]+) .*");
    std::smatch found;
    for (const std::string& line : lines_of(help)) {
        if (!std::regex_match(line, found, option_line)) continue;
        for (const host::Setting* setting : host::settings_catalogue())
            if (setting->name != nullptr && found[1] == setting->name)
                listed.push_back(found[1].str() + "=" + found[2].str());
    }
    return sorted(listed);
}

// Every DL07_* variable a text names, once each.
Listed variables_named(const std::string& text) {
    Listed listed;
    const std::regex variable("DL07_[A-Z0-9_]+");
    for (auto at = std::sregex_iterator(text.begin(), text.end(), variable); at != std::sregex_iterator(); ++at)
        if (std::find(listed.begin(), listed.end(), at->str()) == listed.end()) listed.push_back(at->str());
    return sorted(listed);
}

// dl07(6)'s ENVIRONMENT section: each tagged paragraph's tag that names a
// setting, its roff words run together (.BR DL07_AUDIO = on | off as
// DL07_AUDIO=on|off).
Listed man_page_settings(const std::string& page) {
    Listed listed;
    bool in_environment = false, tag_next = false;
    for (const std::string& line : lines_of(page)) {
        if (line.rfind(".SH", 0) == 0) in_environment = line == ".SH ENVIRONMENT";
        if (!in_environment) continue;
        if (tag_next && line.find("DL07_") != std::string::npos) {
            std::string words = line.substr(line.find(' ') + 1);
            words.erase(std::remove_if(words.begin(), words.end(), [](char c) { return c == ' ' || c == '"'; }),
                        words.end());
            listed.push_back(words);
        }
        tag_next = line == ".TP";
    }
    return sorted(listed);
}

// A README table's rows whose first cell is a `name`, its values the
// second cell's `words`: | `DL07_ASPECT` | `4:3`, `square` | ... as DL07_ASPECT=4:3|square.
// The table is the one whose head row begins with `head`.
Listed readme_table(const std::string& readme, const std::string& head) {
    Listed listed;
    const std::regex row("\\| `([^`]+)` \\|([^|]*)\\|.*"), word("`([^`]+)`");
    bool in_table = false;
    for (const std::string& line : lines_of(readme)) {
        if (line.rfind("| " + head + " |", 0) == 0) in_table = true;
        if (!in_table) continue;
        if (line.rfind("|", 0) != 0) break;
        std::smatch found;
        if (!std::regex_match(line, found, row)) continue;
        std::string values, cell = found[2];
        for (auto at = std::sregex_iterator(cell.begin(), cell.end(), word); at != std::sregex_iterator(); ++at)
            values += (values.empty() ? "" : "|") + (*at)[1].str();
        listed.push_back(found[1].str() + "=" + values);
    }
    return sorted(listed);
}

std::string readme() { return read_file(DL07_SOURCE_DIR "/README.md"); }

struct Listing {
    const char* name;
    std::function<Listed()> listed;    // what the text lists
    std::function<Listed()> expected;  // what the catalogue has it list
};

void PrintTo(const Listing& c, std::ostream* os) { *os << c.name; }

class SettingsListing : public testing::TestWithParam<Listing> {};

TEST_P(SettingsListing, HoldsWhatTheCatalogueHasAndNothingElse) {
    Listed expected = GetParam().expected();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(GetParam().listed(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, SettingsListing,
    testing::Values(Listing{"dl07_help", [] { return dl07_help_settings(host::dl07::usage_text()); },
                            [] { return catalogue_for(host::dl07_environment); }},
                    Listing{"capture_help_options", [] { return capture_help_settings(host::capture::usage_text()); },
                            [] { return catalogue_for(host::capture_option); }},
                    // The defaults it names and the settings a bad one of which it exits 2 for.
                    Listing{"capture_help_environment", [] { return variables_named(host::capture::usage_text()); },
                            [] {
                                Listed variables;
                                for (const host::Setting* setting : host::settings_catalogue())
                                    if (setting->read_by(host::capture_environment))
                                        variables.push_back(setting->variable);
                                return sorted(variables);
                            }},
                    Listing{"man_page", [] { return man_page_settings(read_file(DL07_SOURCE_DIR "/data/dl07.6.in")); },
                            [] { return catalogue_for(host::dl07_environment); }},
                    Listing{"readme_settings", [] { return readme_table(readme(), "Setting"); },
                            [] { return catalogue_for(host::dl07_environment); }},
                    Listing{"readme_query", [] { return readme_table(readme(), "Query parameter"); },
                            [] { return catalogue_for(host::page_query); }}),
    [](const testing::TestParamInfo<Listing>& info) { return std::string(info.param.name); });

// --- what each reader takes ------------------------------------------------

// No setting takes a control character, so each reader that reads a
// setting refuses it, and tells the values the catalogue has.
constexpr const char* no_value = "\x01";

struct Reader {
    const char* name;
    host::SettingReader reader;
    // Offers `no_value` for the one setting; the refusal, or "" when it is taken or not read.
    std::function<std::string(const host::Setting&)> offer;
};

void PrintTo(const Reader& c, std::ostream* os) { *os << c.name; }

host::Lookup only(const char* variable) {
    return [variable](const char* asked) {
        return variable != nullptr && std::string(asked) == variable ? no_value : nullptr;
    };
}

class SettingsReader : public testing::TestWithParam<Reader> {};

TEST_P(SettingsReader, RefusesABadValueOfEachSettingItReadsAndOfNoOther) {
    const Reader& reader = GetParam();
    for (const host::Setting* each : host::settings_catalogue()) {
        const host::Setting& setting = *each;
        const char* called = setting.variable != nullptr ? setting.variable : setting.name;
        std::string refusal = reader.offer(setting);
        if (!setting.read_by(reader.reader)) {
            EXPECT_EQ(refusal, "") << called << " is not " << reader.name << "'s to read";
            continue;
        }
        size_t use = refusal.find("; use ");
        ASSERT_NE(use, std::string::npos) << called << " is " << reader.name << "'s to read, yet taken: " << refusal;
        // Its values after it, in the catalogue's order.
        size_t at = use;
        std::vector<std::string> values;
        if (setting.form != nullptr) values.emplace_back(setting.form->pattern);
        for (const host::SettingChoice& choice : setting.choices) values.emplace_back(choice.word);
        for (const std::string& value : values) {
            at = refusal.find(value, at);
            ASSERT_NE(at, std::string::npos) << called << ": " << value << " is not told in: " << refusal;
            at += value.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, SettingsReader,
    testing::Values(
        Reader{"dl07", host::dl07_environment,
               [](const host::Setting& setting) {
                   host::Settings settings;
                   std::string error;
                   host::read_settings(only(setting.variable), settings, error);
                   return error;
               }},
        Reader{"capture_environment", host::capture_environment,
               [](const host::Setting& setting) {
                   host::capture::CaptureOptions options;
                   std::string error;
                   host::capture::read_environment(only(setting.variable), options, error);
                   return error;
               }},
        Reader{"capture_options", host::capture_option,
               [](const host::Setting& setting) -> std::string {
                   if (setting.name == nullptr) return "";
                   host::capture::CaptureOptions options;
                   std::string error;
                   host::capture::parse_options({"--" + std::string(setting.name), no_value, "out"}, options, error);
                   return error.find("unknown option") != std::string::npos ? "" : error;
               }},
        Reader{"page", host::page_query,
               [](const host::Setting& setting) -> std::string {
                   if (setting.name == nullptr) return "";
                   host::Settings settings;
                   std::string error;
                   host::web::read_page_settings(std::string(setting.name) + "=%01", settings, error);
                   return error;
               }}),
    [](const testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

}  // namespace
