// Screenshots are written whole or not at all: a place that takes no file, a missing
// folder and a file-size limit (as a full disk would) each fail with the reason, and
// leave neither half a picture nor a file beside it, and an older picture as it was.
#include "display/png_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A noisy picture, so that it does not compress to almost nothing.
std::vector<uint8_t> noise(int w, int h) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    uint32_t x = 12345;
    for (auto& b : px) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    return px;
}

class PngFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("hunt_png_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(PngFile, APictureIsWrittenWholeAndReplacesAnOlderOne) {
    const fs::path file = dir_ / "shot.png";
    std::ofstream(file) << "an older picture";
    std::string error;
    ASSERT_TRUE(display::write_png(file.string(), 64, 32, noise(64, 32), &error)) << error;
    const std::string bytes = read_all(file);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(bytes.size(), 64u * 32u);
    EXPECT_FALSE(fs::exists(dir_ / "shot.png.partial"));
}

TEST_F(PngFile, AFailedWriteSaysWhyAndLeavesNothingBehind) {
    const std::vector<uint8_t> px = noise(256, 256);
    struct Case {
        const char* what;
        std::string path;
        std::string reason;
    };
    const std::string proc_before = read_all("/proc/version");
    const Case cases[] = {
        {"a file of the system", "/proc/version", "cannot write /proc/version (open: "},
        {"a missing folder", (dir_ / "none" / "shot.png").string(), "(open: No such file or directory)"},
        {"a folder", dir_.string(), "cannot write " + dir_.string() + " (open: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(display::write_png(c.path, 256, 256, px, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(c.path + ".partial"));
    }
    EXPECT_EQ(read_all("/proc/version"), proc_before);
    EXPECT_FALSE(fs::exists(dir_ / "none"));

    // A file-size limit of 4 KB, as a full disk: the child reports the write's result.
    const fs::path file = dir_ / "shot.png";
    std::ofstream(file) << "an older picture";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of ending the process
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = display::write_png(file.string(), 256, 256, px, &error);
        _exit(ok ? 0 : error.find("(write: File too large)") != std::string::npos ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: the write was reported whole; 2: another reason was given";
    EXPECT_EQ(read_all(file), "an older picture");
    EXPECT_FALSE(fs::exists(dir_ / "shot.png.partial"));
}

}  // namespace
