// Runs the game binary as a player or a script would, with its output captured and its
// end told apart: an exit code, or a signal.
#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace test_game {

struct Ended {
    bool signalled = false;  // ended by a signal (a crash), not an exit
    int code = -1;           // the exit code, or the signal's number
    std::string output;      // standard output and standard error together
};

// Runs HUNT_BINARY with `args`; `env` entries (NAME=VALUE) are added to the environment.
inline Ended run_game(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv{const_cast<char*>(HUNT_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(HUNT_BINARY, argv.data());
        _exit(127);
    }
    close(out[1]);
    Ended ended;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        ended.output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ended.signalled = WIFSIGNALED(status);
    ended.code = ended.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    return ended;
}

}  // namespace test_game
