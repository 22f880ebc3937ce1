// The preference store: named integers and strings kept in a small SQLite file,
// read from memory (every frame, for the coin balance) and written through to disk.
//
// One process uses a store at a time: opening it takes a lock on the file itself (released
// by the system however the process ends), so a second game on the same file, by whatever
// name or link it reaches it, gets none of it, and two caches never overwrite each other's
// progress.
//
// A store is marked as the game's (SQLite's application id); a store saved before the mark
// is recognised by its one table and marked when it opens. A file the player names that is
// not a store of the game is never changed, moved or deleted: the store refuses it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefStore {
public:
    // Whose the place of the file is. The game's own place (its data folder) holds nothing
    // but its store, so whatever lies there and cannot be read as one is a damaged store.
    // A file the player named may be anything: only a store recognisably the game's is
    // opened there (and moved aside when damaged); anything else is refused.
    enum class Place { Own, Named };

    // Opens or creates the store at `file`. A damaged file is moved aside and a fresh
    // store is started; if the file cannot be used at all, another process holds it, or
    // it is refused, runs in memory. Never throws. ":memory:" is a store that is never saved.
    explicit PrefStore(std::filesystem::path file, Place place = Place::Own);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // The integer under `key`; `fallback` when absent or when the key holds a string.
    int get_int(const std::string& key, int fallback = 0) const;
    // Stores an integer under `key` (replacing a string there) and saves it before returning.
    void set_int(const std::string& key, int value);
    // The string under `key`; `fallback` when absent or when the key holds an integer.
    std::string get_string(const std::string& key, const std::string& fallback = "") const;
    // Stores a string under `key` (replacing an integer there) and saves it before returning.
    void set_string(const std::string& key, const std::string& value);
    // True when `key` holds an integer or a string.
    bool has_key(const std::string& key) const;
    // Removes `key`; nothing happens when it is absent.
    void delete_key(const std::string& key);
    // Removes every key.
    void delete_all();
    // Runs `writes` (this store's set and delete calls) as one transaction, so that what
    // belongs together (a purchase's ownership and price, a level's reward and unlock)
    // is on disk all together when this returns, or, after a failure that is logged,
    // none of it is; the values are then kept for this session only, as a failed single
    // write's are. A batch inside a batch joins it.
    void write_together(const std::function<void()>& writes);

    // Called after each commit to the file (a single write, or a batch as a whole): a front
    // end whose file system is only a copy of the real storage (the browser's) copies it
    // back here. Empty by default.
    std::function<void()> on_committed;

    // Every integer key with its value, sorted by key (for the debug dump).
    std::vector<std::pair<std::string, int>> all_ints() const;

    // The file the store was asked to use (even when it fell back to memory).
    const std::filesystem::path& file() const { return file_; }
    // True when nothing is being saved to disk because the file could not be used.
    bool in_memory() const { return in_memory_; }
    // True when another running process holds the file: this store then runs in memory,
    // and a game should stop rather than play a session that is not saved.
    bool held_elsewhere() const { return held_elsewhere_; }
    // The process that holds the file (as the system's lock table says); 0 when unknown.
    long holder_pid() const { return holder_pid_; }
    // Why a named file was not used, as "it is not an SQLite database"; empty when it was.
    // The file is then left exactly as it was, and a game should stop rather than play.
    const std::string& refusal() const { return refusal_; }

    // Where a game keeps its preferences: $XDG_DATA_HOME/<game>/prefs.sqlite, else
    // $HOME/.local/share/<game>/prefs.sqlite, else ./<game>-prefs.sqlite.
    static std::filesystem::path default_file(std::string_view game_name);

private:
    struct DbClose {
        void operator()(sqlite3* db) const;
    };
    struct StmtFinalize {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using Db = std::unique_ptr<sqlite3, DbClose>;
    using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

    struct Entry {
        std::variant<int, std::string> value;
        bool unsaved = false;  // the last write of this key failed, so the file is behind
    };

    enum class OpenResult { Ok, Damaged, Foreign, Unusable };
    // What the file's first bytes say of whose it is.
    enum class Mark { New, Ours, Unmarked, Another, NotDatabase, NotFile, Unread };

    bool take_lock();
    void release_lock();  // only with the database closed
    Mark read_mark(std::string& reason) const;
    OpenResult open_at(const std::string& target, Mark mark, std::string& reason);
    void open_in_memory();
    void close();
    bool save(const std::string& key, const Entry& entry);
    bool step_write(sqlite3_stmt* s);

    std::filesystem::path file_;
    bool in_memory_ = false;
    bool held_elsewhere_ = false;
    long holder_pid_ = 0;
    std::string refusal_;
    int lock_fd_ = -1;  // the store file itself, open while the lock is held
    // A write_together under way: its depth, whether every write in it has worked so
    // far, and the keys it wrote (marked unsaved when it cannot commit).
    int batch_depth_ = 0;
    bool batch_ok_ = true;
    std::vector<std::string> batch_keys_;
    Db db_;
    Stmt upsert_;
    Stmt remove_;
    Stmt remove_all_;
    std::unordered_map<std::string, Entry> cache_;
};

}  // namespace engine
