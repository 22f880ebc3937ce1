#include "display/png_file.h"

#include <stb_image_write.h>  // the implementation is in Debian's libstb, or tinygltf_impl.cpp in the browser

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace display {
namespace {

// Appends what the encoder hands over to a byte buffer.
void append(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// Writes every byte to `fd`; false with errno set at the first write that fails.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool write_file_whole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    auto fail = [&](const char* step) {
        if (error) *error = "cannot write " + path + " (" + step + ": " + std::strerror(errno) + ")";
        return false;
    };
    // A regular file (or a new one) is written beside its place and renamed over it once
    // every byte is on disk; a device or pipe is written in place, as it cannot be renamed.
    struct stat st {};
    const bool in_place = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    const std::string staging = in_place ? path : path + ".partial";
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    auto abandon = [&](const char* step) {
        const int err = errno;
        ::close(fd);
        if (!in_place) ::unlink(staging.c_str());
        errno = err;
        return fail(step);
    };
    if (!write_all(fd, bytes)) return abandon("write");
    // A full disk can show only here, when the written pages go out.
    if (!in_place && ::fsync(fd) != 0) return abandon("sync");
    if (::close(fd) != 0) {
        if (!in_place) ::unlink(staging.c_str());
        return fail("close");
    }
    if (!in_place && ::rename(staging.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(staging.c_str());
        errno = err;
        return fail("rename");
    }
    return true;
}

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        if (error) *error = "no pixels to write";
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<uint8_t> top_down(rgba.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&top_down[static_cast<std::size_t>(y) * row], &rgba[static_cast<std::size_t>(height - 1 - y) * row],
                    row);
    // Encoded in memory, so that the file's own writes are checked here: the library's
    // file writer reports only whether it could open the file.
    std::vector<uint8_t> png;
    if (!stbi_write_png_to_func(append, &png, width, height, 4, top_down.data(), static_cast<int>(row))) {
        if (error) *error = "cannot encode the picture for " + path;
        return false;
    }
    return write_file_whole(path, png, error);
}

}  // namespace display
