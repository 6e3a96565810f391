// The registry kept in one SQLite database file, shared by setup and uninstall.
//
// Each operation is one transaction; the database runs in write-ahead-log mode with a busy
// timeout, so several processes may use the file at once and a process killed in the middle of
// a change leaves every committed key intact and nothing half written.
//
// A new database starts with the keys that the installer and uninstaller expect every system
// to have (the SharedDLLs and Uninstall keys below HKLM), unless opened with Seed::Empty.
//
// One object is used by one thread at a time.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/registry.h"

struct sqlite3;

namespace kavrik::platform {

inline constexpr const char* kSharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class RegistryOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// There is no store at the path given ("no registry store at PATH").
class RegistryMissingError : public RegistryOpenError {
public:
    using RegistryOpenError::RegistryOpenError;
};

class SqliteRegistry final : public Registry {
public:
    enum class Seed { StandardKeys, Empty };

    // Opens or creates the database file (and its missing parent folders).
    // Throws RegistryOpenError when that is not possible.
    static std::unique_ptr<SqliteRegistry> Open(const std::string& file, Seed seed = Seed::StandardKeys);
    // Opens a store that must already be there, for looking only: nothing is created (no file,
    // no folder, no table). Throws RegistryMissingError when there is no file, RegistryOpenError
    // when it is no store of ours.
    static std::unique_ptr<SqliteRegistry> OpenExisting(const std::string& file);
    // A private database in memory, for tests.
    static std::unique_ptr<SqliteRegistry> OpenInMemory(Seed seed = Seed::StandardKeys);

    ~SqliteRegistry() override;
    SqliteRegistry(const SqliteRegistry&) = delete;
    SqliteRegistry& operator=(const SqliteRegistry&) = delete;

    bool KeyExists(RegistryRoot root, std::string_view path) override;
    CreateKeyResult CreateKey(RegistryRoot root, std::string_view path) override;
    bool DeleteKey(RegistryRoot root, std::string_view path) override;
    std::optional<RegistryValue> QueryValue(RegistryRoot root, std::string_view path, std::string_view name) override;
    bool SetValue(RegistryRoot root, std::string_view path, std::string_view name, const RegistryValue& value) override;
    bool DeleteValue(RegistryRoot root, std::string_view path, std::string_view name) override;
    bool UpdateValue(RegistryRoot root, std::string_view path, std::string_view name, const ValueChange& change) override;
    std::vector<std::string> SubKeyNames(RegistryRoot root, std::string_view path) override;
    std::vector<std::string> ValueNames(RegistryRoot root, std::string_view path) override;

private:
    explicit SqliteRegistry(sqlite3* db);
    void Initialise(Seed seed);

    sqlite3* db_;
};

}  // namespace kavrik::platform
