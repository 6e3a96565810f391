// The few facts about the running user that the platform layer needs, taken once from the
// process (or filled in by a test).
#pragma once

#include <map>
#include <string>

namespace kavrik::platform {

struct Environment {
    std::map<std::string, std::string> variables;  // environment variables by name
    bool isRoot = false;                           // effective user id 0

    static Environment FromProcess();
    // The variable's text; empty when unset.
    std::string Get(const std::string& name) const;
};

}  // namespace kavrik::platform
