#include "host/web/page_settings.h"

#include <optional>

#include "host/web/typed_text.h"

namespace host::web {

namespace {

host::Settings settings_given;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A name or a value of the query as the visitor typed it.
std::string decoded(std::string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        int high = -1, low = -1;
        if (text[i] == '%' && i + 2 < text.size()) high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
        if (high >= 0 && low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += text[i] == '+' ? ' ' : text[i];
        }
    }
    return bytes;
}

// The value of the parameter where the query first gives it.
std::optional<std::string> value_of(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query.remove_prefix(end == query.npos ? query.size() : end + 1);
        size_t equals = pair.find('=');
        if (decoded(pair.substr(0, equals)) != name) continue;
        return decoded(equals == pair.npos ? std::string_view() : pair.substr(equals + 1));
    }
    return std::nullopt;
}

}  // namespace

bool read_page_settings(std::string_view query, host::Settings& settings, std::string& error) {
    for (const host::Setting* setting : host::settings_catalogue()) {
        if (!setting->read_by(host::page_query)) continue;
        std::optional<std::string> value = value_of(query, setting->name);
        if (!value || value->empty()) continue;
        // No value holds a NUL, and one cut short at it would be taken.
        if (value->find('\0') == std::string::npos && setting->take(value->c_str(), settings)) continue;
        // Shown as typed, not as dl07 quotes a value for a shell to take
        // back, which a visitor who typed it into a link has no use for.
        error = std::string(setting->name) + "=" + shown_value(*value) + setting->refusal();
        return false;
    }
    return true;
}

host::Settings& page_settings() { return settings_given; }

}  // namespace host::web
