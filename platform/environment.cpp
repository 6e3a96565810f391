/*
 * Copies the process environment into a map once and records whether the effective user is root;
 * Get reads only that copy.
 */
#include "platform/environment.h"

#include <unistd.h>

extern char** environ;

namespace kavrik::platform {

Environment Environment::FromProcess() {
    Environment env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto eq = text.find('=');
        // Entries without "=" are skipped; the name ends at the first "=", so "A=b=c" gives A as
        // "b=c".
        if (eq == std::string::npos) continue;
        // emplace keeps the first of duplicate names.
        env.variables.emplace(text.substr(0, eq), text.substr(eq + 1));
    }
    env.isRoot = geteuid() == 0;
    return env;
}

std::string Environment::Get(const std::string& name) const {
    const auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
}

}  // namespace kavrik::platform
