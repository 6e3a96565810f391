// setup-registry: look into the registry store that setup and uninstall share.
//
//   setup-registry [--store FILE] list   [KEY]        subkeys and value names of a key
//   setup-registry [--store FILE] query  KEY [NAME]   one value, or all values of the key
//   setup-registry [--store FILE] export [KEY]        the key and everything below it
//
// KEY is a root (HKCR, HKCU, HKLM, HKU) optionally followed by "\" and a key path; without KEY
// every root is shown. The store is $SETUP_REGISTRY or the per-user (root: system) default; it
// is never created or changed here: without it the answer is "no registry store at PATH" and
// status 2.
// Values are printed in the .reg notation: "text", dword:0000001f, hex:01,ff or hex(1):...
// for a text stored without its terminating zero.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/registry_location.h"
#include "platform/sqlite_registry.h"

namespace {

using kavrik::platform::Registry;
using kavrik::platform::RegistryRoot;
using kavrik::platform::RegistryType;
using kavrik::platform::RegistryValue;

struct KeyName {
    RegistryRoot root;
    std::string path;
};

std::optional<KeyName> ParseKey(const std::string& text) {
    const auto slash = text.find('\\');
    const auto root = kavrik::platform::RootFromName(text.substr(0, slash));
    if (!root) return std::nullopt;
    return KeyName{*root, slash == std::string::npos ? std::string() : text.substr(slash + 1)};
}

std::string FullName(const KeyName& key) {
    std::string name(kavrik::platform::RootName(key.root));
    if (!key.path.empty()) name += "\\" + key.path;
    return name;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char buffer[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(bytes[i]));
        if (i > 0) out += ',';
        out += buffer;
    }
    return out;
}

std::string FormatValue(const RegistryValue& value) {
    switch (value.type) {
        case RegistryType::String:
            if (!value.data.empty() && value.data.back() == '\0' && value.data.find('\0') == value.data.size() - 1) {
                return Quote(value.data.substr(0, value.data.size() - 1));
            }
            return "hex(1):" + Hex(value.data);
        case RegistryType::Dword:
            if (const auto n = value.AsDword()) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "dword:%08x", *n);
                return buffer;
            }
            return "hex(4):" + Hex(value.data);
        case RegistryType::Binary: return "hex:" + Hex(value.data);
    }
    return "hex(" + std::to_string(static_cast<unsigned>(value.type)) + "):" + Hex(value.data);
}

void PrintValue(Registry& registry, const KeyName& key, const std::string& name) {
    const auto value = registry.QueryValue(key.root, key.path, name);
    if (!value) return;
    std::printf("%s=%s\n", name.empty() ? "@" : Quote(name).c_str(), FormatValue(*value).c_str());
}

KeyName Child(const KeyName& key, const std::string& name) {
    return {key.root, key.path.empty() ? name : key.path + "\\" + name};
}

void Export(Registry& registry, const KeyName& key) {
    std::printf("[%s]\n", FullName(key).c_str());
    for (const auto& name : registry.ValueNames(key.root, key.path)) PrintValue(registry, key, name);
    std::printf("\n");
    for (const auto& sub : registry.SubKeyNames(key.root, key.path)) Export(registry, Child(key, sub));
}

std::vector<KeyName> Targets(const std::vector<std::string>& args, std::size_t at, bool& ok) {
    ok = true;
    if (args.size() <= at) {
        return {{RegistryRoot::ClassesRoot, ""},
                {RegistryRoot::CurrentUser, ""},
                {RegistryRoot::LocalMachine, ""},
                {RegistryRoot::Users, ""}};
    }
    const auto key = ParseKey(args[at]);
    if (!key) {
        std::fprintf(stderr, "setup-registry: not a key: %s\n", args[at].c_str());
        ok = false;
        return {};
    }
    return {*key};
}

int Usage() {
    std::fprintf(stderr,
                 "usage: setup-registry [--store FILE] list [KEY]\n"
                 "       setup-registry [--store FILE] query KEY [NAME]\n"
                 "       setup-registry [--store FILE] export [KEY]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string store;
    if (args.size() >= 2 && args[0] == "--store") {
        store = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage();
    if (store.empty()) store = kavrik::platform::RegistryStorePath(kavrik::platform::Environment::FromProcess());

    // Every command only looks: a mistyped --store must not leave a new store behind.
    std::unique_ptr<kavrik::platform::SqliteRegistry> registry;
    try {
        registry = kavrik::platform::SqliteRegistry::OpenExisting(store);
    } catch (const kavrik::platform::RegistryMissingError& e) {
        std::fprintf(stderr, "setup-registry: %s\n", e.what());
        return 2;
    } catch (const kavrik::platform::RegistryOpenError& e) {
        std::fprintf(stderr, "setup-registry: %s\n", e.what());
        return 1;
    }

    const std::string& command = args[0];
    bool ok = true;
    if (command == "list" || command == "export") {
        const auto targets = Targets(args, 1, ok);
        if (!ok) return 1;
        for (const auto& key : targets) {
            if (!registry->KeyExists(key.root, key.path)) {
                std::fprintf(stderr, "setup-registry: no such key: %s\n", FullName(key).c_str());
                return 1;
            }
            if (command == "export") {
                Export(*registry, key);
                continue;
            }
            for (const auto& sub : registry->SubKeyNames(key.root, key.path)) {
                std::printf("%s\\\n", FullName(Child(key, sub)).c_str());
            }
            for (const auto& name : registry->ValueNames(key.root, key.path)) PrintValue(*registry, key, name);
        }
        return 0;
    }
    if (command == "query") {
        if (args.size() < 2) return Usage();
        const auto key = ParseKey(args[1]);
        if (!key || !registry->KeyExists(key->root, key->path)) {
            std::fprintf(stderr, "setup-registry: no such key: %s\n", args[1].c_str());
            return 1;
        }
        if (args.size() >= 3) {
            if (!registry->QueryValue(key->root, key->path, args[2])) {
                std::fprintf(stderr, "setup-registry: no such value: %s\n", args[2].c_str());
                return 1;
            }
            PrintValue(*registry, *key, args[2]);
            return 0;
        }
        for (const auto& name : registry->ValueNames(key->root, key->path)) PrintValue(*registry, *key, name);
        return 0;
    }
    return Usage();
}
