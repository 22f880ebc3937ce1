/*
 * Runs a preference store against real SQLite files in throwaway folders and checks what it keeps,
 * refuses, moves aside and logs. The usual path is to prepare a file or folder, open a store on
 * it, change values, close it, then look at the result through a fresh store, the raw bytes or a
 * separate SQLite connection. Closing comes first because a second store on a held file runs in
 * memory and reads nothing from it. Log checks search lines captured since the last clear, so a
 * test that needs a quiet stretch clears the capture just before it.
 */
#include "engine/prefs/pref_store.h"

#include "engine/log/log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using engine::PrefStore;

namespace {

// A fresh folder under the system temp folder, removed with everything in it afterwards.
class TempDir {
public:
    // mkdtemp swaps the X's for a unique suffix inside the buffer it is given, so it needs a
    // writable string, and the finished name is read back from that same string. Without a folder
    // no test here can mean anything, hence the abort.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "hunt-prefs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    // Uses the error_code forms throughout, since an exception leaving a destructor would end the
    // test program. The walk enters a folder only on the increment after visiting it, so a locked
    // folder has its permissions back before anything tries to list it.
    ~TempDir() {
        std::error_code ec;
        // Tests lock folders; give write access back so everything can go.
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    // A copy would share the path, and whichever object died first would delete the folder under
    // the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// A file that is missing or cannot be opened reads as an empty string, so callers compare with
// known contents or check that the result is not empty.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever was there. The length is passed explicitly, so NUL bytes in a damaged or
// binary sample are written too. The parent folder must already exist, as a stream does not create
// one.
void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files in `dir` whose names start with `prefix`.
std::vector<fs::path> files_starting_with(const fs::path& dir, const std::string& prefix) {
    // The order of a directory listing is unspecified, so a caller expecting several files has to
    // sort or compare them without relying on position.
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
    return out;
}

// True when an error line was captured that contains every one of `parts`.
bool error_logged_with(std::initializer_list<std::string> parts) {
    // The parts must all sit in one error line; finding the file name in one line and the reason
    // in another does not count. The order of the parts within the line does not matter.
    for (const auto& line : engine::log::captured()) {
        if (line.level != engine::log::Level::Error) continue;
        bool all = true;
        for (const auto& part : parts) all = all && line.text.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

bool any_error_logged() {
    for (const auto& line : engine::log::captured())
        if (line.level == engine::log::Level::Error) return true;
    return false;
}

// Permissions cannot lock out root; then the locked-folder cases prove nothing.
bool permissions_enforced(const fs::path& locked_dir) { return access(locked_dir.c_str(), W_OK) != 0; }

// GoogleTest builds a new fixture object for each test, so every test starts in an empty folder of
// its own. Stores declared in a test body are destroyed before the fixture, so they are closed by
// the time the folder goes.
class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_terminal(false);
        // Drops lines captured by earlier tests, which would otherwise satisfy or spoil this
        // test's log checks.
        engine::log::clear_capture();
    }
    TempDir dir;
};

TEST_F(PrefStoreTest, AbsentKeysReadTheFallbackAndValuesSurviveAReopen) {
    // Neither "save" nor "nested" exists yet, so the store has to create both folders to open its
    // file.
    const fs::path file = dir.path() / "save" / "nested" / "prefs.sqlite";
    {
        PrefStore store(file);
        EXPECT_FALSE(store.in_memory());
        EXPECT_EQ(store.file(), file);
        EXPECT_EQ(store.get_int("coins"), 0);
        EXPECT_EQ(store.get_int("coins", 7), 7);
        EXPECT_EQ(store.get_string("name"), "");
        EXPECT_EQ(store.get_string("name", "Hunter"), "Hunter");
        EXPECT_FALSE(store.has_key("coins"));

        store.set_int("coins", 120);
        store.set_int("coins", 95);  // the last write wins
        store.set_int("lowest", INT_MIN);
        store.set_int("highest", INT_MAX);
        // A stored zero must differ from an absent key. It is read back below with a fallback of
        // 5, which would show up if the two were confused.
        store.set_int("zero", 0);
        store.set_string("name", "O'Brien \"the Stag\" — 鹿");
        store.set_string("empty", "");
        // The length of 3 is needed: built from the literal alone, the string would stop at the
        // NUL and hold just "a", and the test would no longer cover embedded NULs.
        store.set_string("nul", std::string("a\0b", 3));
        store.set_string("digits", "42");
    }
    EXPECT_TRUE(fs::exists(file));

    PrefStore store(file);
    EXPECT_EQ(store.get_int("coins"), 95);
    EXPECT_EQ(store.get_int("lowest"), INT_MIN);
    EXPECT_EQ(store.get_int("highest"), INT_MAX);
    EXPECT_TRUE(store.has_key("zero"));
    EXPECT_EQ(store.get_int("zero", 5), 0);
    EXPECT_EQ(store.get_string("name"), "O'Brien \"the Stag\" — 鹿");
    EXPECT_TRUE(store.has_key("empty"));
    EXPECT_EQ(store.get_string("empty", "x"), "");
    EXPECT_EQ(store.get_string("nul"), std::string("a\0b", 3));
    // A string of digits stays a string; it does not turn into the number.
    EXPECT_EQ(store.get_string("digits"), "42");
    EXPECT_EQ(store.get_int("digits", -1), -1);
    using Ints = std::vector<std::pair<std::string, int>>;
    // The comparison is exact, so it also fixes the order by key and shows that string keys are
    // left out, including "digits", whose text looks like a number.
    EXPECT_EQ(store.all_ints(), (Ints{{"coins", 95}, {"highest", INT_MAX}, {"lowest", INT_MIN}, {"zero", 0}}));
    EXPECT_FALSE(any_error_logged());
}

// The last write decides a key's kind. "rifle" goes from int to string and "scope" the other way,
// and both are checked before and after a reopen, so neither a leftover old value in memory nor
// one in the file can go unnoticed.
TEST_F(PrefStoreTest, AKeyHoldsAnIntOrAStringAndTheOtherKindReadsTheFallback) {
    const fs::path file = dir / "prefs.sqlite";
    {
        PrefStore store(file);
        store.set_int("rifle", 3);
        EXPECT_EQ(store.get_string("rifle", "none"), "none");
        store.set_string("rifle", "bolt action");
        EXPECT_EQ(store.get_int("rifle", -1), -1);
        EXPECT_EQ(store.get_string("rifle"), "bolt action");

        store.set_string("scope", "4x");
        store.set_int("scope", 4);
        EXPECT_EQ(store.get_string("scope", "none"), "none");
        EXPECT_EQ(store.all_ints(), (std::vector<std::pair<std::string, int>>{{"scope", 4}}));
    }
    PrefStore store(file);
    EXPECT_EQ(store.get_int("rifle", -1), -1);
    EXPECT_EQ(store.get_string("rifle"), "bolt action");
    EXPECT_EQ(store.get_int("scope"), 4);
    EXPECT_EQ(store.get_string("scope", "none"), "none");
}

TEST_F(PrefStoreTest, DeletedKeysStayDeletedAfterAReopen) {
    const fs::path file = dir / "prefs.sqlite";
    {
        PrefStore store(file);
        store.set_int("coins", 10);
        store.set_string("name", "Ada");
        store.set_int("deer", 2);
        store.delete_key("coins");
        // Deleting a key that was never set must leave the other keys alone; "name" is read back
        // after the reopen.
        store.delete_key("never-set");
        EXPECT_FALSE(store.has_key("coins"));
        EXPECT_EQ(store.get_int("coins", -1), -1);
    }
    {
        PrefStore store(file);
        EXPECT_FALSE(store.has_key("coins"));
        EXPECT_EQ(store.get_string("name"), "Ada");
        // The wipe is checked twice: at once in this store, and after the next reopen, where
        // "deer" and "name" must still be gone while the later "coins" is there.
        store.delete_all();
        EXPECT_FALSE(store.has_key("name"));
        EXPECT_TRUE(store.all_ints().empty());
        store.set_int("coins", 1);  // the store keeps working after a wipe
    }
    PrefStore store(file);
    EXPECT_FALSE(store.has_key("name"));
    EXPECT_FALSE(store.has_key("deer"));
    EXPECT_EQ(store.get_int("coins"), 1);
}

TEST_F(PrefStoreTest, ValuesSurviveAKillRightAfterTheWrite) {
    const fs::path file = dir / "prefs.sqlite";
    // The sequence includes an overwrite (coins 10, then 250) and a key that is set and then
    // deleted, so losing a late write would show as an old value or as "temp" coming back.
    const std::vector<std::function<void(PrefStore&)>> writes = {
        [](PrefStore& s) { s.set_int("coins", 10); },  [](PrefStore& s) { s.set_string("name", "Ranger"); },
        [](PrefStore& s) { s.set_int("temp", 1); },    [](PrefStore& s) { s.delete_key("temp"); },
        [](PrefStore& s) { s.set_int("coins", 250); }, [](PrefStore& s) { s.set_int("deer", 3); },
    };

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // The store is opened in the child, after the fork, because an SQLite connection must not be
    // carried across one. The parent opens its own once the child is dead.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child writes, reports each write that returned, then waits to be killed:
        // the store is never closed, so nothing gets a chance to flush late.
        close(pipe_fds[0]);
        PrefStore store(file);
        for (const auto& w : writes) {
            w(store);
            const char done = 'w';
            if (write(pipe_fds[1], &done, 1) != 1) _exit(3);
        }
        // pause returns after a handled signal, so the loop keeps the child alive, with its store
        // open, until the kill.
        for (;;) pause();
    }
    // With the parent's copy of the write end closed, a child that dies early makes read return 0,
    // and the loop below ends instead of waiting for more bytes.
    close(pipe_fds[1]);
    std::size_t returned = 0;
    while (returned < writes.size()) {
        pollfd pfd{pipe_fds[0], POLLIN, 0};
        // Waits up to 20 seconds for each report. A hang-up also makes poll return 1, and the read
        // after it then finds no byte and leaves the loop.
        if (poll(&pfd, 1, 20000) != 1) break;
        char byte;
        if (read(pipe_fds[0], &byte, 1) != 1) break;
        ++returned;
    }
    // The child is killed and reaped before any assertion on the count, so a failing test does not
    // leave a process behind that still holds the file.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipe_fds[0]);
    ASSERT_EQ(returned, writes.size()) << "the child stopped before finishing its writes";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    PrefStore store(file);
    // Also shows that the dead child's hold on the file ended with its process; had it remained,
    // this store would be in memory.
    EXPECT_FALSE(store.in_memory());
    EXPECT_EQ(store.get_int("coins"), 250);
    EXPECT_EQ(store.get_string("name"), "Ranger");
    EXPECT_FALSE(store.has_key("temp"));
    EXPECT_EQ(store.get_int("deer"), 3);
    EXPECT_FALSE(any_error_logged());
}

// The bytes of a real store with enough keys to span many pages.
std::string real_database_bytes(const fs::path& scratch) {
    {
        PrefStore store(scratch);
        // The letter repeats every 26 keys, so trophy.7 holds 120 times 'h', as does trophy.33.
        // The helper that damages one row relies on this pattern.
        for (int i = 0; i < 400; ++i) store.set_string("trophy." + std::to_string(i), std::string(120, 'a' + i % 26));
    }
    return read_bytes(scratch);
}

// The same file with one row's key changed in the table but not in its index. Only the
// full integrity check sees it; a write to that key would reach the wrong row through
// the index and be lost.
std::string with_key_missing_from_index(const std::string& real) {
    // SQLite stores a row's key and value text back to back in the table, while the index entry
    // has the key without the value. Key plus value therefore finds the table's copy alone, and
    // the 'h' after the 7 rules out trophy.70 and its like.
    const std::string row = "trophy.7" + std::string(120, 'h');
    const std::size_t at = real.find(row);
    // No match or a second one means the layout is not as expected; the empty result makes the
    // caller's assertion fail instead of testing some other damage.
    if (at == std::string::npos || real.find(row, at + 1) != std::string::npos) return {};
    std::string bytes = real;
    // Turns "trophy.7" into "tRophy.7". The length is unchanged, so the record and its page stay
    // well formed and just the match between table and index is broken.
    bytes[at + 1] = 'R';
    return bytes;
}

// A database made by SQLite alone from `sql`.
std::string database_bytes(const fs::path& scratch, const char* sql) {
    sqlite3* db = nullptr;
    // Each caller passes a scratch name not used before, as CREATE TABLE would fail on a file that
    // already has the table. The handle is closed even after a failed open, which SQLite requires,
    // and before the bytes are read.
    if (sqlite3_open(scratch.c_str(), &db) == SQLITE_OK) sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return read_bytes(scratch);
}

// A real SQLite file whose `prefs` table is someone else's, with other columns.
std::string foreign_database_bytes(const fs::path& scratch) {
    return database_bytes(scratch, "CREATE TABLE prefs (a, b); INSERT INTO prefs VALUES (1, 2);");
}

// `real` with the root page of its key index overwritten: every row still reads, but
// the next write would trip over the broken index.
std::string with_wrecked_key_index(const std::string& real, const fs::path& scratch) {
    // Works on a copy in `scratch` so that SQLite itself can say where the index starts; the
    // damage is then done to the bytes in memory.
    write_bytes(scratch, real);
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    long page_size = 0, root = 0;
    if (sqlite3_open(scratch.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT (SELECT page_size FROM pragma_page_size), rootpage "
                           "FROM sqlite_master WHERE type = 'index' AND tbl_name = 'prefs'",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        page_size = sqlite3_column_int(stmt, 0);
        root = sqlite3_column_int(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Zeros mean the query gave no row. Page 1 is ruled out as well, because it holds the file
    // header and the schema, and overwriting it would be another kind of damage.
    if (page_size <= 0 || root <= 1) return {};
    std::string bytes = real;
    // SQLite numbers pages from 1, so with pages of 4096 bytes a root page of 3 would start at
    // byte 8192.
    const auto start = static_cast<std::size_t>((root - 1) * page_size);
    // Fills the page with changing bytes: 0xa5 first, then 0xa5 ^ 31 = 0xba. The first byte of a
    // b-tree page gives its type, and 0xa5 is none of SQLite's types, so the page cannot pass for
    // an index.
    for (std::size_t i = 0; i < static_cast<std::size_t>(page_size); ++i)
        bytes[start + i] = static_cast<char>(0xa5 ^ (i * 31));
    return bytes;
}

TEST_F(PrefStoreTest, ADamagedFileIsMovedAsideKeptAndReplacedByAFreshStore) {
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::string garbage(3000, '\0');
    for (char& byte : garbage) byte = static_cast<char>(random() & 0xff);
    const std::string real = real_database_bytes(dir / "real.sqlite");
    ASSERT_GT(real.size(), 8192u);
    const std::string wrecked_index = with_wrecked_key_index(real, dir / "index.sqlite");
    ASSERT_FALSE(wrecked_index.empty());
    const std::string key_missing_from_index = with_key_missing_from_index(real);
    ASSERT_FALSE(key_missing_from_index.empty());
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The file is a whole number of pages, so half of it plus 100 bytes always ends inside a page:
    // 65536 bytes would be cut to 32868. The 60-byte case ends within SQLite's 100-byte header. In
    // the two index cases the rows can still be read, so they need a check beyond reading values.
    const std::vector<Case> cases = {
        {"random bytes", garbage},
        {"a database cut short", real.substr(0, real.size() / 2 + 100)},
        {"a header with nothing behind it", real.substr(0, 60)},
        {"a database with a wrecked key index", wrecked_index},
        {"a database with a row its key index does not hold", key_missing_from_index},
        {"a database with a different prefs table", foreign_database_bytes(dir / "foreign.sqlite")},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case keeps the count of files moved aside to this case alone.
        TempDir here;
        const fs::path file = here / "prefs.sqlite";
        write_bytes(file, c.bytes);
        engine::log::clear_capture();
        {
            PrefStore store(file);
            EXPECT_FALSE(store.in_memory());
            // No row of the damaged file may be carried over, not even where its table is still
            // readable.
            EXPECT_FALSE(store.has_key("trophy.0"));
            EXPECT_TRUE(store.all_ints().empty());
            store.set_int("coins", 5);
        }
        const auto moved = files_starting_with(here.path(), "prefs.sqlite.damaged-");
        ASSERT_EQ(moved.size(), 1u);
        // The damaged file must be kept byte for byte, so whatever is left in it can still be
        // recovered.
        EXPECT_EQ(read_bytes(moved[0]), c.bytes);
        EXPECT_TRUE(error_logged_with({file.string(), moved[0].string()}));

        // The first opening had to log an error; clearing it lets the check below prove that the
        // replacement opens quietly. The count after it shows that nothing is moved aside a second
        // time.
        engine::log::clear_capture();
        PrefStore reopened(file);
        EXPECT_EQ(reopened.get_int("coins"), 5);
        EXPECT_FALSE(any_error_logged());
        EXPECT_EQ(files_starting_with(here.path(), "prefs.sqlite.damaged-").size(), 1u);
    }
}

TEST_F(PrefStoreTest, ASecondDamagedFileDoesNotReplaceTheFirstOneMovedAside) {
    const fs::path file = dir / "prefs.sqlite";
    // Both land within the same second almost always, so the names need a counter.
    write_bytes(file, std::string(2048, 'x'));
    { PrefStore store(file); }
    // Overwrites the fresh store the first opening left here, so the second one finds damage
    // again. The different letter tells the two kept files apart.
    write_bytes(file, std::string(2048, 'y'));
    { PrefStore store(file); }

    auto moved = files_starting_with(dir.path(), "prefs.sqlite.damaged-");
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {read_bytes(moved[0]), read_bytes(moved[1])};
    // Directory order is unspecified, so the contents are sorted before they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{std::string(2048, 'x'), std::string(2048, 'y')}));
}

TEST_F(PrefStoreTest, AnUnusableLocationFallsBackToAStoreInMemory) {
    struct Case {
        const char* what;
        std::function<fs::path(const TempDir&)> prepare;  // returns the store's file
        // True for cases that rest on a read-only folder. They are skipped where permissions do
        // not bind the user, as for root.
        bool needs_permissions;
    };
    const std::vector<Case> cases = {
        {"a file stands where the folder should be",
         [](const TempDir& d) {
             write_bytes(d / "save", "not a folder");
             return d.path() / "save" / "prefs.sqlite";
         },
         false},
        {"the folder is read-only",
         [](const TempDir& d) {
             fs::create_directory(d / "locked");
             // Read and execute without write: files inside can be reached, but none can be
             // created, renamed or removed.
             fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return d.path() / "locked" / "prefs.sqlite";
         },
         true},
        {"a damaged file sits in a read-only folder",
         [](const TempDir& d) {
             fs::create_directory(d / "locked");
             // The file can be read and found damaged, but moving it aside needs write access to
             // the folder, so the store has to give up on the location.
             write_bytes(d / "locked" / "prefs.sqlite", std::string(4096, '\x7f'));
             fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return d.path() / "locked" / "prefs.sqlite";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const fs::path file = c.prepare(here);
        if (c.needs_permissions && !permissions_enforced(file.parent_path())) {
            std::cout << "[  SKIPPED ] " << c.what << ": permissions are not enforced\n";
            continue;
        }
        // Empty when no file is there, which includes the case where a plain file takes the
        // folder's place. The check at the end then demands that none has appeared.
        const std::optional<std::string> before = fs::exists(file) ? std::optional(read_bytes(file)) : std::nullopt;
        engine::log::clear_capture();

        PrefStore store(file);
        EXPECT_TRUE(store.in_memory());
        EXPECT_EQ(store.file(), file);
        EXPECT_TRUE(error_logged_with({file.string()}));
        store.set_int("coins", 40);
        store.set_string("name", "Ada");
        EXPECT_EQ(store.get_int("coins"), 40);
        EXPECT_EQ(store.get_string("name"), "Ada");
        EXPECT_EQ(store.all_ints(), (std::vector<std::pair<std::string, int>>{{"coins", 40}}));
        store.delete_key("coins");
        EXPECT_FALSE(store.has_key("coins"));
        // A file that could not be moved aside is left exactly as it was.
        if (before) EXPECT_EQ(read_bytes(file), *before);
        else EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(PrefStoreTest, AFailedWriteIsLoggedWithItsKeyAndKeptForTheSession) {
    const fs::path folder = dir / "save";
    const fs::path file = folder / "prefs.sqlite";
    PrefStore store(file);
    store.set_int("coins", 10);
    ASSERT_FALSE(any_error_logged());

    // The save folder vanishes under the running game: SQLite can no longer write there.
    fs::remove(file);
    fs::remove(file.string() + ".lock");
    // fs::remove deletes a folder only when it is empty and throws otherwise, so the files have to
    // go first. Removing a path that does not exist does nothing.
    fs::remove(folder);
    store.set_int("coins", 50);
    store.set_string("name", "Ada");
    EXPECT_TRUE(error_logged_with({"'coins'"}));
    EXPECT_TRUE(error_logged_with({"'name'"}));
    EXPECT_EQ(store.get_int("coins"), 50);
    EXPECT_EQ(store.get_string("name"), "Ada");

    // Setting the same value again still tries to save it, since the file is behind.
    engine::log::clear_capture();
    // The session already holds 50, so a store that compared the new value with memory alone would
    // skip the write, and the change would never get another chance to be saved.
    store.set_int("coins", 50);
    EXPECT_TRUE(error_logged_with({"'coins'"}));
}

TEST_F(PrefStoreTest, AReadOnlyFileStillLoadsButItsWritesAreLogged) {
    const fs::path file = dir / "prefs.sqlite";
    { PrefStore(file).set_int("coins", 10); }
    fs::permissions(file, fs::perms::owner_read);
    if (access(file.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced";

    PrefStore store(file);
    // Being unable to write is no reason to drop the saved values: the store stays on the file,
    // and the failure appears with the first write.
    EXPECT_FALSE(store.in_memory());
    EXPECT_EQ(store.get_int("coins"), 10);
    store.set_int("coins", 30);
    EXPECT_TRUE(error_logged_with({"'coins'"}));
    EXPECT_EQ(store.get_int("coins"), 30);
}

TEST_F(PrefStoreTest, WritesMadeTogetherReachTheFileTogetherOrNotAtAll) {
    const fs::path file = dir / "prefs.sqlite";
    {
        PrefStore store(file);
        store.set_int("totalCoins", 5000);
        store.write_together([&] {
            store.set_int("Sniper1", 1);
            // The inner batch must not commit by itself, or an interruption later in the outer one
            // would leave the coins spent without the rest.
            store.write_together([&] { store.set_int("totalCoins", 3000); });  // joins the outer one
            store.set_string("lastGun", "Sniper1");
        });
        // Interrupted part way, the batch leaves the file as it was before it...
        EXPECT_THROW(store.write_together([&] {
            store.set_int("Sniper2", 1);
            throw std::runtime_error("interrupted");
        }),
                     std::runtime_error);
        // ...while the session keeps what was set, as with any write that could not be saved.
        EXPECT_EQ(store.get_int("Sniper2"), 1);
        // The count covers the interrupted batch alone, where Sniper2 was the one key set.
        EXPECT_TRUE(error_logged_with({"1 changes made together are not saved", file.string()}));
        // The store goes on working after it.
        store.write_together([&] { store.set_int("LastLevelUnLock", 2); });
    }
    PrefStore reopened(file);
    // Sniper2 is missing because its batch was undone in the file, although the session above
    // still returned 1. totalCoins is 3000 from the nested batch, and LastLevelUnLock shows that a
    // later batch is saved as usual.
    EXPECT_EQ(reopened.all_ints(),
              (std::vector<std::pair<std::string, int>>{{"LastLevelUnLock", 2}, {"Sniper1", 1}, {"totalCoins", 3000}}));
    EXPECT_EQ(reopened.get_string("lastGun"), "Sniper1");
}

// What the file holds under `key` now, read past the store (-1 when absent).
int value_in_file(const fs::path& file, const char* key) {
    sqlite3* db = nullptr;
    int value = -1;
    // A separate read-only connection sees committed data, not the store's memory, and cannot
    // create the file by accident.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int(s, 0);
        // The statement goes before the connection, because sqlite3_close refuses to close while
        // one is still open.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
}

TEST_F(PrefStoreTest, EachCommitIsAnnouncedOnceWithTheFileAlreadyHoldingIt) {
    const fs::path file = dir / "prefs.sqlite";
    PrefStore store(file);
    std::vector<int> coins_in_file_at_each_commit;
    // Reads the file inside the callback, so an announcement made before the commit would record
    // the old value.
    store.on_committed = [&] { coins_in_file_at_each_commit.push_back(value_in_file(file, "totalCoins")); };
    store.set_int("totalCoins", 100);
    store.set_int("totalCoins", 100);  // no change, no write
    store.write_together([&] {
        store.set_int("totalCoins", 40);
        store.set_int("Sniper1", 1);
    });
    EXPECT_THROW(store.write_together([&] {
        store.set_int("totalCoins", 7);
        throw std::runtime_error("interrupted");
    }),
                 std::runtime_error);
    store.delete_key("Sniper1");
    // 100 comes from the first write; repeating it adds nothing. The batch of two changes gives a
    // single 40, and the interrupted batch gives none. The delete gives the last 40: the session
    // holds 7 by then, but that value was never committed and must not ride along with the delete.
    EXPECT_EQ(coins_in_file_at_each_commit, (std::vector<int>{100, 40, 40}));
}

TEST_F(PrefStoreTest, ASecondStoreOnAFileAnotherHoldsRunsInMemoryAndLeavesTheFileAlone) {
    const fs::path file = dir / "prefs.sqlite";
    // Held by pointer so that it can be closed part way through, before the third store opens the
    // file.
    auto first = std::make_unique<PrefStore>(file);
    first->set_int("totalCoins", 42);
    {
        PrefStore second(file);
        EXPECT_TRUE(second.held_elsewhere());
        EXPECT_TRUE(second.in_memory());
        // Both stores live in this process, so the hold must also work between two stores of one
        // process, and the reported holder is the test itself.
        EXPECT_EQ(second.holder_pid(), getpid());
        EXPECT_TRUE(error_logged_with(
            {file.string(), "in use by another game that is running (process " + std::to_string(getpid()) + ")"}));
        EXPECT_EQ(second.get_int("totalCoins"), 0);  // none of the file was read
        // Must stay in this store's memory; the third store below still finds 42.
        second.set_int("totalCoins", 7);
    }
    first->set_int("LastLevelUnLock", 3);
    first.reset();
    PrefStore third(file);
    EXPECT_FALSE(third.held_elsewhere());
    EXPECT_FALSE(third.in_memory());
    EXPECT_EQ(third.all_ints(), (std::vector<std::pair<std::string, int>>{{"LastLevelUnLock", 3}, {"totalCoins", 42}}));
}

// The application id in a database file's header (big-endian at byte 68).
unsigned application_id(const fs::path& file) {
    const std::string head = read_bytes(file);
    // A file too short to hold the whole field gives 0, the same as a database without a mark.
    if (head.size() < 72) return 0;
    unsigned id = 0;
    // Takes in one byte at a time: 0x48, 0x4855, 0x48554e, 0x48554e54. The cast to unsigned char
    // keeps bytes from 0x80 up from being sign-extended over the higher bits.
    for (int i = 68; i < 72; ++i) id = id << 8 | static_cast<unsigned char>(head[static_cast<std::size_t>(i)]);
    return id;
}

TEST_F(PrefStoreTest, AStoreSavedBeforeTheMarkKeepsEveryKeyAndIsMarkedWhereverItLies) {
    // The bytes of a store as the game saved them before it marked its stores.
    const std::string old =
        database_bytes(dir / "old.sqlite", "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value);"
                                           "INSERT INTO prefs VALUES ('totalCoins', 4150), ('lastGun', 'Sniper2');");
    // Makes sure the sample really is unmarked; otherwise the marking checked below would prove
    // nothing.
    ASSERT_EQ(application_id(dir / "old.sqlite"), 0u);
    for (const PrefStore::Place place : {PrefStore::Place::Own, PrefStore::Place::Named}) {
        TempDir here;
        const fs::path file = here / "prefs.sqlite";
        write_bytes(file, old);
        {
            PrefStore store(file, place);
            EXPECT_TRUE(store.refusal().empty()) << store.refusal();
            EXPECT_EQ(store.get_int("totalCoins"), 4150);
            EXPECT_EQ(store.get_string("lastGun"), "Sniper2");
        }
        EXPECT_EQ(application_id(file), 0x48554e54u);  // "HUNT"
        PrefStore again(file, PrefStore::Place::Named);
        EXPECT_EQ(again.get_int("totalCoins"), 4150);
        EXPECT_FALSE(any_error_logged());
        // An old store is marked in place, not treated as damaged: no copy or other file with a
        // dotted suffix stands beside it, even with a store still open.
        EXPECT_EQ(files_starting_with(here.path(), "prefs.sqlite.").size(), 0u);
    }
}

TEST_F(PrefStoreTest, ANamedFileThatIsNotAStoreOfTheGameIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The last case is an unmarked store broken by cutting it at 30000 bytes. Without the mark
    // nothing proves it belongs to the game, so at a place the player named it is refused, whereas
    // an unmarked damaged file at the default place is moved aside.
    const Case cases[] = {
        {"a text file", "shopping: milk, bread\n", "it is not an SQLite database"},
        {"another program's database",
         database_bytes(dir / "a.sqlite", "PRAGMA application_id = 7; CREATE TABLE prefs (key, value);"),
         "it is another program's SQLite database (application id 0x00000007)"},
        {"an unmarked database with other tables",
         database_bytes(dir / "b.sqlite", "CREATE TABLE notes (text); INSERT INTO notes VALUES ('hello');"),
         "it is an SQLite database with tables other than a preference store's"},
        {"an unmarked database with a different prefs table", foreign_database_bytes(dir / "c.sqlite"),
         "tables other than a preference store's"},
        {"an unmarked store cut short",
         database_bytes(dir / "d.sqlite",
                        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value); WITH RECURSIVE n(i) AS (SELECT 1 "
                        "UNION ALL SELECT i + 1 FROM n WHERE i < 400) INSERT INTO prefs SELECT 'trophy.' || i, "
                        "hex(randomblob(60)) FROM n;")
             .substr(0, 30000),
         "it is a damaged database that does not show it is a store of this game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const fs::path file = here / "notes";
        write_bytes(file, c.bytes);
        engine::log::clear_capture();
        {
            PrefStore store(file, PrefStore::Place::Named);
            EXPECT_NE(store.refusal().find(c.reason), std::string::npos) << store.refusal();
            EXPECT_TRUE(store.in_memory());
            store.set_int("totalCoins", 5);  // kept in memory only
            EXPECT_TRUE(error_logged_with({file.string(), c.reason}));
        }
        // Neither the opening nor the set_int may touch the file, and the count below shows that
        // no side file or moved copy was left in the folder.
        EXPECT_EQ(read_bytes(file), c.bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(here.path()), fs::directory_iterator()), 1);
    }
    // A folder or a FIFO named as the store is refused without waiting on it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    // Nothing opens the FIFO's other end, so an ordinary blocking open would hang the test here.
    // The name "." stands for the temporary folder itself.
    for (const char* name : {"fifo", "."}) {
        PrefStore store(dir / name, PrefStore::Place::Named);
        EXPECT_FALSE(store.refusal().empty()) << name;
    }
}

TEST_F(PrefStoreTest, ADamagedStoreThatCarriesTheMarkIsMovedAsideEvenWhereThePlayerNamedIt) {
    const std::string real = real_database_bytes(dir / "real.sqlite");
    ASSERT_EQ(application_id(dir / "real.sqlite"), 0x48554e54u);
    const fs::path file = dir / "mine.sqlite";
    // The mark lies at byte 68, well inside the half that is kept, so the damaged file can still
    // be recognised as the game's own.
    const std::string cut = real.substr(0, real.size() / 2 + 100);
    write_bytes(file, cut);
    {
        PrefStore store(file, PrefStore::Place::Named);
        EXPECT_TRUE(store.refusal().empty()) << store.refusal();
        EXPECT_FALSE(store.in_memory());
        store.set_int("totalCoins", 9);
    }
    const auto moved = files_starting_with(dir.path(), "mine.sqlite.damaged-");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(read_bytes(moved[0]), cut);
    EXPECT_EQ(PrefStore(file, PrefStore::Place::Named).get_int("totalCoins"), 9);
}

TEST_F(PrefStoreTest, TheLockIsTheFilesOwnWhateverNameOrLinkReachesIt) {
    const fs::path file = dir / "prefs.sqlite";
    fs::create_directory(dir / "elsewhere");
    PrefStore first(file);
    first.set_int("totalCoins", 42);
    fs::create_symlink(file, dir / "elsewhere" / "link.sqlite");
    // Unlike a symlink, a hard link does not resolve to the first name, so comparing resolved
    // paths would miss it; the hold has to follow the file itself.
    fs::create_hard_link(file, dir / "elsewhere" / "hard.sqlite");
    for (const fs::path& other : {dir / "elsewhere" / "link.sqlite", dir / "elsewhere" / "hard.sqlite",
                                  dir / "elsewhere" / ".." / "prefs.sqlite"}) {
        SCOPED_TRACE(other.string());
        PrefStore second(other, PrefStore::Place::Named);
        EXPECT_TRUE(second.held_elsewhere());
        EXPECT_EQ(second.holder_pid(), getpid());
        EXPECT_EQ(second.get_int("totalCoins"), 0);
    }
    // A store not made yet is locked as it is made: a link to where it will be shares it.
    fs::create_symlink(dir / "new.sqlite", dir / "to_new.sqlite");
    // The link points to a file that does not exist yet. Opening creates new.sqlite through it,
    // and the direct name must then find that file already held.
    PrefStore made(dir / "to_new.sqlite");
    EXPECT_FALSE(made.held_elsewhere());
    EXPECT_TRUE(PrefStore(dir / "new.sqlite").held_elsewhere());
}

TEST(PrefStore, DefaultFileFollowsTheDataHomeVariables) {
    struct Case {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        fs::path expected;
    };
    // XDG_DATA_HOME counts only as an absolute path; a relative or empty one falls through to
    // HOME. An empty HOME counts as unset too, which leaves a file in the current folder with the
    // name joined into it.
    const std::vector<Case> cases = {
        {"/data/xdg", "/home/ada", "/data/xdg/hunt/prefs.sqlite"},
        {"relative/xdg", "/home/ada", "/home/ada/.local/share/hunt/prefs.sqlite"},
        {"", "/home/ada", "/home/ada/.local/share/hunt/prefs.sqlite"},
        {nullptr, "/home/ada", "/home/ada/.local/share/hunt/prefs.sqlite"},
        {nullptr, nullptr, "./hunt-prefs.sqlite"},
        {"relative/xdg", "", "./hunt-prefs.sqlite"},
    };
    // Copies the text, because the pointer from getenv may stop being valid once the variable is
    // changed.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // An empty string and no value are different cases here: the first sets the variable to "",
    // the second removes it.
    auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    const auto old_xdg = saved("XDG_DATA_HOME");
    const auto old_home = saved("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        put("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        put("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
        EXPECT_EQ(PrefStore::default_file("hunt"), c.expected);
    }
    // The environment belongs to the whole process, so later tests would see the last case's
    // values. The loop uses EXPECT, which does not leave the test on a mismatch, so this point is
    // reached either way.
    put("XDG_DATA_HOME", old_xdg);
    put("HOME", old_home);
}

}  // namespace
