/*
 * Derives the XDG data and config folders and the registry store file from the environment: the
 * SETUP_REGISTRY override first, then the fixed location for root, then the per-user data folder.
 */
#include "platform/registry_location.h"

namespace kavrik::platform {

namespace {
std::string XdgFolder(const Environment& env, const char* variable, const char* fallback) {
    const std::string value = env.Get(variable);
    // An empty or relative value is ignored, so XDG_DATA_HOME=data with HOME=/home/a gives
    // /home/a/.local/share.
    if (!value.empty() && value.front() == '/') return value;
    return env.Get("HOME") + fallback;
}
}  // namespace

std::string XdgDataHome(const Environment& env) { return XdgFolder(env, "XDG_DATA_HOME", "/.local/share"); }

std::string XdgConfigHome(const Environment& env) { return XdgFolder(env, "XDG_CONFIG_HOME", "/.config"); }

std::string RegistryStorePath(const Environment& env) {
    const std::string overridden = env.Get("SETUP_REGISTRY");
    if (!overridden.empty()) return overridden;
    if (env.isRoot) return "/var/lib/kavrik-setup/registry.sqlite3";
    return XdgDataHome(env) + "/kavrik-setup/registry.sqlite3";
}

}  // namespace kavrik::platform
