#include "engine/app/application.h"

#include "engine/log/log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace engine {
namespace {

// Why a URL may not be handed to the opener, or nullptr when it may.
const char* rejection(const std::string& url) {
    if (url.empty()) return "empty url";
    // The opener would read it as one of its own options.
    if (url.front() == '-') return "url starts with '-'";
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return "url holds control characters";
    }
    return nullptr;
}

// The schemes the game's links use (the store, the web); any other link (file:,
// javascript:, an app's own scheme) is refused, so settings cannot make the game open
// local files or run scripts. Compared without regard to case, as schemes are.
constexpr const char* kOpenedSchemes[] = {"https", "http", "market"};

// The opened scheme `url` starts with, or nullptr.
const char* scheme_of(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return nullptr;
    for (const char* scheme : kOpenedSchemes)
        if (colon == std::strlen(scheme) &&
            std::equal(url.begin(), url.begin() + static_cast<long>(colon), scheme,
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return scheme;
    return nullptr;
}

}  // namespace

Application::~Application() { poll(); }

bool Application::open_url(const std::string& url) {
    poll();
    if (const char* reason = rejection(url)) {
        // The URL itself is left out: it is the thing that is not fit to print.
        log::warn("open url: rejected, {}", reason);
        ++failed_links_;
        return false;
    }
    // Only a known scheme's name is logged: store links carry the package identifier, and
    // the log holds no identifier or key, nor any part of a link it cannot vouch for.
    const char* scheme = scheme_of(url);
    if (!scheme) {
        log::warn("open url: refused, only https, http and market links are opened");
        return false;
    }
    log::info("open url: a {} link", scheme);
    if (headless) {
        opened_urls_.push_back(url);
        return true;
    }
    if (open_with) {
        if (!open_with(url)) {
            log::error("open url: the front end could not open the link");
            ++failed_links_;
            return false;
        }
        opened_urls_.push_back(url);
        return true;
    }
    // The URL goes to the opener as argv[1] as it is, never through a shell, so ';', '$()',
    // quotes or spaces in it are only characters of the URL.
    std::string program = opener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        log::error("open url: cannot start '{}': {}", opener, std::strerror(err));
        ++failed_links_;
        return false;
    }
    children_.push_back(pid);
    opened_urls_.push_back(url);
    return true;
}

void Application::poll() {
    // Only our own openers are waited for: waitpid(-1) would steal other children's exits.
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [this](pid_t pid) {
                                       int status = 0;
                                       const pid_t r = waitpid(pid, &status, WNOHANG);
                                       // The opener found nothing to open the link with.
                                       if (r == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                                           log::warn("open url: the opener could not open the link");
                                           ++failed_links_;
                                       }
                                       // ECHILD: someone else reaped it; forget it too.
                                       return r == pid || (r < 0 && errno == ECHILD);
                                   }),
                    children_.end());
}

Application& app() {
    static Application instance;
    return instance;
}

}  // namespace engine
