// Shared pieces of the fuzz targets: a quiet log and a scratch folder of the process's own.
#pragma once

#include "engine/log/log.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// Turns the terminal log off (every rejected input logs a line) and keeps the capture small.
inline void quiet_log() {
    engine::log::set_terminal(false);
    engine::log::set_capture_limit(64);
}

// A folder only this process writes to, on tmpfs when there is one: the preference store
// fsyncs every write, which is what costs most per input on a disk.
inline const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path root =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string tmpl = (root / "hunt-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return std::filesystem::path(tmpl);
    }();
    // Gone when the run ends (a crash leaves it). Registered after `dir` is built, so it
    // runs before `dir` is destroyed.
    static const bool cleanup = std::atexit([] {
                                    std::error_code ec;
                                    std::filesystem::remove_all(scratch_dir(), ec);
                                }) == 0;
    (void)cleanup;
    return dir;
}

// Removes everything in the scratch folder, so one input's files never meet the next's.
inline void clear_scratch() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_dir(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace fuzz
