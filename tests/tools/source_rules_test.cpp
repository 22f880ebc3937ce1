// The source rules the build and the suite check: an include that runs up the layers or
// sideways between front ends fails the check with its file, line and include named, and
// functions are measured from the first line of their head to their closing brace
// whatever braces their heads, bodies, strings and comments hold.
#include "tools/source_rules.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace source_rules {
// It stands in the namespace of Function so that GoogleTest finds it by argument-dependent lookup;
// a failed comparison then prints, say, `two 5-8` instead of raw bytes.
void PrintTo(const Function& f, std::ostream* os) { *os << f.name << " " << f.first_line << "-" << f.last_line; }
}  // namespace source_rules

namespace {

namespace fs = std::filesystem;

// A source tree in a fresh temporary folder.
class Tree {
public:
    // The folder is emptied first, since files left by an interrupted run would add findings of
    // their own. Two trees alive at once need different names, or the second would wipe the first.
    explicit Tree(const std::string& name) : root_(fs::path(::testing::TempDir()) / name) {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~Tree() { fs::remove_all(root_); }
    // Writing a path again replaces the file's text, which is how the layer test mends its tree.
    // The temporary stream closes at the end of its statement, so the text is out before the
    // checker is started.
    void write(const std::string& file, const std::string& text) const {
        fs::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file) << text;
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

struct Checked {
    // It stays -1 when the checker could not be started or did not exit normally, so it matches
    // neither the 0 nor the 1 that the tests expect.
    int exit_code = -1;
    std::set<std::string> lines;  // the findings, without the closing count
};

// Runs the built checker through the shell and gathers its standard output; what it writes to
// standard error is not captured. The lines go into a set, so the tests do not depend on the order
// in which findings are printed.
Checked source_check(const std::string& what, const fs::path& root) {
    Checked out;
    const std::string command = "'" + std::string(HUNT_SOURCE_CHECK) + "' " + what + " '" + root.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    // A line longer than the buffer arrives in pieces, which `text` joins again before it is split
    // into lines.
    char buffer[512];
    std::string text;
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    // `pclose` waits for the checker and returns a wait status, not the exit code: on Linux an
    // exit code of 1 comes back as 256, hence the macros on the next line.
    const int status = pclose(pipe);
    out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("source_check ")) out.lines.insert(line);
    return out;
}

TEST(LayerRules, EveryIncludeThatRunsUpOrSidewaysIsNamedAndTheRestPass) {
    Tree tree("layer_rules_tree");
    tree.write("engine/log/log.h", "#pragma once\n");
    // Of these six lines the third, fourth and fifth are findings. The relative path climbs out of
    // engine/physics and lands in kit/, so it is judged by where it leads. The commented include
    // and the glm header, which belongs to no layer here, pass.
    tree.write("engine/physics/world.cpp", "#include \"engine/log/log.h\"\n"
                                           "// #include \"game/core/constants.h\" is only a comment\n"
                                           "#include \"game/core/constants.h\"\n"
                                           "#include \"../../kit/weapons/weapon.h\"\n"
                                           "#include \"tests/engine/helper.h\"\n"
                                           "#include <glm/glm.hpp>\n");
    // Neither the spaces around the `#` nor the angle brackets hide this include. The finding
    // quotes the path in double quotes all the same.
    tree.write("engine/scene/scene.h", "#pragma once\n  #  include <frontend/session.h>\n");
    tree.write("kit/weapons/weapon.h", "#include \"engine/log/log.h\"\n#include \"kit/weapons/sight.h\"\n");
    tree.write("game/core/constants.h",
               "/* #include \"app/x.h\"\n*/\n#include \"kit/weapons/weapon.h\"\n#include \"desktop/painter.h\"\n");
    tree.write("frontend/session.h", "#include \"game/core/constants.h\"\n#include \"engine/log/log.h\"\n");
    tree.write("desktop/painter.h", "#include \"frontend/session.h\"\n#include \"headless/runner.h\"\n");
    tree.write("headless/runner.h", "#include \"desktop/painter.h\"\n#include \"game/core/constants.h\"\n");
    tree.write("web/page.cpp", "#include \"headless/runner.h\"\n");
    // app/ may include several front ends, and the helper under tests/ may include even app/;
    // neither file has a finding below.
    tree.write("app/main.cpp", "#include \"desktop/painter.h\"\n#include \"headless/runner.h\"\n");
    tree.write("tests/engine/helper.h", "#include \"desktop/painter.h\"\n#include \"app/main.cpp\"\n");
    tree.write("bench/b.cpp", "#include \"game/core/constants.h\"\n");

    const Checked checked = source_check("layers", tree.root());
    EXPECT_EQ(checked.exit_code, 1);
    const std::set<std::string> expected = {
        "desktop/painter.h:2: include \"headless/runner.h\" runs sideways from desktop/ into headless/",
        "engine/physics/world.cpp:3: include \"game/core/constants.h\" runs up from engine/ into game/",
        "engine/physics/world.cpp:4: include \"../../kit/weapons/weapon.h\" runs up from engine/ into kit/",
        "engine/physics/world.cpp:5: include \"tests/engine/helper.h\" runs up from engine/ into tests/",
        "engine/scene/scene.h:2: include \"frontend/session.h\" runs up from engine/ into frontend/",
        "game/core/constants.h:4: include \"desktop/painter.h\" runs up from game/ into desktop/",
        "headless/runner.h:1: include \"desktop/painter.h\" runs sideways from headless/ into desktop/",
        "web/page.cpp:1: include \"headless/runner.h\" runs sideways from web/ into headless/",
    };
    EXPECT_EQ(checked.lines, expected);

    // With the wrong includes gone the same tree passes.
    tree.write("engine/physics/world.cpp", "#include \"engine/log/log.h\"\n#include \"log/log.h\"\n");
    tree.write("engine/scene/scene.h", "#pragma once\n");
    tree.write("game/core/constants.h", "#include \"kit/weapons/weapon.h\"\n");
    // The front ends now meet only in frontend/, which lies below them, so nothing runs sideways
    // any more.
    tree.write("desktop/painter.h", "#include \"frontend/session.h\"\n");
    tree.write("headless/runner.h", "#include \"frontend/session.h\"\n");
    tree.write("web/page.cpp", "#include \"frontend/session.h\"\n");
    const Checked clean = source_check("layers", tree.root());
    EXPECT_EQ(clean.exit_code, 0);
    // The message is evaluated only when the expectation fails, that is when the set has a first
    // element, so `begin()` is not dereferenced on an empty set.
    EXPECT_TRUE(clean.lines.empty()) << *clean.lines.begin();
}

// `n` lines of body statements.
std::string body_lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "    step();\n";
    return s;
}

TEST(SizeRules, LongFilesAndFunctionsAreNamedAndThoseAtTheLimitPass) {
    Tree tree("size_rules_tree");
    // 150 lines: the head, 148 of body, the closing brace.
    tree.write("game/level/at_limit.cpp", "void at_limit() {\n" + body_lines(148) + "}\n");
    tree.write("game/level/over.cpp", "namespace game {\n\nvoid Level::over(int a,\n                 int b) {\n" +
                                          body_lines(148) + "}\n\n}  // namespace game\n");
    // Each newline is one line, so these two files stand just over and exactly at the limit of
    // 1000. The file under tests/ has twice the limit and still gives no finding.
    tree.write("desktop/long_file.cpp", std::string(1001, '\n'));
    tree.write("engine/ok_file.cpp", std::string(1000, '\n'));
    tree.write("tests/long_test.cpp", std::string(2000, '\n'));

    const Checked checked = source_check("sizes", tree.root());
    EXPECT_EQ(checked.exit_code, 1);
    const std::set<std::string> expected = {
        "desktop/long_file.cpp: 1001 lines, over 1000",
        "game/level/over.cpp:3: function Level::over is 151 lines, over 150",
    };
    EXPECT_EQ(checked.lines, expected);
}

TEST(SizeRules, FunctionsRunFromTheirHeadToTheirClosingBraceWhateverBracesTheyHold) {
    using source_rules::Function;
    // `expected` lists the functions in the order of the text, with lines counted from 1 and both
    // ends included. An empty list means that nothing in the text may be taken for a function.
    struct Case {
        const char* what;
        const char* text;
        std::vector<Function> expected;
    };
    const Case cases[] = {
        {"free functions and a namespace",
         "namespace engine {\nint one() { return 1; }\n\n// two {\nint two(int a,\n        int b) {\n"
         "    return a + b;\n}\n}  // namespace engine\n",
         {{"one", 2, 2}, {"two", 5, 8}}},
        {"members in a class, access labels and a template",
         "class Box {\npublic:\n    Box() = default;\n    int size() const { return 3; }\n\nprivate:\n"
         "    template <typename T>\n    T as() const {\n        return T{};\n    }\n    int size_{4};\n};\n",
         {{"size", 4, 4}, {"as", 7, 10}}},
        {"a constructor with braced members and a default braced argument",
         "Walker::Walker(glm::vec3 at = {0, 0, 0})\n    : at_{at}, speed_(1), path_{{1, 2}} {\n    go();\n}\n",
         {{"Walker::Walker", 1, 4}}},
        {"lambdas, local classes, strings and characters inside",
         "void run() {\n    auto f = [](int x) { return x; };\n    struct Local {\n        void g() {}\n    };\n"
         "    const char* s = \"}}\";\n    char c = '{';\n    const char* r = R\"x(}\n)x\";\n    int n = 1'000;\n}\n"
         "int after() { return 0; }\n",
         {{"run", 1, 11}, {"after", 12, 12}}},
        {"initializers and enums are no functions",
         "const int kTable[] = {\n    1, 2,\n};\nenum class Kind { A, B };\nauto kPick = [](int i) {\n"
         "    if (i) {\n        return 1;\n    }\n    return 0;\n};\nstd::vector<int> kList{1, 2};\n",
         {}},
        {"a registration macro's lambda and a test macro",
         "HUNT_ASSET_LOADER(Clips, [](Assets& a, const Path& p) {\n    load(a, p);\n});\n\n"
         "TEST(Suite, Name) {\n    EXPECT_TRUE(true);\n}\n",
         {{"HUNT_ASSET_LOADER(Clips)", 1, 3}, {"TEST(Suite, Name)", 5, 7}}},
        {"operators and trailing return types",
         "struct P {\n    bool operator==(const P&) const { return true; }\n};\nauto make() -> P {\n    return "
         "{};\n}\n",
         {{"operator==", 2, 2}, {"make", 4, 6}}},
        {"preprocessor lines with braces", "#define OPEN {\n#define CLOSE \\\n    }\nvoid f() {\n}\n", {{"f", 4, 5}}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below; as EXPECT does not stop the test, the remaining
        // cases still run.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(source_rules::functions(c.text), c.expected);
    }
}

}  // namespace
