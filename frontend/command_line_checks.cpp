/*
 * Checks what the option parser cannot judge alone: the seed's full 64-bit range, an empty store
 * name, and a log file that would land on the preference store or another database. It also reads
 * the script file under a size limit. Failures come back as text for the caller to print, an empty
 * string or true meaning success.
 */
#include "frontend/command_line_checks.h"

#include "engine/app/json_limits.h"
#include "engine/prefs/pref_store.h"
#include "frontend/options.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

namespace frontend {
namespace {

namespace fs = std::filesystem;

// The same place, however it is written (relative, with "..", through links).
bool same_place(const fs::path& a, const fs::path& b) {
    // weakly_canonical accepts a path whose end does not exist yet, so files still to be created
    // compare too. A path that cannot be resolved counts as different.
    std::error_code ec1, ec2;
    const fs::path ca = fs::weakly_canonical(a, ec1), cb = fs::weakly_canonical(b, ec2);
    return !ec1 && !ec2 && ca == cb;
}

// True when the file starts as an SQLite database does.
bool is_database(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    // The length is given because the sixteenth byte is a NUL that belongs to the header. A
    // missing or shorter file fails the count.
    return in.gcount() == sizeof head && std::string(head, sizeof head) == std::string("SQLite format 3\0", 16);
}

std::string check_log(const fs::path& log, const fs::path& store) {
    // A bare file name has no parent path and means the current folder.
    const fs::path folder = log.has_parent_path() ? log.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return "--log: the folder '" + folder.string() + "' does not exist (it is not made for a log)";
    if (fs::is_directory(log, ec)) return "--log: '" + log.string() + "' is a folder, not a file";
    // SQLite keeps these side files next to the store; they are matched by name, so they need not
    // exist now.
    for (const char* side : {"", "-journal", "-wal", "-shm"})
        if (same_place(log, store.string() + side))
            return "--log: '" + log.string() + "' is the preference store's own file; the log would overwrite it";
    if (is_database(log)) return "--log: '" + log.string() + "' is a database, not a log";
    return {};
}

}  // namespace

bool parse_seed(const std::string& text, uint64_t& seed) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, which could wrap round: after 1844674407370955161 a 5 still
        // fits, while a 6 lowers the limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // Written only on success, so a refused text leaves the caller's seed alone.
    seed = value;
    return true;
}

std::string check_command_line(const CLI::App& cli, const std::string& seed_text, Options& options) {
    if (cli.count("--prefs") > 0 && options.prefs_file.empty())
        return "--prefs needs a file name (an empty one would mean the player's own store)";
    if (cli.count("--seed") > 0 && !parse_seed(seed_text, options.seed))
        return "--seed must be a whole number from 0 to 18446744073709551615, found '" + seed_text + "'";
    if (!options.log_file.empty()) {
        // The default store is worked out here as well, so a log aimed at it is caught without
        // --prefs.
        const fs::path store =
            options.prefs_file.empty() ? engine::PrefStore::default_file("hunt") : fs::path(options.prefs_file);
        if (std::string bad = check_log(options.log_file, store); !bad.empty()) return bad;
    }
    return {};
}

bool read_script_file(const std::string& path, std::string& text, std::string& error) {
    using engine::ReadFailure;
    ReadFailure failure = ReadFailure::None;
    std::error_code ec;
    if (path != "-" && fs::is_directory(path, ec)) {
        error = "is a folder, not a script";
        return false;
    }
    if (path == "-" ? engine::read_limited(STDIN_FILENO, kMaxScriptBytes, text, failure)
                    : engine::read_limited(path, kMaxScriptBytes, text, failure))
        return true;
    // The shift turns bytes into MB. The message starts with a verb, leaving the script's name for
    // the caller to put in front.
    error = failure == ReadFailure::TooLarge
                ? "is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB, more than any script needs"
                : engine::read_failure_text(failure, kMaxScriptBytes);
    return false;
}

}  // namespace frontend
