// Harness scripts: the parser takes any text and either gives commands that the harness
// can run (known command, argument count in range, a quote flag per word) or says which
// line it cannot read.
#include "fuzz/fuzz_support.h"

#include "frontend/harness.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<frontend::Command> commands;
    std::string error;
    const bool ok = frontend::parse_script(text, commands, error);
    if (!ok) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    int last_line = 0;
    for (const frontend::Command& c : commands) {
        if (c.words.empty() || c.words.size() != c.quoted.size() || c.line <= last_line) std::abort();
        // Every command the parser gives is in the harness's table, with its argument count.
        const frontend::CommandSpec* entry = frontend::find_command(c.words);
        if (!entry) std::abort();
        const int names = entry->name.find(' ') == std::string_view::npos ? 1 : 2;
        const int args = static_cast<int>(c.words.size()) - names;
        if (args < entry->min_args || args > entry->max_args) std::abort();
        last_line = c.line;
    }
    return 0;
}
