// Application services the game asks of its host: quitting, opening links in the
// desktop browser, and the cursor state a window front end applies.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Application {
public:
    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    // Asks the front end to end its loop after this frame.
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }
    void clear_quit() { quit_requested_ = false; }

    // Opens the URL with the opener program, the URL passed as its single argument with
    // no shell in between. Rejects (with a warning) an empty URL, one starting with '-',
    // one holding control characters and one whose scheme is not https, http or market;
    // false when rejected or the opener cannot start. Only the scheme is logged.
    bool open_url(const std::string& url);
    // Reaps openers that have finished, without waiting for the others.
    void poll();
    // Openers started and not yet reaped.
    std::size_t running_openers() const { return children_.size(); }
    // Links that could not be opened: rejected, no opener to start, or the opener gave up
    // (exited with a failure); a front end tells the player when this grows.
    int failed_links() const { return failed_links_; }
    // Every URL opened (or, headless, logged), oldest first.
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }

    // The program that opens URLs, looked up on PATH.
    std::string opener = "xdg-open";
    // A front end that opens links itself (the browser's, in a new tab): called with a URL
    // that passed the checks, in place of the opener program; false when it could not.
    std::function<bool(const std::string&)> open_with;
    // When true, open_url only logs and records the URL; nothing is started.
    bool headless = false;

    // Whether the cursor is held in the window (for mouse look).
    void set_cursor_locked(bool locked) { cursor_locked_ = locked; }
    bool cursor_locked() const { return cursor_locked_; }
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
    bool cursor_visible() const { return cursor_visible_; }

private:
    bool quit_requested_ = false;
    bool cursor_locked_ = false;
    bool cursor_visible_ = true;
    int failed_links_ = 0;
    std::vector<std::string> opened_urls_;
    std::vector<pid_t> children_;
};

// The process-wide application services.
Application& app();

}  // namespace engine
