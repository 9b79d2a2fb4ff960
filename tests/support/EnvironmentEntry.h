// An environment variable set, or unset, for a test's time, and given back
// as it was when the test ends.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class EnvironmentEntry {
public:
    EnvironmentEntry(const char* Name, const std::optional<std::string>& Value) : name_(Name)
    {
        if (const char* before = std::getenv(Name))
            before_ = before;
        Set(Value);
    }
    ~EnvironmentEntry() { Set(before_); }
    EnvironmentEntry(const EnvironmentEntry&) = delete;
    EnvironmentEntry& operator=(const EnvironmentEntry&) = delete;

private:
    void Set(const std::optional<std::string>& Value)
    {
        if (Value)
            setenv(name_, Value->c_str(), 1);
        else
            unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> before_;
};
