// Progress survives the game being killed at any moment: a child process writes the
// store as the game does (coins, unlocked levels, owned guns) and is killed with SIGKILL
// at random moments; every reopened value is the one of its last finished write, or of
// the write that was under way, never anything else.
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int kKeys = 4;
const char* const kKeyNames[kKeys] = {"totalCoins", "LastLevelUnLock", "Sniper1", "cash"};

// The value write number n (from 1) puts under its key: write n goes to key n % kKeys.
int value_of_write(long n) { return static_cast<int>(n * 7 + 3); }

// The child: from write `first` on, writes one key after another and reports each
// finished write's number down the pipe; runs until killed.
[[noreturn]] void writer(const std::filesystem::path& file, long first, int report) {
    engine::log::set_terminal(false);
    engine::PrefStore store(file);
    for (long n = first;; ++n) {
        store.set_int(kKeyNames[n % kKeys], value_of_write(n));
        if (write(report, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(3);
    }
}

}  // namespace

TEST(PrefStoreCrashSafety, EveryValueIsItsLastFinishedWriteOrTheOneUnderWayAfterKillsAtRandomMoments) {
    engine::log::set_terminal(false);
    const auto dir = std::filesystem::temp_directory_path() / ("hunt-kill-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "prefs.sqlite";
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> moment_us(0, 20000);

    long next = 1;  // the first write of the next round
    for (int round = 0; round < 200; ++round) {
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipe_ends[0]);
            writer(file, next, pipe_ends[1]);
        }
        close(pipe_ends[1]);
        // Every other round lets the writer finish a write first, so that a busy machine
        // still sees the store written between kills; the rest may kill it while it opens.
        long finished = next - 1, n = 0;
        if (round % 2 == 0 && read(pipe_ends[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) finished = n;
        usleep(static_cast<useconds_t>(moment_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;
        while (read(pipe_ends[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) finished = n;
        close(pipe_ends[0]);

        // Reopened: each key holds its last finished write, or the one under way at the kill.
        engine::PrefStore store(file);
        ASSERT_FALSE(store.in_memory()) << "round " << round;
        const long under_way = finished + 1;
        for (int k = 0; k < kKeys; ++k) {
            long last = finished;
            while (last >= 1 && last % kKeys != k) --last;
            const int got = store.get_int(kKeyNames[k], -1);
            const int before = last >= 1 ? value_of_write(last) : -1;
            const bool is_under_way = under_way % kKeys == k && got == value_of_write(under_way);
            EXPECT_TRUE(got == before || is_under_way)
                << "round " << round << ": " << kKeyNames[k] << " is " << got << ", expected " << before
                << (under_way % kKeys == k ? " or " + std::to_string(value_of_write(under_way)) : std::string());
        }
        // The next round goes on from what the store holds.
        next = store.get_int(kKeyNames[under_way % kKeys], -1) == value_of_write(under_way) ? under_way + 1 : under_way;
        if (HasFailure()) break;
    }
    EXPECT_GT(next, 100) << "the writer hardly wrote anything before the kills";
    std::filesystem::remove_all(dir);
}
