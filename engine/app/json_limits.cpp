#include "engine/app/json_limits.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

int json_depth(std::string_view text, int stop_after) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > stop_after) return deepest;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

std::optional<nlohmann::json> parse_json(std::string_view text, std::string& error) {
    if (json_too_deep(text)) {
        error = "arrays or objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = "not valid JSON at byte " + std::to_string(e.byte);
    } catch (const nlohmann::json::out_of_range&) {
        // The parser's other complaint: a number too large for a double, such as 1e999.
        error = "a number is out of range";
    }
    return std::nullopt;
}

std::string read_failure_text(ReadFailure failure, std::size_t max_bytes) {
    switch (failure) {
        case ReadFailure::None: return {};
        case ReadFailure::NotAFile: return "is not a regular file";
        case ReadFailure::TooLarge:
            return "is larger than " + (max_bytes % (1u << 20) == 0 ? std::to_string(max_bytes >> 20) + " MB"
                                                                    : std::to_string(max_bytes) + " bytes");
        case ReadFailure::CannotRead: break;
    }
    return "cannot be read";
}

bool read_limited(int fd, std::size_t max_bytes, std::string& out, ReadFailure& failure) {
    failure = ReadFailure::None;
    out.clear();
    // In pieces, up to one byte past the limit: a buffer of the limit's size would be
    // cleared (64 MB for a scene) at every read of a file of a few KB.
    constexpr std::size_t kPiece = 64u << 10;
    while (out.size() <= max_bytes) {
        const std::size_t had = out.size();
        out.resize(had + std::min(kPiece, max_bytes + 1 - had));
        const ssize_t n = ::read(fd, out.data() + had, out.size() - had);
        if (n < 0 && errno == EINTR) {
            out.resize(had);
            continue;
        }
        out.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0) {
            failure = ReadFailure::CannotRead;  // a folder, or a read error part way
            out.clear();
            return false;
        }
        if (n == 0) break;  // the end of the file
    }
    if (out.size() > max_bytes) {
        failure = ReadFailure::TooLarge;
        out.clear();
        return false;
    }
    return true;
}

bool read_limited(const std::filesystem::path& file, std::size_t max_bytes, std::string& out, ReadFailure& failure) {
    out.clear();
    // Opened without waiting (a FIFO's open would wait for a writer), then judged by what it is.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = ReadFailure::CannotRead;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure = S_ISDIR(st.st_mode) ? ReadFailure::CannotRead : ReadFailure::NotAFile;
        ::close(fd);
        return false;
    }
    const bool ok = read_limited(fd, max_bytes, out, failure);
    ::close(fd);
    return ok;
}

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& file, std::string& error) {
    std::string text;
    ReadFailure failure = ReadFailure::None;
    if (!read_limited(file, kMaxSceneFileBytes, text, failure)) {
        error = read_failure_text(failure, kMaxSceneFileBytes);
        return std::nullopt;
    }
    return parse_json(text, error);
}

}  // namespace engine
