/*
 * Checks how Settings reads a base JSON file, lays an optional user file over it, and answers
 * lookups by dotted path such as "ads.banner.app_id". Each load starts from nothing, merges
 * objects key by key and returns false if either file could not be used, while whatever the other
 * file gave still counts. Getters return the stored value, or the caller's fallback when the key
 * is missing or of another type. The tests compare values and the captured log, which may name
 * paths and positions but not the secrets stored there.
 */
#include "engine/app/settings.h"

#include "engine/app/json_limits.h"
#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::Settings;

// Gives each test its own folder, named after the test and emptied before use, and an empty log
// capture, so that checks such as captured().empty() see only what this test caused.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_terminal(false);
        engine::log::clear_capture();
        dir_ = fs::temp_directory_path() /
               ("hunt_settings_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path file = dir_ / name;
        // Binary mode keeps each newline one byte, which the byte positions in the expected
        // messages rely on. The temporary stream closes at the end of the statement, so load reads
        // the full text.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // True when some captured line holds this text.
    static bool any_log_contains(const std::string& text) {
        for (const auto& line : engine::log::captured())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path dir_;
};

const char* const kBase = R"({
  "package_identifier": "com.studio.hunt",
  "store": {"rate_url_prefix": "market://details?id=", "privacy_url": ""},
  "ads": {"banner": {"app_id": "", "banner_id": "base-banner"}, "video": {"rewarded_placement": "rewardedVideo"}},
  "limits": {"max_ads": 3, "test_mode": true}
})";

TEST_F(SettingsFiles, TheUserFileOverridesKeysAndMergesNestedObjects) {
    const fs::path base = write("base.json", kBase);
    const fs::path user = write("user.json", R"({
      "ads": {"banner": {"app_id": "user-app"}, "second": {"app_key": "user-key"}},
      "store": "replaced by a string",
      "limits": {"max_ads": 5}
    })");
    Settings s;
    EXPECT_TRUE(s.load(base, user));

    EXPECT_EQ(s.get_string("ads.banner.app_id"), "user-app");        // overridden
    EXPECT_EQ(s.get_string("ads.banner.banner_id"), "base-banner");  // sibling kept
    EXPECT_EQ(s.get_string("ads.video.rewarded_placement"), "rewardedVideo");
    EXPECT_EQ(s.get_string("ads.second.app_key"), "user-key");  // added
    EXPECT_EQ(s.get_string("package_identifier"), "com.studio.hunt");
    EXPECT_EQ(s.get_int("limits.max_ads"), 5);
    EXPECT_TRUE(s.get_bool("limits.test_mode"));
    // An object replaced by a plain value is gone as a whole.
    EXPECT_EQ(s.get_string("store"), "replaced by a string");
    EXPECT_FALSE(s.has("store.rate_url_prefix"));
    EXPECT_TRUE(engine::log::captured().empty());
}

TEST_F(SettingsFiles, DottedPathsFindOnlyWhatIsThere) {
    Settings s;
    ASSERT_TRUE(s.load(write("base.json", kBase)));
    EXPECT_TRUE(s.has("ads"));
    EXPECT_TRUE(s.has("ads.banner.app_id"));  // present though empty
    // Empty parts of a path match nothing, and a path cannot go on past a string, as
    // "ads.banner.app_id.more" tries to.
    for (const char* path : {"", "ads.", ".ads", "ads..banner", "ads.banner.app_id.more", "nope", "ads.nope"})
        EXPECT_FALSE(s.has(path)) << '"' << path << '"';
    EXPECT_EQ(s.get_string("ads.nope", "fallback"), "fallback");
    EXPECT_EQ(s.get_int("limits.nope", -4), -4);
    // A missing key is normal (identifiers come from the user file), so it is not logged.
    EXPECT_TRUE(engine::log::captured().empty());
}

TEST_F(SettingsFiles, ABadOrMissingUserFileIsLoggedAndLeavesTheBaseSettings) {
    const fs::path base = write("base.json", kBase);
    struct Case {
        const char* name;
        const char* text;  // nullptr: the file does not exist
        const char* problem;
    };
    const Case cases[] = {
        {"missing", nullptr, "does not exist"},
        {"truncated", "{\n  \"ads\": {\"banner\": {\"app_id\": \"x\"}\n", "does not parse at line 3 (byte 39)"},
        {"array", "[1, 2]", "is not a JSON object"},
        {"number", "12", "is not a JSON object"},
        {"empty", "", "does not parse at line 1 (byte 1)"},
        {"number beyond a double", R"({"ads": {"banner": {"app_id": "x", "limit": 1e999}}})",
         "holds a number out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::clear_capture();
        const fs::path user = c.text ? write(std::string(c.name) + ".json", c.text) : dir_ / "missing.json";
        Settings s;
        EXPECT_FALSE(s.load(base, user));
        // The truncated file holds "x" for this key before it breaks off. Getting the base's value
        // shows that a broken file is dropped whole, not merged up to the error.
        EXPECT_EQ(s.get_string("ads.banner.app_id", "fallback"), "");
        EXPECT_EQ(s.get_string("package_identifier"), "com.studio.hunt");
        EXPECT_EQ(s.get_int("limits.max_ads"), 3);
        ASSERT_EQ(engine::log::captured().size(), 1u);
        EXPECT_EQ(engine::log::captured()[0].level, engine::log::Level::Error);
        EXPECT_EQ(engine::log::captured()[0].text, "settings: '" + user.string() + "' " + c.problem);
    }
}

// Arrays `depth` deep under one key: {"ads": [[[...]]]}, nesting depth + 1 in all.
std::string nested_settings(int depth) {
    return "{\"ads\": " + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}";
}

TEST_F(SettingsFiles, AUserFileNestingPastTheLimitOrTooLargeIsSkippedWithoutCrashingTheStart) {
    const fs::path base = write("base.json", kBase);
    struct Case {
        const char* name;
        std::string text;
        const char* problem;  // nullptr: the file loads
    };
    // The object around the arrays is a level too: 63 arrays make 64 levels and load, 64 make 65
    // and do not. The last text is 11 bytes over the size limit, since the x's alone fill it and
    // the JSON around them adds 9 bytes before and 2 after.
    const Case cases[] = {
        {"at the limit", nested_settings(engine::kMaxJsonDepth - 1), nullptr},
        {"one past the limit", nested_settings(engine::kMaxJsonDepth),
         "nests arrays or objects deeper than 64 levels; not read"},
        // 200 KB of arrays 100,000 deep: once a stack overflow in the merge on every start.
        {"100,000 deep", nested_settings(100000), "nests arrays or objects deeper than 64 levels; not read"},
        {"deep brackets inside a string count for nothing", "{\"ads\": \"" + std::string(100000, '[') + "\"}", nullptr},
        {"larger than 1 MB", "{\"ads\": \"" + std::string(engine::kMaxSettingsBytes, 'x') + "\"}",
         "is larger than 1048576 bytes; not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::clear_capture();
        const fs::path user = write("user.json", c.text);
        Settings s;
        EXPECT_EQ(s.load(base, user), c.problem == nullptr);
        EXPECT_EQ(s.get_string("package_identifier"), "com.studio.hunt");
        if (c.problem) {
            EXPECT_EQ(s.get_string("ads.banner.banner_id"), "base-banner");
            ASSERT_EQ(engine::log::captured().size(), 1u);
            EXPECT_EQ(engine::log::captured()[0].text, "settings: '" + user.string() + "' " + c.problem);
        } else {
            EXPECT_FALSE(s.has("ads.banner"));  // the user's value replaced the base's
        }
    }
}

TEST_F(SettingsFiles, ABadBaseFileLeavesAnEmptySetAndTheUserFileStillApplies) {
    const fs::path user = write("user.json", R"({"ads": {"banner": {"app_id": "user-app"}}})");
    Settings s;
    ASSERT_TRUE(s.load(write("first.json", kBase)));

    // This reuses the loaded object: values of the first load must go even though the new base
    // fails.
    EXPECT_FALSE(s.load(write("base.json", "{\"package_identifier\": }"), user));
    EXPECT_TRUE(any_log_contains("base.json' does not parse at line 1"));
    EXPECT_FALSE(s.has("package_identifier"));  // nothing left over from the earlier load
    EXPECT_EQ(s.get_string("ads.banner.app_id"), "user-app");

    EXPECT_FALSE(s.load(dir_ / "gone.json"));
    EXPECT_FALSE(s.has("ads"));
    EXPECT_EQ(s.get_string("package_identifier", "com.fallback"), "com.fallback");
}

TEST_F(SettingsFiles, AValueOfTheWrongTypeGivesTheFallbackAndAWarningNamingThePath) {
    Settings s;
    ASSERT_TRUE(s.load(write("base.json", R"({
      "ads": {"second": {"app_key": "SECRET-KEY-1234"}},
      "count": 7, "big": 3000000000, "ratio": 0.5, "flag": false, "name": "x"
    })")));
    struct Case {
        bool ok;
        const char* warning;
    };
    // The getters run while this array is built, so the warnings are already in the log when the
    // loop looks for them. The int fallbacks differ from what a conversion would give: 0.5 cut to
    // an int, or false read as one, would be 0 and not 9. 3000000000 is an integer but above
    // 2147483647, so it gets a message of its own.
    const Case cases[] = {
        {s.get_int("ads.second.app_key", -1) == -1, "settings: 'ads.second.app_key' is not an integer"},
        {s.get_bool("ads.second.app_key", true), "settings: 'ads.second.app_key' is not a boolean"},
        {s.get_string("ads.second", "fb") == "fb", "settings: 'ads.second' is not a string"},
        {s.get_string("count", "fb") == "fb", "settings: 'count' is not a string"},
        {s.get_int("ratio", 9) == 9, "settings: 'ratio' is not an integer"},
        {s.get_int("big", 9) == 9, "settings: 'big' is out of the int range"},
        {s.get_int("flag", 9) == 9, "settings: 'flag' is not an integer"},
        {!s.get_bool("name", false), "settings: 'name' is not a boolean"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.ok) << c.warning;
        EXPECT_TRUE(engine::log::was_logged(c.warning)) << c.warning;
    }
    EXPECT_EQ(s.get_int("count"), 7);
    // The fallback is true, so false can only come from the file.
    EXPECT_FALSE(s.get_bool("flag", true));
    // Keys are secrets: their values never reach the log.
    EXPECT_FALSE(any_log_contains("SECRET"));
}

TEST_F(SettingsFiles, AParseErrorInsideASecretDoesNotLogTheSecret) {
    // Each breaks off while the parser is still reading the key's text.
    const char* const broken[] = {
        R"({"ads": {"second": {"app_key": "SECRET-KEY-1234)",
        R"({"ads": {"second": {"app_key": "SECRET-KEY, "x": tru}}})",
        R"({"ads": {"second": {"app_key": SECRET-KEY}}})",
    };
    // In the second text the missing quote lets the string run on to the quote before x; the third
    // has no quotes around the key at all. A parser's own message may quote what it read last, so
    // only the position may be logged.
    for (const char* text : broken) {
        engine::log::clear_capture();
        Settings s;
        EXPECT_FALSE(s.load(write("base.json", text)));
        // Asked first, because the next check would also hold if nothing had been logged.
        EXPECT_TRUE(any_log_contains("base.json' does not parse at line 1")) << text;
        EXPECT_FALSE(any_log_contains("SECRET")) << text;
    }
}

TEST(Settings, TheShippedSettingsFileLoadsWithItsPlaceholders) {
    Settings s;
    ASSERT_TRUE(s.load(fs::path(HUNT_ASSETS) / "settings.json"));
    EXPECT_EQ(s.get_string("package_identifier"), "com.studio.hunt");
    EXPECT_EQ(s.get_string("store.rate_url_prefix"), "market://details?id=");
    EXPECT_EQ(s.get_string("ads.video.rewarded_placement"), "rewardedVideo");
    // MORE APPS has a page to go to out of the box.
    EXPECT_EQ(s.get_string("store.more_apps_url").rfind("https://", 0), 0u);
    for (const char* id :
         {"ads.banner.app_id", "ads.banner.banner_id", "ads.banner.interstitial_id", "ads.video.game_id",
          "ads.second.app_key", "ads.third.app_id", "ads.third.app_signature", "store.privacy_url"}) {
        EXPECT_TRUE(s.has(id)) << id;
        // The fallback differs from the expected text, so a missing key could not pass for a blank
        // one.
        EXPECT_EQ(s.get_string(id, "unset"), "") << id;
    }
}

}  // namespace
