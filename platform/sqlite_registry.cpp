/*
 * Keeps the registry in two SQLite tables: keys, a tree of rows linked by parent id with the four
 * roots at fixed ids, and vals, the values of each key. Every name is stored as given and again in
 * an ASCII-lowercased column that all lookups and uniqueness use, which makes names
 * case-insensitive yet keeps their case. Each public method resolves a path to a key id by walking
 * the tree one name at a time, and every change runs in a Transaction that rolls back on any early
 * return. Open and OpenInMemory call Initialise to create the schema and seed keys; OpenExisting
 * only checks the schema version.
 */
#include "platform/sqlite_registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kavrik::platform {

namespace {

// How long a call waits for another connection's lock before failing as busy: 15 seconds.
constexpr int kBusyTimeoutMs = 15000;
constexpr int kSchemaVersion = 1;

// Only ASCII A to Z are lowered; every other byte, UTF-8 letters included, stays, so "Ä" and "ä"
// are different names.
std::string Fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Root keys have fixed ids 1 to 4, children of the pseudo-key 0.
std::int64_t RootId(RegistryRoot root) { return static_cast<std::int64_t>(root) + 1; }

class Statement {
public:
    // A failed prepare leaves stmt_ null; each later Bind is then skipped and Step reports
    // SQLITE_ERROR, so callers need to check only the step result.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no separate branch.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& Bind(int index, std::int64_t v) {
        if (stmt_) sqlite3_bind_int64(stmt_, index, v);
        return *this;
    }
    // A view without data (a default-made one) binds the empty text, not NULL.
    Statement& Bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the string
        // from Fold may die before Step runs.
        if (stmt_)
            sqlite3_bind_text(stmt_, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindBlob(int index, std::string_view bytes) {
        // Binding a blob keeps every byte, zero bytes included; the non-null pointer for an empty
        // value stores an empty blob rather than NULL, which the NOT NULL data column would
        // reject.
        if (stmt_)
            sqlite3_bind_blob(stmt_, index, bytes.data() ? bytes.data() : "", static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // Only meaningful after Step returned SQLITE_ROW.
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        // Reading through the blob accessor returns text and blob columns alike with their exact
        // length; an empty column gives a null pointer and so the empty string.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        const int n = sqlite3_column_bytes(stmt_, column);
        return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// True only when every statement of the script ran.
bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// BEGIN IMMEDIATE takes the write lock at once, so a read-modify-write cannot interleave with
// another process. Rolls back unless committed.
class Transaction {
public:
    // open_ is false when BEGIN fails, for example still busy after the timeout; the destructor
    // then rolls nothing back and Commit refuses.
    explicit Transaction(sqlite3* db) : db_(db), open_(Exec(db, "BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (open_) Exec(db_, "ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return open_; }
    bool Commit() {
        if (!open_) return false;
        const bool committed = Exec(db_, "COMMIT");
        // A failed COMMIT leaves open_ set, so the destructor still rolls the transaction back.
        open_ = !committed;
        return committed;
    }

private:
    sqlite3* db_;
    bool open_;
};

std::optional<std::int64_t> ChildId(sqlite3* db, std::int64_t parent, std::string_view name) {
    // The UNIQUE(parent, folded) constraint allows at most one row to match.
    Statement s(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    s.Bind(1, parent).Bind(2, Fold(name));
    if (s.Step() == SQLITE_ROW) return s.Int(0);
    return std::nullopt;
}

// The id of the key, or nothing when it (or its path) does not exist.
std::optional<std::int64_t> FindKey(sqlite3* db, RegistryRoot root, std::string_view path) {
    // An invalid path, such as one with an empty name, counts as a key that does not exist.
    const auto names = SplitKeyPath(path);
    if (!names) return std::nullopt;
    // The walk starts at the root's fixed id, so the empty path yields that id itself.
    std::int64_t id = RootId(root);
    for (const auto& name : *names) {
        const auto child = ChildId(db, id, name);
        if (!child) return std::nullopt;
        id = *child;
    }
    return id;
}

std::optional<RegistryValue> ReadValue(sqlite3* db, std::int64_t key, std::string_view name) {
    Statement s(db, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
    s.Bind(1, key).Bind(2, Fold(name));
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    // The data column is read as its exact stored bytes.
    return RegistryValue{static_cast<RegistryType>(s.Int(0)), s.Text(1)};
}

bool WriteValue(sqlite3* db, std::int64_t key, std::string_view name, const RegistryValue& value) {
    // An existing value keeps the case of its name, as a key does.
    Statement s(db,
                "INSERT INTO vals(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    // The name is bound as given but only a new row takes it; on conflict only type and data
    // change.
    s.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, static_cast<std::int64_t>(value.type));
    s.BindBlob(5, value.data);
    return s.Step() == SQLITE_DONE;
}

// Creates the missing keys of the path inside the caller's transaction.
std::optional<std::int64_t> CreatePath(sqlite3* db, RegistryRoot root, const std::vector<std::string>& names, bool& created) {
    // Walks existing keys and inserts each missing one below the last id; created tells whether
    // any key was new, which CreateKey turns into Created or Existed. A failed insert returns
    // nothing and leaves undoing earlier inserts to the caller's transaction.
    std::int64_t id = RootId(root);
    created = false;
    for (const auto& name : names) {
        if (const auto child = ChildId(db, id, name)) {
            id = *child;
            continue;
        }
        Statement insert(db, "INSERT INTO keys(parent, name, folded) VALUES (?1, ?2, ?3)");
        insert.Bind(1, id).Bind(2, name).Bind(3, Fold(name));
        if (insert.Step() != SQLITE_DONE) return std::nullopt;
        // The new row's id becomes the parent for the next name.
        id = sqlite3_last_insert_rowid(db);
        created = true;
    }
    return id;
}

// The SQL must take the key id as parameter 1 and give names in column 0.
std::vector<std::string> Names(sqlite3* db, const char* sql, std::int64_t id) {
    std::vector<std::string> names;
    Statement s(db, sql);
    s.Bind(1, id);
    while (s.Step() == SQLITE_ROW) names.push_back(s.Text(0));
    return names;
}

}  // namespace

SqliteRegistry::SqliteRegistry(sqlite3* db) : db_(db) {}

// The object owns the connection; each factory hands it over only once the handle is open.
SqliteRegistry::~SqliteRegistry() { sqlite3_close(db_); }

std::unique_ptr<SqliteRegistry> SqliteRegistry::Open(const std::string& file, Seed seed) {
    // Errors making the folders are ignored; sqlite3_open_v2 then fails to create the file and
    // that failure is reported.
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
    }
    sqlite3* db = nullptr;
    // FULLMUTEX makes SQLite serialize calls on this connection.
    const int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = "cannot open registry store " + file + ": " + sqlite3_errstr(rc);
        // sqlite3_open_v2 may give a handle even on failure, so it is closed before throwing.
        sqlite3_close(db);
        throw RegistryOpenError(message);
    }
    // Wrapped at once, so the connection is closed when Initialise throws.
    std::unique_ptr<SqliteRegistry> registry(new SqliteRegistry(db));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL lets readers and one writer work at once; FULL makes every commit durable.
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA synchronous = FULL");
    registry->Initialise(seed);
    return registry;
}

std::unique_ptr<SqliteRegistry> SqliteRegistry::OpenExisting(const std::string& file) {
    std::error_code ec;
    // With an error_code a missing path gives not_found instead of an exception; a symbolic link
    // is followed to its target.
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) throw RegistryMissingError("no registry store at " + file);
    if (status.type() != std::filesystem::file_type::regular) throw RegistryOpenError("not a registry store: " + file);
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE: a file that vanished in the meantime is not made anew.
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = "cannot open registry store " + file + ": " + sqlite3_errstr(rc);
        sqlite3_close(db);
        // SQLITE_CANTOPEN covers a file that vanished between the status check and the open.
        if (rc == SQLITE_CANTOPEN) throw RegistryMissingError("no registry store at " + file);
        throw RegistryOpenError(message);
    }
    std::unique_ptr<SqliteRegistry> registry(new SqliteRegistry(db));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A database without this schema reads user_version 0 and is refused below; nothing is
    // written.
    Statement version(db, "PRAGMA user_version");
    const int step = version.Step();
    // A file that is no SQLite database fails here, at the first read, not at open.
    if (step != SQLITE_ROW) throw RegistryOpenError("not a registry store: " + file + ": " + sqlite3_errmsg(db));
    if (version.Int(0) != kSchemaVersion) throw RegistryOpenError("not a registry store: " + file);
    return registry;
}

std::unique_ptr<SqliteRegistry> SqliteRegistry::OpenInMemory(Seed seed) {
    sqlite3* db = nullptr;
    // Each ":memory:" connection has a database of its own, so objects share nothing.
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw RegistryOpenError("cannot open an in-memory registry store");
    }
    std::unique_ptr<SqliteRegistry> registry(new SqliteRegistry(db));
    registry->Initialise(seed);
    return registry;
}

// Runs under BEGIN IMMEDIATE, so two processes opening a new file at once cannot both create the
// tables: the second waits, then sees version 1 and returns, rolling back its empty transaction.
void SqliteRegistry::Initialise(Seed seed) {
    Transaction t(db_);
    if (!t.ok()) throw RegistryOpenError(std::string("registry store is not usable: ") + sqlite3_errmsg(db_));
    Statement version(db_, "PRAGMA user_version");
    const std::int64_t current = version.Step() == SQLITE_ROW ? version.Int(0) : -1;
    if (current == kSchemaVersion) return;
    if (current != 0) throw RegistryOpenError("registry store has an unknown format");

    // The script, setting user_version included, runs inside the transaction, so a crash leaves
    // either the whole schema or version 0.
    const bool created = Exec(db_,
                              "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, "
                              "folded TEXT NOT NULL, UNIQUE(parent, folded));"
                              "CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL, "
                              "type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, folded));"
                              "INSERT INTO keys(id, parent, name, folded) VALUES "
                              "(1, 0, 'HKCR', 'hkcr'), (2, 0, 'HKCU', 'hkcu'), (3, 0, 'HKLM', 'hklm'), (4, 0, 'HKU', 'hku');"
                              "PRAGMA user_version = 1;");
    bool seeded = true;
    if (seed == Seed::StandardKeys) {
        // Both seed keys go below HKLM; these constant paths are valid, so SplitKeyPath returns
        // names for them.
        for (const char* key : {kSharedDllsKey, kUninstallKey}) {
            bool made = false;
            // Once a step has failed, && skips the remaining ones.
            seeded = seeded && CreatePath(db_, RegistryRoot::LocalMachine, *SplitKeyPath(key), made);
        }
    }
    // Every failure throws before Commit, so the transaction's destructor undoes tables, roots and
    // seed keys together.
    if (!created || !seeded || !t.Commit())
        throw RegistryOpenError(std::string("cannot create registry store: ") + sqlite3_errmsg(db_));
}

// No transaction: a lookup needs no write lock.
bool SqliteRegistry::KeyExists(RegistryRoot root, std::string_view path) { return FindKey(db_, root, path).has_value(); }

CreateKeyResult SqliteRegistry::CreateKey(RegistryRoot root, std::string_view path) {
    const auto names = SplitKeyPath(path);
    if (!names) return CreateKeyResult::Failed;
    Transaction t(db_);
    if (!t.ok()) return CreateKeyResult::Failed;
    bool created = false;
    // Existed also covers the empty path, which names the root itself.
    if (!CreatePath(db_, root, *names, created) || !t.Commit()) return CreateKeyResult::Failed;
    return created ? CreateKeyResult::Created : CreateKeyResult::Existed;
}

bool SqliteRegistry::DeleteKey(RegistryRoot root, std::string_view path) {
    Transaction t(db_);
    if (!t.ok()) return false;
    const auto id = FindKey(db_, root, path);
    // A root key is never deleted; the empty path resolves to it.
    if (!id || *id == RootId(root)) return false;
    Statement children(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    children.Bind(1, *id);
    // SQLITE_ROW means a subkey exists; an error also refuses the delete.
    if (children.Step() != SQLITE_DONE) return false;
    Statement values(db_, "DELETE FROM vals WHERE key = ?1");
    values.Bind(1, *id);
    Statement key(db_, "DELETE FROM keys WHERE id = ?1");
    key.Bind(1, *id);
    // The values and the key go in the same transaction, so neither can remain without the other.
    if (values.Step() != SQLITE_DONE || key.Step() != SQLITE_DONE) return false;
    return t.Commit();
}

std::optional<RegistryValue> SqliteRegistry::QueryValue(RegistryRoot root, std::string_view path, std::string_view name) {
    const auto id = FindKey(db_, root, path);
    if (!id) return std::nullopt;
    return ReadValue(db_, *id, name);
}

bool SqliteRegistry::SetValue(RegistryRoot root, std::string_view path, std::string_view name, const RegistryValue& value) {
    // A change that ignores the current value, so SetValue also fails on a missing key.
    return UpdateValue(root, path, name, [&](const auto&) { return value; });
}

bool SqliteRegistry::DeleteValue(RegistryRoot root, std::string_view path, std::string_view name) {
    Transaction t(db_);
    if (!t.ok()) return false;
    const auto id = FindKey(db_, root, path);
    if (!id) return false;
    Statement s(db_, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
    s.Bind(1, *id).Bind(2, Fold(name));
    // sqlite3_changes is zero when no value of that name existed, which returns false and rolls
    // back.
    if (s.Step() != SQLITE_DONE || sqlite3_changes(db_) == 0) return false;
    return t.Commit();
}

bool SqliteRegistry::UpdateValue(RegistryRoot root, std::string_view path, std::string_view name, const ValueChange& change) {
    Transaction t(db_);
    if (!t.ok()) return false;
    const auto id = FindKey(db_, root, path);
    if (!id) return false;
    // change runs while the write lock is held; when it returns nothing the write is skipped and
    // the unchanged transaction still commits.
    const auto next = change(ReadValue(db_, *id, name));
    if (next && !WriteValue(db_, *id, name, *next)) return false;
    return t.Commit();
}

std::vector<std::string> SqliteRegistry::SubKeyNames(RegistryRoot root, std::string_view path) {
    const auto id = FindKey(db_, root, path);
    if (!id) return {};
    // Sorted by the folded name, so "b" comes before "C".
    return Names(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded", *id);
}

std::vector<std::string> SqliteRegistry::ValueNames(RegistryRoot root, std::string_view path) {
    const auto id = FindKey(db_, root, path);
    if (!id) return {};
    return Names(db_, "SELECT name FROM vals WHERE key = ?1 ORDER BY folded", *id);
}

}  // namespace kavrik::platform
