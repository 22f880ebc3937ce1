// The preference store: named integers and strings kept in a small SQLite file,
// read from memory (every frame, for the coin balance) and written through to disk.
#pragma once

#include <filesystem>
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
    // Opens or creates the store at `file`. A damaged file is moved aside and a fresh
    // store is started; if the file cannot be used at all, runs in memory. Never throws.
    explicit PrefStore(std::filesystem::path file);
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
    // Every integer key with its value, sorted by key (for the debug dump).
    std::vector<std::pair<std::string, int>> all_ints() const;

    // The file the store was asked to use (even when it fell back to memory).
    const std::filesystem::path& file() const { return file_; }
    // True when nothing is being saved to disk because the file could not be used.
    bool in_memory() const { return in_memory_; }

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

    enum class OpenResult { Ok, Damaged, Unusable };

    OpenResult open_at(const std::string& target, std::string& reason);
    void open_in_memory();
    void close();
    bool save(const std::string& key, const Entry& entry);

    std::filesystem::path file_;
    bool in_memory_ = false;
    Db db_;
    Stmt upsert_;
    Stmt remove_;
    Stmt remove_all_;
    std::unordered_map<std::string, Entry> cache_;
};

}  // namespace engine
