/*
 * Checks how Application opens links, and that it holds quit and cursor requests. A link first
 * passes the checks on its text and scheme; then it is just recorded in headless mode, handed to
 * the front end's open_with if one is set, or given to an opener program started as a separate
 * process. Such an opener is still running when open_url returns, so its exit status is learnt
 * later through poll, and the tests poll until none is left. The RecordingOpener fixture supplies
 * a shell script as opener and reads back what it was given.
 */
#include "engine/app/application.h"

#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using engine::Application;

// A temporary folder holding a stand-in opener that records its arguments.
class RecordingOpener : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_terminal(false);
        engine::log::clear_capture();
        // The test's name is part of the path, so tests of this fixture that run at the same time
        // do not share a folder.
        dir_ = fs::temp_directory_path() /
               ("hunt_opener_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A stale args file from an earlier run would end wait_for_args at once with old content.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        script_ = dir_ / "opener.sh";
        // Writes the argument count and the first argument, then renames, so the test
        // never reads a half-written file.
        std::ofstream(script_) << "#!/bin/sh\n"
                               << "printf '%s\\n%s' \"$#\" \"$1\" > '" << (dir_ / "args.tmp").string() << "'\n"
                               << "mv '" << (dir_ / "args.tmp").string() << "' '" << args_file().string() << "'\n";
        // The script must be executable to be started as a program. The stream above is a
        // temporary, closed at the end of its statement, so the file is complete by now and no
        // longer open for writing.
        fs::permissions(script_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path args_file() const { return dir_ / "args"; }

    // The recorded arguments, once the opener has written them (empty after a timeout).
    std::string wait_for_args() const {
        // Waits up to 500 * 10 ms = 5 s, because the opener runs on its own after open_url
        // returns.
        for (int i = 0; i < 500 && !fs::exists(args_file()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(args_file());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    fs::path script_;
};

TEST_F(RecordingOpener, AUrlWithShellCharactersReachesTheOpenerAsOneUnchangedArgument) {
    // Each command hidden in the url would create this file, so its absence shows that no shell
    // has interpreted the text.
    const fs::path marker = dir_ / "pwned";
    const std::string m = marker.string();
    const std::string url = "https://example.com/a b?q='x'&r=\"y\";touch " + m + ";$(touch " + m + ")`touch " + m +
                            "`|touch " + m + " && touch " + m + " > " + m + " \\ * ~ #end";
    Application app;
    app.opener = script_.string();
    ASSERT_TRUE(app.open_url(url));
    // The script prints the argument count, a newline and the first argument with nothing after
    // it. A url split at its spaces would give a count above 1.
    EXPECT_EQ(wait_for_args(), "1\n" + url);
    EXPECT_FALSE(fs::exists(marker));
    ASSERT_EQ(app.opened_urls().size(), 1u);
    EXPECT_EQ(app.opened_urls()[0], url);
    EXPECT_TRUE(engine::log::was_logged("open url: a https link"));

    // The finished opener is reaped by a later poll, not left as a zombie.
    for (int i = 0; i < 500 && app.running_openers() > 0; ++i) {
        app.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(app.running_openers(), 0u);
}

TEST_F(RecordingOpener, UnfitUrlsAreRejectedWithAReasonAndNothingStarts) {
    struct Case {
        // A std::string rather than a plain pointer, because one case holds a zero byte. Its
        // length is given as 22: the 20 characters up to the slash, the zero and the "a". Without
        // the length it would end at the zero and pass as a good link.
        std::string url;
        const char* warning;
    };
    const Case cases[] = {
        {"", "open url: rejected, empty url"},
        {"-x", "open url: rejected, url starts with '-'"},
        {"--help", "open url: rejected, url starts with '-'"},
        {"https://example.com/\nrm -rf", "open url: rejected, url holds control characters"},
        {"https://example.com/\ta", "open url: rejected, url holds control characters"},
        {"https://example.com/\x1b[2J", "open url: rejected, url holds control characters"},
        {"https://example.com/\x7f", "open url: rejected, url holds control characters"},
        {std::string("https://example.com/\0a", 22), "open url: rejected, url holds control characters"},
        // Only the store's and the web's schemes are opened; none of these is named in the log.
        {"file:///etc/passwd", "open url: refused, only https, http and market links are opened"},
        {"javascript:alert(1)", "open url: refused, only https, http and market links are opened"},
        {"com.studio.hunt", "open url: refused, only https, http and market links are opened"},
        {"com.studio.hunt:details", "open url: refused, only https, http and market links are opened"},
        {"httpsx://example.com/", "open url: refused, only https, http and market links are opened"},
        {"://example.com/", "open url: refused, only https, http and market links are opened"},
    };
    // Both modes must give the same answers, so the checks have to come before headless mode
    // records anything.
    for (const bool headless : {false, true}) {
        Application app;
        app.opener = script_.string();
        app.headless = headless;
        for (const Case& c : cases) {
            // Cleared for each case, since several share a warning and an earlier one would
            // otherwise satisfy the check.
            engine::log::clear_capture();
            EXPECT_FALSE(app.open_url(c.url)) << c.warning;
            EXPECT_TRUE(engine::log::was_logged(c.warning)) << c.warning;
            // The log may give the reason for a refusal but not the link's own text.
            for (const auto& line : engine::log::captured())
                EXPECT_EQ(line.text.find("com.studio"), std::string::npos) << line.text;
        }
        EXPECT_TRUE(app.opened_urls().empty());
        EXPECT_EQ(app.running_openers(), 0u);
    }
    // Gives an opener started by mistake time to write its file before the check that there is
    // none.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(args_file()));
}

TEST(Application, HeadlessModeRecordsTheUrlWithoutStartingTheOpenerAndLogsOnlyItsScheme) {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    Application app;
    app.headless = true;
    // Were it started, this opener would fail and open_url would return false.
    app.opener = "/nonexistent/hunt-opener";
    ASSERT_TRUE(app.open_url("https://example.com/x;y"));
    ASSERT_TRUE(app.open_url("market://details?id=com.studio.hunt"));
    ASSERT_TRUE(app.open_url("HTTP://example.com/"));  // schemes ignore case
    // Links are recorded in order and exactly as given: "HTTP" keeps its capitals here, while the
    // log line below names the scheme in lower case.
    EXPECT_EQ(app.opened_urls(),
              (std::vector<std::string>{"https://example.com/x;y", "market://details?id=com.studio.hunt",
                                        "HTTP://example.com/"}));
    EXPECT_TRUE(engine::log::was_logged("open url: a https link"));
    EXPECT_TRUE(engine::log::was_logged("open url: a market link"));
    EXPECT_TRUE(engine::log::was_logged("open url: a http link"));
    for (const auto& line : engine::log::captured())
        EXPECT_EQ(line.text.find("com.studio.hunt"), std::string::npos) << line.text;
    EXPECT_EQ(app.running_openers(), 0u);
}

TEST(Application, AnOpenerThatCannotStartIsLoggedAndNotRecorded) {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    Application app;
    app.opener = "hunt-no-such-opener-program";
    // A program that cannot be started is known at once, so open_url itself returns false. An
    // opener that starts and then fails is found out later, by poll.
    EXPECT_FALSE(app.open_url("https://example.com/"));
    EXPECT_TRUE(
        engine::log::was_logged("open url: cannot start 'hunt-no-such-opener-program': No such file or directory"));
    EXPECT_TRUE(app.opened_urls().empty());
    EXPECT_EQ(app.running_openers(), 0u);
}

TEST(Application, AFrontEndsOwnOpenerGetsOnlyTheLinksThatPassTheChecksAndItsFailuresAreCounted) {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    Application app;
    app.opener = "/nonexistent/hunt-opener";  // never started while the front end opens links
    std::vector<std::string> given;
    bool works = true;
    // Captures by reference, so setting works to false further down changes the answer for the
    // links that follow.
    app.open_with = [&](const std::string& url) {
        given.push_back(url);
        return works;
    };
    EXPECT_TRUE(app.open_url("https://example.com/a b"));
    EXPECT_FALSE(app.open_url("javascript:alert(1)"));
    EXPECT_FALSE(app.open_url("-https://example.com/"));
    works = false;
    EXPECT_FALSE(app.open_url("https://example.com/later"));
    // The front end saw the link it failed on as well, but opened_urls keeps just the one it
    // reported as opened.
    EXPECT_EQ(given, (std::vector<std::string>{"https://example.com/a b", "https://example.com/later"}));
    EXPECT_EQ(app.opened_urls(), (std::vector<std::string>{"https://example.com/a b"}));
    // Three calls returned false, yet the count is 2: the javascript link, refused for its scheme,
    // is not counted as a failed link.
    EXPECT_EQ(app.failed_links(), 2);  // the rejected dash link and the one the front end could not open
    EXPECT_EQ(app.running_openers(), 0u);
}

TEST_F(RecordingOpener, EveryLinkThatCouldNotBeOpenedIsCountedForThePlayerToBeTold) {
    Application app;
    app.opener = script_.string();
    // Polls until no opener is running and returns false after about 5 s. The failure count must
    // be read after this, since a bad exit status is noticed when the process is reaped.
    auto reaped = [&app] {
        for (int i = 0; i < 500 && app.running_openers() > 0; ++i) {
            app.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return app.running_openers() == 0;
    };
    ASSERT_TRUE(app.open_url("https://example.com/"));
    ASSERT_TRUE(reaped());
    EXPECT_EQ(app.failed_links(), 0);  // opened

    EXPECT_FALSE(app.open_url(""));  // an empty setting
    EXPECT_EQ(app.failed_links(), 1);
    app.opener = "hunt-no-such-opener-program";  // no opener on the machine
    EXPECT_FALSE(app.open_url("https://example.com/"));
    EXPECT_EQ(app.failed_links(), 2);

    // An opener that starts but finds nothing to open the link with (xdg-open exits 3 or 4).
    const fs::path giving_up = dir_ / "gives_up.sh";
    // Stands for an opener that runs but reports failure through its exit status.
    std::ofstream(giving_up) << "#!/bin/sh\nexit 3\n";
    fs::permissions(giving_up, fs::perms::owner_all);
    app.opener = giving_up.string();
    // True here means that the opener was started, not that the link was opened. The failure joins
    // the count once the process has been reaped.
    EXPECT_TRUE(app.open_url("market://details?id=com.studio.hunt"));
    ASSERT_TRUE(reaped());
    EXPECT_EQ(app.failed_links(), 3);
    EXPECT_TRUE(engine::log::was_logged("open url: the opener could not open the link"));
}

TEST(Application, QuitAndCursorRequestsAreHeldUntilChanged) {
    Application app;
    EXPECT_FALSE(app.quit_requested());
    app.quit();
    // Quit is a flag and not a counter: after two requests a single clear_quit is enough.
    app.quit();
    EXPECT_TRUE(app.quit_requested());
    app.clear_quit();
    EXPECT_FALSE(app.quit_requested());

    EXPECT_FALSE(app.cursor_locked());
    EXPECT_TRUE(app.cursor_visible());
    // Locking and hiding are separate settings; neither call stands in for the other.
    app.set_cursor_locked(true);
    app.set_cursor_visible(false);
    EXPECT_TRUE(app.cursor_locked());
    EXPECT_FALSE(app.cursor_visible());
    EXPECT_EQ(&engine::app(), &engine::app());
}

}  // namespace
