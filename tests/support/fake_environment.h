// An environment of the test's own for the settings readers, in place of
// the process's.
#pragma once
#include <map>
#include <string>

#include "host/settings.h"

struct FakeEnvironment {
    std::map<std::string, std::string> values;
    host::Lookup lookup() const {
        return [this](const char* name) -> const char* {
            auto it = values.find(name);
            return it == values.end() ? nullptr : it->second.c_str();
        };
    }
};
