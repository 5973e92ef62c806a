/*
 * Reads a file whole into memory, or replaces one atomically, and reports failure as a text ready
 * to show. Reading opens first and then checks the open descriptor, so the checks and the bytes
 * concern the same file. Writing follows symbolic links to the real target, fills a temporary file
 * beside it and renames that over the target, which keeps its old contents until then.
 */
#include "shell/text_file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "shell/random_hex.hpp"

namespace quorvel::shell {

namespace {

std::string os_error(int err) { return std::strerror(err); }

std::string failure(std::string_view what, const std::string& path, int err) {
    return std::string(what) + ": " + path + "（" + os_error(err) + "）";
}

std::string not_regular(const std::string& path) { return "不是普通文件: " + path; }

// Owns one descriptor and closes it on every way out of a scope, early error returns included; a
// negative value means none is held.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Lets the caller close the descriptor itself and see the result; the destructor then finds -1
    // and does not close it again.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// "/a/b.txt" gives "/a", "/b.txt" gives "/" and "b.txt" gives ".", so the result can be joined
// with a further "/" and a name.
std::string dir_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a write to `path` lands: the file itself, or the end of the chain of symbolic links
// that starts there (which need not exist yet).
std::expected<std::string, std::string> write_target(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return std::unexpected(failure("无法访问文件", path, errno));
            return current;  // a new file
        }
        if (!S_ISLNK(st.st_mode)) return current;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
        if (n < 0) return std::unexpected(failure("无法访问文件", path, errno));
        const std::string link(buf, static_cast<std::size_t>(n));
        // A relative link counts from the folder that holds it, not from the working directory:
        // /a/b pointing to ../c becomes /a/../c.
        current = link.starts_with('/') ? link : dir_of(current) + "/" + link;
    }
    // Reached after 40 links in a row, which is also how a cycle of links ends.
    return std::unexpected(failure("无法访问文件", path, ELOOP));
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take only part of the data; that part is cut off the front and the loop sends
        // the rest.
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::expected<std::string, std::string> read_text_file(const std::string& path, std::size_t max_bytes) {
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return std::unexpected(failure("无法打开文件", path, errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(failure("无法打开文件", path, errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular(path));
    const auto too_large = [&] {
        return "文件超过 " + std::to_string(max_bytes / (1024 * 1024)) + " MB，无法打开: " + path;
    };
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) return std::unexpected(too_large());
    std::string out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    // Filling `out` does not prove the end of the file; a read of 0 does. A 10-byte file gives 10
    // bytes, gets 64 KiB more room, reads 0 and is cut back to 10. Room stops at max_bytes + 1:
    // one byte too many is enough to refuse a growing file.
    while (true) {
        if (used == out.size()) {
            // The file grew since it was measured.
            if (out.size() > max_bytes) return std::unexpected(too_large());
            out.resize(std::min(max_bytes + 1, out.size() + 64 * 1024));
        }
        const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failure("无法读取文件", path, errno));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > max_bytes) return std::unexpected(too_large());
    out.resize(used);
    return out;
}

std::expected<void, std::string> write_text_file(const std::string& path, std::string_view contents) {
    auto target = write_target(path);
    if (!target) return std::unexpected(target.error());
    struct stat st {};
    const bool exists = ::stat(target->c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return std::unexpected(not_regular(path));

    const std::string folder = dir_of(*target);
    std::string temp;
    int raw = -1;
    // O_EXCL makes a taken name fail with EEXIST, and that failure alone earns another random
    // name, up to 8 tries.
    for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
        temp = folder + "/." + base_of(*target) + "." + random_hex(6) + ".tmp";
        // 0666 less the umask, as for any new file; an existing file's mode is put back below.
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (raw < 0 && errno != EEXIST) return std::unexpected(failure("无法写入文件", path, errno));
    }
    if (raw < 0) return std::unexpected(failure("无法写入文件", path, EEXIST));
    Fd fd(raw);
    // The error number comes in as an argument, so errno is read before unlink can change it.
    const auto fail = [&](int err) {
        ::unlink(temp.c_str());
        return std::unexpected(failure("无法写入文件", path, err));
    };
    if (exists) {
        if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return fail(errno);
        // Keeps the group (and owner, where allowed); a refusal leaves ours, as an editor would.
        (void)::fchown(fd.get(), st.st_uid, st.st_gid);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (!write_all(fd.get(), contents) || ::fsync(fd.get()) != 0) return fail(errno);
    if (::close(fd.release()) != 0) return fail(errno);
    if (::rename(temp.c_str(), target->c_str()) != 0) return fail(errno);
    return {};
}

}  // namespace quorvel::shell
