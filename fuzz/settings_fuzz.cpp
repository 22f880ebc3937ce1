// The settings file: the input is the base file, or, split at its first NUL byte, the base
// file and the user file laid over it. Loading and reading any path may log, never crash.
#include "fuzz/fuzz_support.h"

#include "engine/app/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Paths the game reads, plus ones that cross a non-object or end in an empty key.
constexpr const char* kPaths[] = {"package_identifier",
                                  "store.rate_url_prefix",
                                  "ads.banner.app_id",
                                  "ads.video.rewarded_placement",
                                  "ads",
                                  "a.b.c",
                                  "a..b",
                                  ".",
                                  "a.",
                                  ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::filesystem::path base = fuzz::scratch_dir() / "settings.json";
    const std::filesystem::path user = fuzz::scratch_dir() / "user.json";
    write_file(base, input.substr(0, nul));
    if (nul != std::string::npos) write_file(user, input.substr(nul + 1));

    engine::Settings settings;
    const bool ok = settings.load(base, nul == std::string::npos ? std::filesystem::path() : user);
    for (const char* path : kPaths) {
        settings.has(path);
        settings.get_string(path, "x");
        settings.get_int(path, 7);
        settings.get_bool(path, true);
    }
    // A base file that did not load leaves nothing behind.
    if (!ok && nul == std::string::npos && settings.has("package_identifier")) std::abort();
    engine::log::clear_capture();
    return 0;
}
