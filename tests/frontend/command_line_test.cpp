// The command line as a player and help2man see it: the version, a help that shows what
// each option defaults to, the terminal's log level, and mistakes on standard error.
#include "frontend/command_line.h"
#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets an environment variable for the life of the object, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned. If the variable was unset, old_ stays empty and the destructor unsets it
        // again.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

struct Outcome {
    int code;
    std::string out, err;
    frontend::Options options;
};

// Runs the parser as main would and gathers all it leaves behind. The code is -1 when the options
// were accepted, 0 after the version or help, and kBadCommandLine for a mistake.
Outcome read(std::vector<const char*> args) {
    // args[0] is the program's name by convention, so the tests pass only what follows it.
    args.insert(args.begin(), "hunt");
    Outcome run;
    // GoogleTest allows one capture per stream at a time, so this must not be called while a test
    // is itself capturing standard output or error.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.code = frontend::read_command_line(static_cast<int>(args.size()), args.data(), run.options);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

TEST(CommandLine, VersionAndHelpGoToStandardOutputAndExitZero) {
    const Outcome version = read({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "hunt " HUNT_VERSION_FOR_TESTS "\n");

    // Pins the data folder, so the preference file's default in the help is the same on every
    // machine: /players/data/hunt/prefs.sqlite.
    ScopedEnv xdg("XDG_DATA_HOME", "/players/data");
    const Outcome help = read({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    for (const char* shown :
         {"--data DIR=", "--prefs FILE=/players/data/hunt/prefs.sqlite", "--scene NAME=MainMenu", "--fps N=60",
          "--seed N=1", "--log FILE", "--log-level LEVEL=warn", "--script FILE", "--autoplay-levels N=3",
          "--frames N=1", "HUNT_DATA", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "SPDLOG_LEVEL", "Exit status:"})
        EXPECT_NE(help.out.find(shown), std::string::npos) << "the help lacks " << shown << ":\n" << help.out;
    // Options that take a value name its kind, such as DIR, FILE or LEVEL; the bare word TEXT must
    // not show up in their place.
    EXPECT_EQ(help.out.find("TEXT"), std::string::npos) << help.out;
}

TEST(CommandLine, MistakesAreReportedOnStandardErrorWithExitTwo) {
    // In order: a count below its range, a count in hexadecimal, an unknown level, an empty level,
    // an unknown option, and two options that exclude each other.
    for (const std::vector<const char*>& args :
         std::vector<std::vector<const char*>>{{"--fps", "0"},
                                               {"--fps", "0x10"},
                                               {"--log-level", "loud"},
                                               {"--log-level", ""},
                                               {"--no-such-option"},
                                               {"--headless", "--screenshot", "x.png"}}) {
        const Outcome run = read(args);
        EXPECT_EQ(run.code, frontend::kBadCommandLine) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_NE(run.err, "") << args[0];
    }
}

TEST(CommandLine, CountsAreReadInDecimalWhateverZerosLead) {
    // Read as octal, "010" would give 8; it must give 10.
    const Outcome run = read({"--fps", "010", "--frames", "0007"});
    EXPECT_EQ(run.code, -1) << run.err;
    EXPECT_EQ(run.options.fps, 10);
    EXPECT_EQ(run.options.window.frames, 7);
    EXPECT_EQ(read({"--autoplay-levels", "000"}).code, frontend::kBadCommandLine);  // zero, below the range
}

TEST(CommandLine, TheTerminalLogLevelComesFromTheOptionElseSpdlogsVariable) {
    struct Case {
        const char* env;     // SPDLOG_LEVEL, or null for unset
        const char* option;  // --log-level, or null for none
        const char* level;   // what the game takes
    };
    // An entry for "hunt" beats the bare level beside it, so "hunt=info,warn" gives info. An entry
    // for another logger is passed over, so "other=off,err" gives err. Case is ignored, and an
    // empty variable counts as unset.
    const Case cases[] = {
        {nullptr, nullptr, "warn"},        {nullptr, "info", "info"}, {"error", nullptr, "error"},
        {"error", "debug", "debug"},       {"INFO", nullptr, "info"}, {"hunt=info,warn", nullptr, "info"},
        {"other=off,err", nullptr, "err"}, {"", nullptr, "warn"},
    };
    for (const Case& c : cases) {
        // Made anew in each pass and undone at its end, so no case sees the variable of the one
        // before.
        ScopedEnv env("SPDLOG_LEVEL", c.env);
        std::vector<const char*> args;
        if (c.option) args = {"--log-level", c.option};
        const Outcome run = read(args);
        EXPECT_EQ(run.code, -1) << run.err;
        EXPECT_EQ(run.options.log_level, c.level) << (c.env ? c.env : "-") << " " << (c.option ? c.option : "-");
    }
    // A bad level in the variable is refused just as one given by option is.
    ScopedEnv bad("SPDLOG_LEVEL", "loud");
    EXPECT_EQ(read({}).code, frontend::kBadCommandLine);
}

TEST(CommandLine, TheDataFolderOfABuildTreeIsHuntDataElseTheSourceTreesAssets) {
    {
        // The inner block ends this setting before the next one unsets the variable. Within it,
        // --data wins over HUNT_DATA.
        ScopedEnv env("HUNT_DATA", "/somewhere/data");
        EXPECT_EQ(read({}).options.data_dir, "/somewhere/data");
        EXPECT_EQ(read({"--data", "/given"}).options.data_dir, "/given");
    }
    ScopedEnv env("HUNT_DATA", nullptr);
    EXPECT_EQ(read({}).options.data_dir, HUNT_ASSETS);
}

TEST(Log, TheTerminalShowsLinesFromItsLevelOnWhileTheCaptureKeepsEveryLine) {
    // The capture is shared by the whole process, so it is emptied first; otherwise the count of
    // three below would include earlier tests' lines.
    engine::log::clear_capture();
    engine::log::set_terminal(true);
    engine::log::set_terminal_level(engine::log::Level::Warning);
    testing::internal::CaptureStderr();
    engine::log::info("a fire press");
    engine::log::warn("a warning");
    engine::log::error("an error");
    const std::string shown = testing::internal::GetCapturedStderr();
    // Level and terminal switch are global too, so they are changed back here and later tests
    // don't inherit the Warning threshold.
    engine::log::set_terminal_level(engine::log::Level::Info);
    engine::log::set_terminal(false);
    EXPECT_EQ(shown.find("a fire press"), std::string::npos) << shown;
    EXPECT_NE(shown.find("a warning"), std::string::npos) << shown;
    EXPECT_NE(shown.find("an error"), std::string::npos) << shown;
    EXPECT_TRUE(engine::log::was_logged("a fire press"));
    EXPECT_EQ(engine::log::captured().size(), 3u);
}

}  // namespace
