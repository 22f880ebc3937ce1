// The harness on the demonstration scene: how numbers compare, what bytes a script may
// hold, and how misused commands are refused. Each case is a whole script with the exit
// code and a piece of what the harness says.
#include "frontend/harness.h"

#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The script holds whole commands separated by \n, so one case can set something up and then test
// it. Looking for "" succeeds at position 0 of any output, so a case with an empty piece checks
// only its exit code.
struct Case {
    const char* name;
    std::string script;
    int exit;
    const char* says;  // a piece of the output, "" for none
};

struct HarnessTest : test_support::GameTest {
    std::ostringstream out;

    void SetUp() override {
        GameTest::SetUp();
        start_engine(HUNT_TEST_DATA, "HarnessDemo");
    }

    // Parses and runs the script as the game does: a script that cannot be read exits 2.
    int run(const std::string& script) {
        // The stream outlives a run, so it is emptied first. Otherwise a message left by the
        // previous case could satisfy the search made for this one.
        out.str("");
        std::vector<frontend::Command> commands;
        std::string error;
        // The whole script is parsed before a harness exists, so an unreadable second line stops
        // the first from running too. The parser's error goes to the same stream, which lets a
        // case look for its text without knowing which stage refused the script.
        if (!frontend::parse_script(script, commands, error)) {
            out << error;
            return frontend::kScriptCannotRun;
        }
        frontend::Harness h(*engine_, 1 / 60.f, out);
        return h.run(commands);
    }

    // Runs each case on a fresh scene and store.
    template <std::size_t N>
    void check(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            // The test framework has already called SetUp once before the test body, so the first
            // case sets up twice. Anything added to SetUp must therefore stand being repeated
            // within one test, and a test that prepares the store by hand must call run directly
            // instead of check.
            SetUp();
            EXPECT_EQ(run(c.script), c.exit) << c.name << "\n" << out.str();
            EXPECT_NE(out.str().find(c.says), std::string::npos) << c.name << "\n" << out.str();
        }
    }
};

TEST_F(HarnessTest, WholeNumbersCompareExactlyAndOnlyFractionsWithinATenThousandth) {
    const Case cases[] = {
        {"a large stored integer is not its neighbour", "pref x 100000\nexpect pref x = 100001", 1,
         "x = 100001, found 100000"},
        {"nor greater-or-equal to it", "pref x 100000\nexpect pref x >= 100001", 1, ""},
        {"and it is equal to itself", "pref x 100000\nexpect pref x = 100000\nexpect pref x <= 100000", 0, ""},
        {"a whole float field against a whole number", "expect value timescale = 1\nexpect value timescale != 2", 0,
         ""},
        {"a fraction within the tolerance is equal", "expect value timescale = 1.00005", 0, ""},
        {"a fraction beyond it is not", "expect value timescale = 1.0002", 1, "timescale = 1.0002, found 1"},
        {"and orders as a number", "expect value timescale < 1.0002\nexpect value timescale > 0.9998", 0, ""},
        {"a slider's fractional value",
         "frames 1\nslide HarnessProbe.slider 2.5\nexpect value HarnessProbe.slider 2.50004", 0, ""},
    };
    check(cases);
}

// The message quotes the text read before the bad byte, which is why the first case shows '' and
// the second 'ab'. The refused sequences are a byte UTF-8 never uses, a lead byte with nothing
// after it, a two-byte spelling of '/', the code point U+D800, and the first two of the three
// bytes of the euro sign. Comments are exempt, as the last but one case shows.
TEST_F(HarnessTest, AByteThatIsNotTextIsAScriptErrorNeverAnAbort) {
    const Case cases[] = {
        {"a shared field set to a bad byte", "set _Constants.level \"\xff\"", 2, "byte 0xff in '' is not UTF-8 text"},
        {"a pref key with a bad byte", "pref \"ab\xc3\" 3", 2, "line 1: byte 0xc3 in 'ab'"},
        {"an overlong encoding", "expect log \"\xc0\xaf\"", 2, "byte 0xc0"},
        {"a surrogate", "teleport \xed\xa0\x80 1 2 3", 2, "byte 0xed"},
        {"a cut-off sequence at the end of the line", "frames 1\nexpect text HarnessProbe.label \"count \xe2\x82\"", 2,
         "line 2: byte 0xe2"},
        {"any bytes in a comment", "# caf\xe9 \xff\nframes 1 # \xfe", 0, ""},
        {"text that is UTF-8", "pref \"caf\xc3\xa9 \xe2\x82\xac\" 4\nexpect pref \"caf\xc3\xa9 \xe2\x82\xac\" 4\ndump",
         0, "\"caf\xc3\xa9 \xe2\x82\xac\":4"},
    };
    check(cases);
}

// The keys are written straight into the store, because a script holding such a key would be
// refused before it ran. The test uses run and not check, whose SetUp would throw the prepared
// store away.
TEST_F(HarnessTest, DumpSurvivesAStoreThatAlreadyHoldsAKeyThatIsNotText) {
    engine_->prefs().set_int("bad\xff key", 7);  // as another program may have written it
    engine_->prefs().set_int("good", 1);
    ASSERT_EQ(run("frames 1\ndump\nexpect pref good 1\ndump"), frontend::kScriptPassed) << out.str();
    // The one byte 0xff comes out as the three bytes EF BF BD, the UTF-8 form of the replacement
    // character U+FFFD, so the dump itself is valid text. The rest of the key and its value 7 are
    // kept.
    EXPECT_NE(out.str().find("\"bad\xef\xbf\xbd key\":7"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\"good\":1"), std::string::npos) << out.str();
}

// Refusals while parsing and refusals while running both end as exit 2, and the piece of output
// tells them apart. The last case is the contrast: asking about a hidden widget is a proper
// question with the answer no, so it exits 1 as a failed expectation.
TEST_F(HarnessTest, MisusedCommandsAreRefusedWithTheirUsage) {
    const Case cases[] = {
        {"an unknown expectation", "expect nothing 1", 2, "line 1: unknown expectation 'nothing'"},
        {"expect alone", "expect", 2, "'expect' needs an expectation"},
        {"an unknown finger action", "finger wiggle 0", 2, "'finger' is followed by down, move or up"},
        {"too few words for a position", "expect position Probe 1 2", 2,
         "'expect position' takes 4 to 5 arguments: expect position NAME X Y Z [TOL]"},
        {"a finger past nine", "frames 1\nfinger down 10 1 1", 2, "the finger must be 0 to 9"},
        {"a finger that is not down lifted", "frames 1\nfinger up 3", 2, "finger 3 is not down"},
        {"a finger that is not down moved", "frames 1\nfinger move 3 1 1", 2, "finger 3 is not down"},
        {"a finger put down twice", "frames 1\nfinger down 0 1 1\nfinger down 0 2 2", 2, "finger 0 is already down"},
        {"a bad operator", "frames 1\nexpect distance Probe Probe ~ 1", 2, "expect distance NAME1 NAME2 [OP] METRES"},
        {"a negative tolerance", "frames 1\nexpect position Probe 0 0 0 -1", 2, "the tolerance must not be negative"},
        {"an inactive object's position", "frames 1\nexpect position HiddenButton 0 0 0", 2,
         "no active object named 'HiddenButton'"},
        {"uncovered on something that is no widget", "frames 1\nexpect uncovered Probe", 2, "'Probe' is not a widget"},
        {"a hidden widget is not uncovered", "frames 1\nexpect uncovered HiddenButton", 1,
         "expected 'HiddenButton' drawn and uncovered, found not drawn"},
    };
    check(cases);
}

// Moving Probe to (3, 4, 0) puts it sqrt(9 + 16) = 5 m from a Canvas at the origin, and exactly 5
// is not > 5. The angle must be exactly 0 because an arccosine magnifies rounding: a float one
// step below 1 would already read as about 0.02 degrees. The default position tolerance lies
// between the accepted 0.04 m and the refused 0.1 m.
TEST_F(HarnessTest, DistancesAndAnglesFollowTheObjectsInTheWorld) {
    const Case cases[] = {
        {"a distance after a teleport", "frames 1\nteleport Probe 3 4 0\nexpect distance Probe Canvas = 5", 0, ""},
        {"compared as a number", "frames 1\nteleport Probe 3 4 0\nexpect distance Probe Canvas > 5", 1,
         "distance Probe to Canvas > 5 m, found 5.0000 m"},
        {"parallel axes are exactly 0 degrees apart", "frames 1\nexpect angle Probe Canvas = 0", 0, ""},
        {"a position within its tolerance", "frames 1\nteleport Probe 1 2 3\nexpect position Probe 1 2 3.04", 0, ""},
        {"and beyond it", "frames 1\nteleport Probe 1 2 3\nexpect position Probe 1 2 3.1", 1, "0.100 m away"},
    };
    check(cases);
}

TEST_F(HarnessTest, AScriptRunAFrameAtATimeEndsAsTheWholeRunDoesAndStepsOneFrameEach) {
    const Case cases[] = {
        {"passes", "frames 3\nexpect value timescale 1\nwait 0.05\nexpect value timescale 1", 0, ""},
        {"fails after its frames", "frames 2\nexpect value timescale 2\nframes 5", 1, "found 1"},
        {"cannot run half-way", "frames 1\nfinger up 3\nframes 4", 2, "finger 3 is not down"},
        {"no frames at all", "pref x 1\nexpect pref x 1", 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<frontend::Command> commands;
        std::string error;
        ASSERT_TRUE(frontend::parse_script(c.script, commands, error)) << error;
        SetUp();
        out.str("");
        int whole_frames = 0;
        frontend::Harness whole(*engine_, 1 / 60.f, out);
        whole.after_frame = [&] { ++whole_frames; };
        const int whole_code = whole.run(commands);
        // The output is copied now because the stepped run writes to the same stream, which is
        // emptied before it starts.
        const std::string whole_out = out.str();

        SetUp();
        out.str("");
        int stepped_frames = 0, steps = 0;
        frontend::Harness stepped(*engine_, 1 / 60.f, out);
        stepped.after_frame = [&] { ++stepped_frames; };
        stepped.begin(commands);
        // A step returns true while the script goes on, so the two counters must agree after each
        // turn of the loop. The script without frames ends on the first call, leaving both at 0.
        while (stepped.step()) {
            ++steps;
            ASSERT_EQ(stepped_frames, steps) << c.name << ": a step runs exactly one frame";
        }
        EXPECT_FALSE(stepped.step()) << c.name << ": an ended script stays ended";
        EXPECT_EQ(stepped.code(), c.exit) << c.name << "\n" << out.str();
        EXPECT_EQ(whole_code, c.exit) << c.name << "\n" << whole_out;
        EXPECT_EQ(out.str(), whole_out) << c.name;
        EXPECT_EQ(stepped_frames, whole_frames) << c.name;
        EXPECT_NE(out.str().find(c.says), std::string::npos) << c.name << "\n" << out.str();
    }
}

// This needs no scene or engine, only the command table, so it does without the fixture.
TEST(HarnessCommands, EveryCommandIsFoundByItsOwnWordsAndNamesItsUsage) {
    for (const frontend::CommandSpec& entry : frontend::script_commands()) {
        std::vector<std::string> words;
        std::string name(entry.name);
        // Splits the name at single spaces: "expect position" gives "expect" from 0 to 6, then at
        // becomes 7 and the rest is taken. When no space is left, npos serves both as the length
        // of the last word and as the value that ends the loop.
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t space = name.find(' ', at);
            words.push_back(name.substr(at, space == std::string::npos ? space : space - at));
            at = space == std::string::npos ? space : space + 1;
        }
        // Compares addresses, so the lookup must return this very table entry and not an equal
        // one. The loop has to take entries by reference for this to hold.
        EXPECT_EQ(frontend::find_command(words), &entry) << entry.name;
        // Searching backwards from position 0 can match only there, so this asks whether the usage
        // text starts with the command's name.
        EXPECT_EQ(entry.usage.rfind(entry.name, 0), 0u) << entry.name << ": " << entry.usage;
        EXPECT_LE(entry.min_args, entry.max_args) << entry.name;
    }
}

}  // namespace
