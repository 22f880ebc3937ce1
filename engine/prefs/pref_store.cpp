#include "engine/prefs/pref_store.h"

#include "engine/log/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Durability: rollback journal (journal_mode=DELETE) with synchronous=FULL. Every write is
// its own autocommit statement, or one of a write_together's transaction, so by the time
// the call returns the journal and the database have been written and fsynced: a process
// killed right after it loses nothing, and neither does a power cut, while one killed
// inside a transaction comes back with none of it. Preferences change rarely, so the
// fsync per commit is cheap.
constexpr const char* kSetup = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;";
constexpr const char* kCreate = "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)";
constexpr const char* kLoad = "SELECT key, value FROM prefs";
constexpr const char* kUpsert = "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kRemove = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kRemoveAll = "DELETE FROM prefs";
// IMMEDIATE takes the write lock at the start, so a batch's writes cannot find the file
// taken part way through.
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";
constexpr const char* kInMemory = ":memory:";
// The game's mark in the database header ("HUNT"), read back at offset 68 of the file.
constexpr std::uint32_t kApplicationId = 0x48554e54;
// A store's whole schema: the table and the index of its primary key.
constexpr const char* kSchema = "SELECT type, name FROM sqlite_master ORDER BY name";
constexpr const char* kColumns = "SELECT name FROM pragma_table_info('prefs') ORDER BY cid";
// A lock taken between our open and our check was on a file since renamed or replaced;
// after this many such tries the place is too busy to be worth holding.
constexpr int kLockTries = 8;

// Another game instance may hold the file for a moment; wait for it rather than fail.
constexpr int kBusyTimeoutMs = 2000;

// Errors that say the file's contents are bad, as opposed to the place being unusable
// (no permission, disk full, locked), where moving the file aside would not help.
bool means_damaged(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // SQL that fits our table failing: something else lives there
        case SQLITE_SCHEMA:
        case SQLITE_MISMATCH:
        case SQLITE_CONSTRAINT: return true;
        default: return false;
    }
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

bool exists_no_throw(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The process holding a whole-file lock on the file `st` describes, as the system's lock
// table lists it ("1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"); 0 when
// it is not listed there.
long flock_holder(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    char want[64];
    std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, kind, how, mode, where;
        long pid = 0;
        if (words >> number >> kind >> how >> mode >> pid >> where && kind == "FLOCK" && where == want) return pid;
    }
    return 0;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Tables that are a store's, and only those: the prefs table of a key and a value.
bool has_store_schema(sqlite3* db) {
    auto rows = [db](const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(s); ++c) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    row += (c ? " " : "") + std::string(text ? text : "");
                }
                out.push_back(std::move(row));
            }
        sqlite3_finalize(s);
        return out;
    };
    return rows(kSchema) == std::vector<std::string>{"table prefs", "index sqlite_autoindex_prefs_1"} &&
           rows(kColumns) == std::vector<std::string>{"key", "value"};
}

// Renames `file` to `<file>.damaged-<YYYYmmdd-HHMMSS>` (with `-<n>` when that is taken),
// together with any journal files beside it. Returns the new name, or nothing on failure.
std::optional<fs::path> move_aside(const fs::path& file, std::error_code& ec) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

    const std::string base = file.string() + ".damaged-" + stamp;
    fs::path target = base;
    for (int n = 1; exists_no_throw(target); ++n) target = base + "-" + std::to_string(n);

    fs::rename(file, target, ec);
    if (ec) return std::nullopt;
    // A leftover journal belongs to the old bytes; left behind it could be replayed into
    // the fresh store, so it travels with them.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const fs::path side = file.string() + suffix;
        if (!exists_no_throw(side)) continue;
        std::error_code side_ec;
        fs::rename(side, target.string() + suffix, side_ec);
        if (side_ec) log::warn("prefs: cannot move {} aside: {}", quoted(side), side_ec.message());
    }
    return target;
}

}  // namespace

void PrefStore::DbClose::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void PrefStore::StmtFinalize::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

PrefStore::PrefStore(std::filesystem::path file, Place place) : file_(std::move(file)) {
    assert(!file_.empty() && "PrefStore needs a file name");
    try {
        std::string reason;
        if (file_ == kInMemory) {
            if (open_at(kInMemory, Mark::Ours, reason) != OpenResult::Ok) open_in_memory();
            return;
        }
        std::error_code ec;
        if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
        if (ec) {
            log::error("prefs: cannot create the folder for {}: {}; preferences will not be "
                       "saved this session",
                       quoted(file_), ec.message());
            open_in_memory();
            return;
        }

        if (!take_lock()) {
            log::error("prefs: {} is in use by another game that is running{}; preferences will not be "
                       "saved this session",
                       quoted(file_), holder_pid_ > 0 ? " (process " + std::to_string(holder_pid_) + ")" : "");
            held_elsewhere_ = true;
            open_in_memory();
            return;
        }

        const Mark mark = read_mark(reason);
        OpenResult result = OpenResult::Foreign;
        if (mark == Mark::NotFile || mark == Mark::Unread) result = OpenResult::Unusable;
        else if (mark != Mark::Another && mark != Mark::NotDatabase) result = open_at(file_.string(), mark, reason);
        // A named file is moved aside only when it says it is ours; anything else stays as it is.
        const bool unrecognised = result == OpenResult::Damaged && mark != Mark::Ours;
        if (place == Place::Named && (result == OpenResult::Foreign || mark == Mark::NotFile || unrecognised)) {
            close();
            release_lock();
            refusal_ = unrecognised
                           ? "it is a damaged database that does not show it is a store of this game (" + reason + ")"
                           : reason;
            log::error("prefs: {} is not a preference store of this game: {}; it is left as it is", quoted(file_),
                       refusal_);
            open_in_memory();
            return;
        }
        if (result == OpenResult::Damaged || result == OpenResult::Foreign) {
            close();
            std::optional<fs::path> moved = move_aside(file_, ec);
            if (!moved) {
                log::error("prefs: {} is damaged ({}) and cannot be moved aside: {}; "
                           "preferences will not be saved this session",
                           quoted(file_), reason, ec.message());
                open_in_memory();
                return;
            }
            log::error("prefs: {} is damaged ({}); moved it to {} and started a fresh store", quoted(file_), reason,
                       quoted(*moved));
            // The lock went with the old file: the fresh one is locked before it is opened.
            release_lock();
            if (!take_lock()) {
                log::error("prefs: another game took {} while its damaged file was moved aside; preferences "
                           "will not be saved this session",
                           quoted(file_));
                held_elsewhere_ = true;
                open_in_memory();
                return;
            }
            result = open_at(file_.string(), Mark::New, reason);
        }
        if (result != OpenResult::Ok) {
            log::error("prefs: cannot open {} ({}); preferences will not be saved this session", quoted(file_), reason);
            open_in_memory();
        }
    } catch (const std::exception& e) {
        // Only allocation can throw here; the game still gets a working (empty) store.
        log::error("prefs: cannot open {} ({}); preferences will not be saved this session", quoted(file_), e.what());
        open_in_memory();
    }
}

PrefStore::~PrefStore() {
    close();
    // The lock goes last, once the database is closed: closing a descriptor of the file
    // drops every POSIX lock this process has on it, SQLite's own among them.
    release_lock();
}

void PrefStore::release_lock() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
}

bool PrefStore::take_lock() {
    // The file itself is locked, so that every name and link of it shares one lock; a new
    // store is created empty for it (SQLite takes an empty file for an empty database).
    // Not blocking on the open: a FIFO there is refused afterwards, not waited on.
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a read-only file
        if (fd < 0) {
            // A folder the game cannot write to; the store says what it can do there itself.
            log::warn("prefs: cannot open {} to lock it: {}; a second game on this store would go unnoticed",
                      quoted(file_), std::strerror(errno));
            return true;
        }
        struct stat held {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            lock_fd_ = fd;  // not a file to lock: read_mark says what it is
            return true;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK) holder_pid_ = flock_holder(held);
            else
                log::warn("prefs: cannot lock {}: {}; a second game on this store would go unnoticed", quoted(file_),
                          std::strerror(err));
            ::close(fd);
            return err != EWOULDBLOCK;
        }
        // Locked; but if the name now leads to another file (a damaged one moved aside by
        // the game that held it), the lock guards nothing, and it is taken again.
        struct stat named {};
        if (::stat(file_.c_str(), &named) == 0 && same_file(held, named)) {
            lock_fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    log::warn("prefs: {} kept changing while it was being locked; a second game on this store would go unnoticed",
              quoted(file_));
    return true;
}

PrefStore::Mark PrefStore::read_mark(std::string& reason) const {
    int fd = lock_fd_;
    if (fd < 0) {
        fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT ? Mark::New : Mark::Unread;
    }
    struct stat st {};
    unsigned char head[100] = {};
    const bool statted = fstat(fd, &st) == 0;
    const ssize_t n = statted && S_ISREG(st.st_mode) ? pread(fd, head, sizeof head, 0) : 0;
    if (fd != lock_fd_) ::close(fd);
    if (!statted) {
        reason = std::strerror(errno);
        return Mark::Unread;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return Mark::NotFile;
    }
    if (n == 0) return Mark::New;
    if (n < static_cast<ssize_t>(sizeof head) || std::memcmp(head, "SQLite format 3", 16) != 0) {
        reason = "it is not an SQLite database";
        return Mark::NotDatabase;
    }
    const std::uint32_t id = static_cast<std::uint32_t>(head[68]) << 24 | static_cast<std::uint32_t>(head[69]) << 16 |
                             static_cast<std::uint32_t>(head[70]) << 8 | head[71];
    if (id == kApplicationId) return Mark::Ours;
    if (id == 0) return Mark::Unmarked;
    char text[96];
    std::snprintf(text, sizeof text, "it is another program's SQLite database (application id 0x%08x)", id);
    reason = text;
    return Mark::Another;
}

void PrefStore::close() {
    upsert_.reset();
    remove_.reset();
    remove_all_.reset();
    db_.reset();
}

PrefStore::OpenResult PrefStore::open_at(const std::string& target, Mark mark, std::string& reason) {
    close();
    cache_.clear();

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(raw);  // a failed open still hands back a handle that must be closed
    auto fail = [&](int code) {
        reason = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(code);
        return means_damaged(code) ? OpenResult::Damaged : OpenResult::Unusable;
    };
    if (rc != SQLITE_OK) {
        // Failing to open at all is about the place, never the contents (those are read later).
        reason = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc);
        return OpenResult::Unusable;
    }
    sqlite3* db = db_.get();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // The first statements read the header, which is where a non-database shows up.
    rc = sqlite3_exec(db, kSetup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    {
        sqlite3_stmt* raw_check = nullptr;
        // The full check, not quick_check: an index that disagrees with its table passes the
        // quick one, and then a write to a key goes through the index to another row and is
        // silently lost. The store is a few pages, so the full check costs nothing.
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &raw_check, nullptr);
        Stmt check(raw_check);
        if (rc != SQLITE_OK) return fail(rc);
        rc = sqlite3_step(check.get());
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
            std::string verdict = text ? text : "";
            if (verdict != "ok") {
                reason = "integrity_check: " + verdict;
                return OpenResult::Damaged;
            }
        } else {
            return fail(rc);
        }
    }

    // A database without the mark is taken for a store only by its schema: one saved before
    // the mark has exactly the prefs table.
    if (mark == Mark::Unmarked && !has_store_schema(db)) {
        reason = "it is an SQLite database with tables other than a preference store's";
        return OpenResult::Foreign;
    }
    rc = sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (mark != Mark::Ours && target != kInMemory) {
        // Marked from now on. A read-only store stays unmarked and is recognised again next time.
        const std::string set_mark = "PRAGMA application_id = " + std::to_string(kApplicationId);
        sqlite3_exec(db, set_mark.c_str(), nullptr, nullptr, nullptr);
    }

    {
        sqlite3_stmt* raw_load = nullptr;
        rc = sqlite3_prepare_v2(db, kLoad, -1, &raw_load, nullptr);
        Stmt load(raw_load);
        if (rc != SQLITE_OK) return fail(rc);
        while ((rc = sqlite3_step(load.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = load.get();
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
            switch (sqlite3_column_type(s, 1)) {
                case SQLITE_INTEGER: {
                    sqlite3_int64 v = sqlite3_column_int64(s, 1);
                    if (v < INT_MIN || v > INT_MAX) {
                        log::warn("prefs: {} holds {} under '{}', outside the integer range; "
                                  "ignoring it",
                                  quoted(file_), v, key);
                        break;
                    }
                    cache_[std::move(key)] = Entry{static_cast<int>(v)};
                    break;
                }
                case SQLITE_TEXT: {
                    std::string v(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
                    cache_[std::move(key)] = Entry{std::move(v)};
                    break;
                }
                default:
                    log::warn("prefs: {} holds neither an integer nor a string under '{}'; "
                              "ignoring it",
                              quoted(file_), key);
                    break;
            }
        }
        if (rc != SQLITE_DONE) return fail(rc);
    }

    auto prepare = [&](const char* sql, Stmt& out) {
        sqlite3_stmt* s = nullptr;
        int prc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        out.reset(s);
        return prc;
    };
    if ((rc = prepare(kUpsert, upsert_)) != SQLITE_OK) return fail(rc);
    if ((rc = prepare(kRemove, remove_)) != SQLITE_OK) return fail(rc);
    if ((rc = prepare(kRemoveAll, remove_all_)) != SQLITE_OK) return fail(rc);

    if (sqlite3_db_readonly(db, "main") == 1)
        log::warn("prefs: {} is read-only; changes this session will not be saved", quoted(file_));
    return OpenResult::Ok;
}

void PrefStore::open_in_memory() {
    close();
    cache_.clear();
    in_memory_ = true;
    std::string reason;
    if (open_at(kInMemory, Mark::Ours, reason) != OpenResult::Ok) {
        // Without even an in-memory database the cache alone carries the session.
        close();
        log::error("prefs: cannot start an in-memory store ({})", reason);
    }
}

bool PrefStore::save(const std::string& key, const Entry& entry) {
    if (!upsert_) return true;  // cache-only session: there is nothing to keep in step
    sqlite3_stmt* s = upsert_.get();
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&entry.value)) {
        sqlite3_bind_int(s, 2, *i);
    } else {
        const std::string& text = std::get<std::string>(entry.value);
        sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    if (batch_depth_ > 0) batch_keys_.push_back(key);
    const bool spoiled = batch_depth_ > 0 && !batch_ok_;
    const bool ok = step_write(s);
    if (!ok && !spoiled)
        log::error("prefs: cannot save '{}' to {}: {}; keeping it for this session only", key, quoted(file_),
                   sqlite3_errmsg(db_.get()));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return ok;
}

bool PrefStore::step_write(sqlite3_stmt* s) {
    // Once a write of a batch has failed, the batch is rolled back whole: the rest of it
    // stays out of the file too.
    if (batch_depth_ > 0 && !batch_ok_) return false;
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    if (!ok && batch_depth_ > 0) batch_ok_ = false;
    if (ok && batch_depth_ == 0 && on_committed) on_committed();
    return ok;
}

void PrefStore::write_together(const std::function<void()>& writes) {
    if (batch_depth_ > 0 || !db_) {
        writes();  // joins the batch under way, or there is no file to keep in step
        return;
    }
    sqlite3* db = db_.get();
    batch_depth_ = 1;
    batch_keys_.clear();
    batch_ok_ = sqlite3_exec(db, kBegin, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!batch_ok_) log::error("prefs: cannot start a transaction on {}: {}", quoted(file_), sqlite3_errmsg(db));
    // Ends the transaction however `writes` leaves: committed when every write worked,
    // rolled back otherwise, with the batch's keys then marked unsaved.
    auto finish = [&] {
        if (batch_ok_ && sqlite3_exec(db, kCommit, nullptr, nullptr, nullptr) != SQLITE_OK) {
            log::error("prefs: cannot commit to {}: {}", quoted(file_), sqlite3_errmsg(db));
            batch_ok_ = false;
        }
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, kRollback, nullptr, nullptr, nullptr);
        if (batch_ok_ && on_committed) on_committed();
        if (!batch_ok_) {
            log::error("prefs: {} changes made together are not saved to {}; keeping them for this session only",
                       batch_keys_.size(), quoted(file_));
            for (const std::string& key : batch_keys_)
                if (auto it = cache_.find(key); it != cache_.end()) it->second.unsaved = true;
        }
        batch_depth_ = 0;
        batch_keys_.clear();
    };
    try {
        writes();
    } catch (...) {
        batch_ok_ = false;
        finish();
        throw;
    }
    finish();
}

int PrefStore::get_int(const std::string& key, int fallback) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return fallback;
    const int* value = std::get_if<int>(&it->second.value);
    return value ? *value : fallback;
}

std::string PrefStore::get_string(const std::string& key, const std::string& fallback) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return fallback;
    const std::string* value = std::get_if<std::string>(&it->second.value);
    return value ? *value : fallback;
}

bool PrefStore::has_key(const std::string& key) const { return cache_.contains(key); }

void PrefStore::set_int(const std::string& key, int value) {
    auto [it, inserted] = cache_.try_emplace(key);
    Entry& entry = it->second;
    // The game may set the same value every frame; only a change costs a disk write.
    if (!inserted && !entry.unsaved) {
        const int* old = std::get_if<int>(&entry.value);
        if (old && *old == value) return;
    }
    entry.value = value;
    entry.unsaved = !save(key, entry);
}

void PrefStore::set_string(const std::string& key, const std::string& value) {
    auto [it, inserted] = cache_.try_emplace(key);
    Entry& entry = it->second;
    if (!inserted && !entry.unsaved) {
        const std::string* old = std::get_if<std::string>(&entry.value);
        if (old && *old == value) return;
    }
    entry.value = value;
    entry.unsaved = !save(key, entry);
}

void PrefStore::delete_key(const std::string& key) {
    cache_.erase(key);
    // Run it even for a key the cache lacks: the file may hold a row that was ignored at load.
    if (!remove_) return;
    sqlite3_stmt* s = remove_.get();
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (!step_write(s))
        log::error("prefs: cannot delete '{}' from {}: {}", key, quoted(file_), sqlite3_errmsg(db_.get()));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

void PrefStore::delete_all() {
    cache_.clear();
    if (!remove_all_) return;
    sqlite3_stmt* s = remove_all_.get();
    if (!step_write(s))
        log::error("prefs: cannot delete all keys from {}: {}", quoted(file_), sqlite3_errmsg(db_.get()));
    sqlite3_reset(s);
}

std::vector<std::pair<std::string, int>> PrefStore::all_ints() const {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [key, entry] : cache_)
        if (const int* value = std::get_if<int>(&entry.value)) out.emplace_back(key, *value);
    std::sort(out.begin(), out.end());
    return out;
}

std::filesystem::path PrefStore::default_file(std::string_view game_name) {
    assert(!game_name.empty() && "default_file needs the game's name");
    const std::string game(game_name);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        fs::path base(xdg);
        // Relative values are invalid for this variable and are ignored.
        if (base.is_absolute()) return base / game / "prefs.sqlite";
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / game / "prefs.sqlite";
    return fs::path(".") / (game + "-prefs.sqlite");
}

}  // namespace engine
