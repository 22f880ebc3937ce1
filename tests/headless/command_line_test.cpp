// Command lines that read well but would do harm or mean something else than they say:
// each is refused with a message and exit 2 before anything runs, and what they name is
// left alone.
#include "tests/headless/run_game.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "frontend/command_line_checks.h"
#include "headless/autoplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives the game malformed, dangerous or extreme options, then checks how it ends and what is left
// on disk. The fixture makes a scratch folder, and its run() adds a store and a script from there
// before test_game::run_game starts the game; the exit code and the text come back in Ended. The
// refusal test compares files from before and after its runs to show that they were left alone.
// The autoplay test needs no folder: it drives an engine inside the test process and reads the
// report from a string stream.
std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HarmfulCommandLine : public ::testing::Test {
protected:
    // The process id in the folder's name keeps test processes running side by side apart. Tests
    // in one process share the name, so the folder is emptied before each.
    void SetUp() override {
        engine::log::set_terminal(false);
        dir_ = fs::temp_directory_path() / ("hunt_cli_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "start.hunt") << "frames 1\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A headless run of the shipped game with these options and a one-frame script.
    test_game::Ended run(std::vector<std::string> args) {
        // Defaults are added only for options the test did not give, so a case about --prefs or
        // --script is not given that option twice. {"--seed", "-1"} runs as --headless --data ...
        // --seed -1 --prefs .../prefs.sqlite --script .../start.hunt.
        std::vector<std::string> all = {"--headless", "--data", HUNT_ASSETS};
        if (std::find(args.begin(), args.end(), "--prefs") == args.end())
            args.insert(args.end(), {"--prefs", path("prefs.sqlite")});
        if (std::find(args.begin(), args.end(), "--script") == args.end())
            args.insert(args.end(), {"--script", path("start.hunt")});
        all.insert(all.end(), args.begin(), args.end());
        // The "home" folder is not created here, so finding it afterwards would mean the game had
        // written outside the store it was given.
        return test_game::run_game(all, {"XDG_DATA_HOME=" + path("home"), "HOME=" + path("home")});
    }
    fs::path dir_;
};

TEST_F(HarmfulCommandLine, OptionsThatWouldDoHarmAreRefusedWithExit2AndAMessage) {
    { engine::PrefStore(path("prefs.sqlite")).set_int("totalCoins", 77); }
    { engine::PrefStore(path("other.sqlite")).set_int("totalCoins", 5); }
    // Both stores above are temporaries, closed at the end of their statements, so these bytes are
    // the finished file.
    const std::string store_before = read_all(path("prefs.sqlite"));
    std::ofstream(path("notes.txt")) << "the player's own notes\n";
    // Each line a command: far past the limit, and never read whole.
    {
        std::ofstream huge(path("huge.hunt"));
        // 200,000 lines of 9 bytes make 1.8 MB, over the 1 MB limit. The block closes the stream,
        // which puts the whole file on disk before the game runs.
        for (int i = 0; i < 200000; ++i) huge << "frames 1\n";
    }
    // The line is 9 + 5000 = 5009 bytes, over the limit of 4096, while the file stays far below 1
    // MB, so it is the line's length that gets it refused.
    std::ofstream(path("wide.hunt")) << "frames 1 " << std::string(5000, '1') << "\n";
    // Taken once the input files are in place, so a file or folder that a refused command adds
    // here changes the count.
    const auto files_before = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The seeds lie just outside the range on both sides: -1, and 18446744073709551616, which is
    // one more than the largest 64-bit value. The "./" in the journal's path keeps it from
    // matching the store's path as plain text, so the game has to compare the files meant and not
    // their spelling.
    const Case cases[] = {
        {{"--prefs", ""}, "hunt: --prefs needs a file name (an empty one would mean the player's own store)"},
        {{"--seed", "-1"}, "hunt: --seed must be a whole number from 0 to 18446744073709551615, found '-1'"},
        {{"--seed", "18446744073709551616"}, "found '18446744073709551616'"},
        {{"--seed", "1e3"}, "found '1e3'"},
        {{"--seed", ""}, "found ''"},
        {{"--log", path("no/such/folder/log.txt")},
         "hunt: --log: the folder '" + path("no/such/folder") + "' does not exist"},
        {{"--log", path("prefs.sqlite")}, "is the preference store's own file"},
        {{"--log", path("./prefs.sqlite-journal")}, "is the preference store's own file"},
        {{"--log", path("other.sqlite")}, "hunt: --log: '" + path("other.sqlite") + "' is a database, not a log"},
        {{"--script", dir_.string()}, "script " + dir_.string() + ": is a folder, not a script"},
        {{"--script", "/dev/zero"}, "script /dev/zero: is not a regular file"},
        {{"--script", path("huge.hunt")}, "script " + path("huge.hunt") + ": is larger than 1 MB"},
        {{"--script", path("wide.hunt")}, "script " + path("wide.hunt") + ": line 1: longer than 4096 bytes"},
        {{"--prefs", path("notes.txt")},
         "hunt: --prefs '" + path("notes.txt") +
             "' is not a preference store of this game: it is not an SQLite database"},
        {{"--fps", "0x10"}, "a whole number in decimal digits is wanted, found '0x10'"},
        {{"--frames", "1e3"}, "a whole number in decimal digits is wanted, found '1e3'"},
        {{"--log-level", ""}, "--log-level"},
        {{"--log", dir_.string()}, "hunt: --log: '" + dir_.string() + "' is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const test_game::Ended e = run(c.args);
        EXPECT_FALSE(e.signalled);
        EXPECT_EQ(e.code, 2) << e.output;
        // The expected text may be a fragment, so it is searched for anywhere in the output.
        EXPECT_NE(e.output.find(c.says), std::string::npos) << e.output;
    }
    EXPECT_FALSE(fs::exists(path("no")));
    EXPECT_FALSE(fs::exists(path("home")));  // the player's own store was never opened
    // The count below cannot show a file changed in place, so the contents are compared as well.
    EXPECT_EQ(read_all(path("prefs.sqlite")), store_before);
    EXPECT_EQ(read_all(path("notes.txt")), "the player's own notes\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), files_before);
    // Opened only after the count, since opening a store may itself add files to the folder.
    engine::PrefStore other(path("other.sqlite"));
    EXPECT_EQ(other.get_int("totalCoins"), 5);
}

TEST_F(HarmfulCommandLine, TheLargestSeedPlaysAndALogGivenTwiceKeepsBothRuns) {
    const std::string log = path("log.txt");
    // Both ends of the range must be accepted: 0 and 2^64 - 1.
    for (const char* seed : {"18446744073709551615", "0"}) {
        const test_game::Ended e = run({"--seed", seed, "--log", log});
        EXPECT_EQ(e.code, 0) << e.output;
    }
    const std::string text = read_all(log);
    // Both runs log the same start-up: the first line, without its time, is there twice.
    std::istringstream lines(text);
    std::vector<std::string> all;
    // Each line is cut after its second ']': "[a] [b] text" leaves " text". With fewer than two
    // brackets the search gives npos, and npos + 1 wraps to 0, so the line is kept whole.
    for (std::string line; std::getline(lines, line);)
        all.push_back(line.substr(line.find(']', line.find(']') + 1) + 1));
    ASSERT_FALSE(all.empty());
    // A second run that overwrote the log would leave this line there once.
    EXPECT_EQ(std::count(all.begin(), all.end(), all.front()), 2) << text;
}

TEST_F(HarmfulCommandLine, TheHeadlessBenchmarkTimesLevelTenFromItsObjectivesOkAndAScreenshotStillNeedsAWindow) {
    // The benchmark takes no script: the level is started by its OK, as a player taps it.
    const test_game::Ended bench = test_game::run_game(
        {"--headless", "--data", HUNT_ASSETS, "--prefs", path("prefs.sqlite"), "--bench-frames", "20"},
        {"XDG_DATA_HOME=" + path("home"), "HOME=" + path("home"), "XDG_CACHE_HOME=" + path("cache")});
    EXPECT_EQ(bench.code, 0) << bench.output;
    // 16.6667 ms is one frame at 60 a second, and the 20 is the number given to --bench-frames.
    EXPECT_NE(bench.output.find("bench: headless level 10, 20 frames of 16.6667 ms: mean "), std::string::npos)
        << bench.output;
    EXPECT_EQ(bench.output.find("never started"), std::string::npos) << bench.output;
    const test_game::Ended shot = run({"--screenshot", path("x.png")});
    EXPECT_EQ(shot.code, 2) << shot.output;
    EXPECT_FALSE(fs::exists(path("x.png")));
}

TEST(Autoplay, StoppingAtItsTimeLimitSaysSo) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_ASSETS);
    e.load_scene("MainMenu");
    headless::AutoplayOptions options;
    // Far more levels than two minutes of play are expected to hold, so the time limit is what
    // ends the run. The 120 seconds appear in the message as 2 minutes, and the result is 1
    // because the levels asked for were not finished.
    options.levels = 50;
    options.max_seconds = 120;
    std::ostringstream out;
    EXPECT_EQ(headless::autoplay(e, 1 / 60.f, options, out), 1);
    EXPECT_NE(out.str().find("autoplay: stopped at its limit of 2 minutes of play, "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" of the 50 levels asked for"), std::string::npos) << out.str();
}

}  // namespace
