// Checks the rules of tools/source_rules.h over a source tree and prints what breaks
// them, one `file:line: message` a line:
//
//   source_check layers ROOT   includes that run up or sideways between the layers
//   source_check sizes ROOT    files over 1,000 lines and functions over 150
//
// Exit code 0 when nothing breaks the rule, 1 when something does, 2 for a wrong call.
#include "tools/source_rules.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

int main(int argc, char** argv) {
    constexpr int kMaxFileLines = 1000, kMaxFunctionLines = 150;
    const std::string_view what = argc == 3 ? argv[1] : "";
    if (what != "layers" && what != "sizes") {
        std::fprintf(stderr, "usage: source_check layers|sizes ROOT\n");
        return 2;
    }
    const std::filesystem::path root = argv[2];
    if (!std::filesystem::is_directory(root)) {
        std::fprintf(stderr, "source_check: %s is not a folder\n", argv[2]);
        return 2;
    }
    const auto findings = what == "layers" ? source_rules::check_layers(root)
                                           : source_rules::check_sizes(root, kMaxFileLines, kMaxFunctionLines);
    for (const source_rules::Finding& f : findings) {
        if (f.line > 0) std::printf("%s:%d: %s\n", f.file.c_str(), f.line, f.message.c_str());
        else std::printf("%s: %s\n", f.file.c_str(), f.message.c_str());
    }
    if (findings.empty()) return 0;
    std::printf("source_check %s: %zu found\n", argv[1], findings.size());
    return 1;
}
