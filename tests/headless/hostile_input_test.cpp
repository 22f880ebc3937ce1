// The game as a hostile or unlucky player meets it: files nested deep enough to overflow
// any recursive reader, and a second game started on a store a running game holds. Each
// ends with a message and an exit code, never a signal, and loses nothing.
#include "tests/headless/run_game.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Puts damaged or awkward files in front of the game, starts it through test_game::run_game, and
// checks its exit code and message. arrays() builds balanced brackets, so arrays(3) is "[[[]]]":
// the text is well formed and only its depth is wrong. The tests expect exit 0 where the game can
// skip the bad file and play on, 2 where the scene asked for cannot be loaded, and 3 where another
// process holds the store. In the last test the test process itself is the first game, holding the
// store while it starts others.
std::string arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

class HostileInput : public ::testing::Test {
protected:
    // The folder is named after the test as well as the process, so what one test leaves behind
    // cannot be taken for another's input.
    void SetUp() override {
        engine::log::set_terminal(false);
        dir_ = fs::temp_directory_path() /
               ("hunt_hostile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Takes a name relative to the scratch folder, makes the folders on the way and returns the
    // full path. The stream is a temporary that closes at the end of its statement, so the file is
    // complete before a game is started on it.
    fs::path write(const fs::path& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    std::string prefs() const { return (dir_ / "prefs.sqlite").string(); }

    fs::path dir_;
};

TEST_F(HostileInput, ASceneOrTemplateNested100000DeepEndsTheScriptWithExit2AndAMessage) {
    write("data/scenes/DeepPosition.json", R"({"objects": [{"id": "a", "position": )" + arrays(100000) + "}]}");
    // This scene is shallow itself; the deep arrays are in the template it names, so the limit has
    // to hold for templates too.
    write("data/scenes/DeepTemplate.json", R"({"objects": [{"id": "a", "template": "deep"}]})");
    write("data/templates/deep.json",
          R"({"objects": [{"id": "r", "components": [{"type": "Text", "fields": {"text": )" + arrays(100000) +
              "}}]}]}");
    const fs::path script = write("frames.hunt", "frames 1\n");
    for (const char* scene : {"DeepPosition", "DeepTemplate"}) {
        SCOPED_TRACE(scene);
        const test_game::Ended e = test_game::run_game({"--headless", "--data", (dir_ / "data").string(), "--prefs",
                                                        prefs(), "--scene", scene, "--script", script.string()});
        // A stack overflow would end the game by a signal, and code then holds the signal's
        // number, as the message prints it.
        EXPECT_FALSE(e.signalled) << "signal " << e.code;
        EXPECT_EQ(e.code, 2) << e.output;
        EXPECT_NE(e.output.find("arrays or objects nest deeper than 64 levels"), std::string::npos) << e.output;
    }
}

TEST_F(HostileInput, AUserSettingsFileNested100000DeepIsSkippedAndTheShippedGameStarts) {
    // 200 KB of arrays 100,000 deep in the player's own settings file.
    const fs::path user = write("config/hunt/settings.json", "{\"store\": " + arrays(100000) + "}");
    // The expect line makes exit 0 mean more than a clean end: after two frames the game must have
    // reached its main menu.
    const fs::path script = write("start.hunt", "frames 2\nexpect value scene \"MainMenu\"\n");
    const test_game::Ended e =
        test_game::run_game({"--headless", "--data", HUNT_ASSETS, "--prefs", prefs(), "--script", script.string()},
                            {"XDG_CONFIG_HOME=" + (dir_ / "config").string()});
    EXPECT_FALSE(e.signalled) << "signal " << e.code;
    EXPECT_EQ(e.code, 0) << e.output;
    EXPECT_NE(e.output.find("settings: '" + user.string() + "' nests arrays or objects deeper than 64 levels"),
              std::string::npos)
        << e.output;
}

TEST_F(HostileInput, AFifoAsASettingsOrSceneFileIsRefusedWithAMessageInsteadOfWaitedOn) {
    // mkfifo does not create parent folders, so they have to be there first.
    fs::create_directories(dir_ / "config" / "hunt");
    // Opening a FIFO to read normally waits until someone opens it to write, and nobody does here:
    // a game that simply opened the file would hang. The ASSERT stops the test if the FIFO could
    // not be made.
    ASSERT_EQ(mkfifo((dir_ / "config" / "hunt" / "settings.json").c_str(), 0644), 0);
    fs::create_directories(dir_ / "data" / "scenes");
    ASSERT_EQ(mkfifo((dir_ / "data" / "scenes" / "Piped.json").c_str(), 0644), 0);
    const fs::path menu = write("menu.hunt", "frames 2\nexpect value scene \"MainMenu\"\n");
    const fs::path level = write("level.hunt", "frames 2\n");
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (dir_ / "config").string()};
    // The player's settings file is skipped; the shipped game starts.
    const test_game::Ended started =
        test_game::run_game({"--headless", "--data", HUNT_ASSETS, "--prefs", prefs(), "--script", menu.string()}, env);
    EXPECT_EQ(started.code, 0) << started.output;
    EXPECT_NE(started.output.find("settings: '" + (dir_ / "config" / "hunt" / "settings.json").string() +
                                  "' is not a regular file"),
              std::string::npos)
        << started.output;
    // A scene that is a FIFO cannot be loaded: the script ends with exit 2.
    const test_game::Ended scene = test_game::run_game({"--headless", "--data", (dir_ / "data").string(), "--prefs",
                                                        prefs(), "--scene", "Piped", "--script", level.string()},
                                                       env);
    // This run has the same environment, so the game meets the settings FIFO as well as the
    // scene's.
    EXPECT_FALSE(scene.signalled);
    EXPECT_EQ(scene.code, 2) << scene.output;
    EXPECT_NE(scene.output.find("Piped.json: is not a regular file"), std::string::npos) << scene.output;
}

TEST_F(HostileInput, AHostileOggInTheShippedSoundsIsRefusedAndTheHuntPlaysOnTheClipMadeInCode) {
    // 5 KB made to break an Ogg decoder, put in as the sniper's shot.
    fs::copy(HUNT_ASSETS, dir_ / "data", fs::copy_options::recursive);
    const fs::path sound = dir_ / "data" / "sounds" / "shot_sniper.ogg";
    // copy_file without options fails if the target exists, so the copied assets must not already
    // hold a shot_sniper.ogg.
    fs::copy_file(fs::path(HUNT_TEST_DATA).parent_path() / "engine/audio/hostile_sounds/shot_sniper_crash.ogg", sound);
    const fs::path script = write("hunt.hunt", "frames 2\nexpect value scene \"GamePlay\"\n");
    const test_game::Ended e = test_game::run_game({"--headless", "--data", (dir_ / "data").string(), "--prefs",
                                                    prefs(), "--scene", "GamePlay", "--script", script.string()});
    EXPECT_FALSE(e.signalled) << "signal " << e.code;
    EXPECT_EQ(e.code, 0) << e.output;
    // The start and the end of the message are looked for separately, which leaves the decoder's
    // reason between them free to vary.
    EXPECT_NE(e.output.find("sound file " + sound.string() + ": "), std::string::npos) << e.output;
    EXPECT_NE(e.output.find("; the clip made in code plays instead"), std::string::npos) << e.output;
}

TEST_F(HostileInput, ASecondGameOnAHeldStoreSaysSoExits3AndLosesNothingOfEither) {
    // The script writes 99 and reads it back, so a second game that got through to the store would
    // replace the first game's 42.
    const fs::path script = write("buy.hunt", "pref totalCoins 99\nframes 2\nexpect pref totalCoins = 99\n");
    const std::vector<std::string> args = {"--headless", "--data",   HUNT_ASSETS,    "--prefs",
                                           prefs(),      "--script", script.string()};
    {
        // The first game: it holds the store and has progress in it.
        engine::PrefStore first(prefs());
        // A store kept only in memory would not hold the file, and the runs below would prove
        // nothing.
        ASSERT_FALSE(first.in_memory());
        first.set_int("totalCoins", 42);
        // The second game reaches the same file by its name, a link to it, and another name of it.
        fs::create_symlink(prefs(), dir_ / "link.sqlite");
        // A hard link is a second name for the same file, with no link to follow, so resolving
        // paths would not show that it is the store; the file's identity has to be compared.
        fs::create_hard_link(prefs(), dir_ / "hard.sqlite");
        for (const fs::path& store : {fs::path(prefs()), dir_ / "link.sqlite", dir_ / "hard.sqlite"}) {
            SCOPED_TRACE(store.string());
            std::vector<std::string> through = args;
            // Index 4 is the value after "--prefs" in args.
            through[4] = store.string();
            const test_game::Ended second = test_game::run_game(through);
            EXPECT_FALSE(second.signalled);
            EXPECT_EQ(second.code, 3) << second.output;
            // The process named is this test's own, as it holds the store, and the path is the one
            // given on the command line, not the file a link leads to.
            EXPECT_NE(second.output.find("hunt: the game is already running (process " + std::to_string(getpid()) +
                                         ") with the preference store '" + store.string() + "'"),
                      std::string::npos)
                << second.output;
        }
        first.set_int("LastLevelUnLock", 4);  // the first game plays on, unharmed
    }
    {
        // Opened after the first store has closed, and closed by its own block in turn: if it were
        // still open, the run below would be refused as well.
        engine::PrefStore after(prefs());
        EXPECT_EQ(after.get_int("totalCoins"), 42);
        EXPECT_EQ(after.get_int("LastLevelUnLock"), 4);
    }
    // With the first game gone, the same command plays and saves.
    const test_game::Ended alone = test_game::run_game(args);
    EXPECT_EQ(alone.code, 0) << alone.output;
    engine::PrefStore last(prefs());
    EXPECT_EQ(last.get_int("totalCoins"), 99);
    // The script sets only totalCoins, so the level saved by the first game must still be there
    // beside the new 99.
    EXPECT_EQ(last.get_int("LastLevelUnLock"), 4);
}

}  // namespace
