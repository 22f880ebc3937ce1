// The preference store's open of a damaged file: the input is the file's bytes. Whatever
// they are, the store opens (moving the file aside when it is damaged, or falling back to
// memory), reads and writes keys, and a value it wrote to disk is there when it reopens.
#include "fuzz/fuzz_support.h"

#include "engine/prefs/pref_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::clear_scratch();
    const std::filesystem::path file = fuzz::scratch_dir() / "prefs.sqlite";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    bool on_disk = false;
    {
        engine::PrefStore store(file);
        const int coins = store.get_int("coins");
        store.get_string("name");
        store.has_key("level");
        store.all_ints();
        engine::log::clear_capture();
        store.set_int("coins", coins + 1);
        store.set_string("name", "fuzz");
        store.delete_key("level");
        // A write that failed says so in the log; only a write that went through must last.
        on_disk = !store.in_memory() && engine::log::captured().empty();
        if (store.get_int("coins") != coins + 1 || store.get_string("name") != "fuzz") std::abort();
    }
    if (on_disk) {
        engine::PrefStore again(file);
        if (again.get_string("name") != "fuzz") std::abort();
    }
    engine::log::clear_capture();
    return 0;
}
