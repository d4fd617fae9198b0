/*
 * Wraps POSIX calls and std::filesystem so that failures come back as plain results, mostly with a
 * log line, instead of exceptions. Reads share one template that fills a string or a byte vector
 * up to a size limit. Whole-file writes go to a temporary file that is synced and then renamed
 * over the target, so a reader finds either the old contents or the new ones. Copying is built
 * from those two halves.
 */
#include "engine/io/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/log.hpp"

namespace jv {

namespace fs = std::filesystem;

namespace {

// Gives a folder that can be opened in each case: `a.txt` gives `.`, `/a.txt` gives `/`, `x/y.txt`
// gives `x`.
String parent_of(const String& path) {
    size_t slash = path.rfind('/');
    if (slash == String::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

String base_of(const String& path) {
    size_t slash = path.rfind('/');
    return slash == String::npos ? path : path.substr(slash + 1);
}

// write() may take fewer bytes than asked, so the loop advances by what was accepted and retries
// after a signal. On false, errno holds the reason for the caller's message.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A result of 0 sets no errno and could repeat forever, so it is turned into an I/O
            // error.
            errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Makes a rename durable. Best effort: some file systems refuse fsync on a folder.
void sync_dir(const String& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

template <class Buffer>
bool read_into(const String& path, Buffer& out, uint64_t max_bytes) {
    out.clear();
    // O_NONBLOCK: a FIFO planted at the path must not hang the open; regular files ignore it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is left to the caller without a log line, since asking for one is often
        // normal.
        if (errno != ENOENT && errno != ENOTDIR)
            log_error("Files: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st;
    // Checks the opened descriptor rather than the path, so the answer concerns the very file that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log_error("Files: %s is not a regular file", path.c_str());
        ::close(fd);
        return false;
    }
    if (uint64_t(st.st_size) > max_bytes) {
        log_error("Files: %s is too large (%lld bytes, limit %llu)", path.c_str(), (long long)st.st_size,
                  (unsigned long long)max_bytes);
        ::close(fd);
        return false;
    }
    out.resize(size_t(st.st_size));
    size_t got = 0;
    // The size may change under us: read until the end, within the limit.
    for (;;) {
        if (got == out.size()) {
            // The buffer is full and may not grow. One more byte is requested to tell a file of
            // exactly max_bytes, where read() returns 0, from one that is longer.
            if (out.size() >= max_bytes) {
                char probe;
                ssize_t n = ::read(fd, &probe, 1);
                if (n == 0) break;
                if (n < 0 && errno == EINTR) continue;
                log_error("Files: %s grew past the read limit", path.c_str());
                out.clear();
                ::close(fd);
                return false;
            }
            // Makes room to see the end of the file. A 10-byte file fills its 10 bytes, the buffer
            // grows to 4096, the next read returns 0 and the final resize cuts it back to 10.
            out.resize(std::min<uint64_t>(max_bytes, std::max<uint64_t>(4096, out.size() * 2)));
        }
        ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            log_error("Files: cannot read %s: %s", path.c_str(), std::strerror(errno));
            out.clear();
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(got);
    ::close(fd);
    return true;
}

}  // namespace

bool Files::write_atomic(const String& path, std::string_view bytes) {
    if (path.empty() || path.back() == '/') {
        log_error("Files: cannot write \"%s\": not a file path", path.c_str());
        return false;
    }
    String dir = parent_of(path);
    if (!make_dirs(dir)) {
        log_error("Files: cannot write %s: the folder %s cannot be created", path.c_str(), dir.c_str());
        return false;
    }
    static std::atomic<uint64_t> counter{0};
    // Placed beside the target because rename() cannot cross file systems. Process id and counter
    // keep simultaneous writers apart: the first write of `cfg/a.ini` by process 41 uses
    // `cfg/.a.ini.41.0.tmp`.
    String temp = dir + "/." + base_of(path) + "." + std::to_string(::getpid()) + "." +
                  std::to_string(counter.fetch_add(1)) + ".tmp";

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        log_error("Files: cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const char* step = "write";
    bool ok = write_all(fd, bytes.data(), bytes.size());
    if (ok) {
        step = "sync";
        // Has to come before the rename; otherwise a crash could leave the final name pointing at
        // data that never reached the disk.
        ok = ::fsync(fd) == 0;
    }
    // close() and unlink() may change errno, so the reason for the first failure is saved before
    // they run.
    int saved_errno = errno;
    if (::close(fd) != 0 && ok) {
        step = "close";
        ok = false;
        saved_errno = errno;
    }
    if (ok) {
        step = "rename";
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
        saved_errno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        log_error("Files: cannot write %s (%s failed: %s)", path.c_str(), step, std::strerror(saved_errno));
        return false;
    }
    sync_dir(dir);
    return true;
}

bool Files::append(const String& path, std::string_view bytes) {
    if (path.empty() || path.back() == '/') {
        log_error("Files: cannot append to \"%s\": not a file path", path.c_str());
        return false;
    }
    const String dir = parent_of(path);
    if (!make_dirs(dir)) {
        log_error("Files: cannot append to %s: the folder %s cannot be created", path.c_str(), dir.c_str());
        return false;
    }
    // O_APPEND puts each write at the current end of the file. Unlike write_atomic(), a failure
    // can leave part of the bytes behind, and nothing is synced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        log_error("Files: cannot append to %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = write_all(fd, bytes.data(), bytes.size());
    int saved_errno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved_errno = errno;
    }
    if (!ok) log_error("Files: cannot append to %s: %s", path.c_str(), std::strerror(saved_errno));
    return ok;
}

bool Files::write_atomic(const String& path, const std::vector<uint8_t>& bytes) {
    return write_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Files::read_bytes(const String& path, std::string& out, uint64_t max_bytes) {
    return read_into(path, out, max_bytes);
}

bool Files::read_bytes(const String& path, std::vector<uint8_t>& out, uint64_t max_bytes) {
    return read_into(path, out, max_bytes);
}

std::optional<String> Files::read_text(const String& path, uint64_t max_bytes) {
    String out;
    if (!read_into(path, out, max_bytes)) return std::nullopt;
    return out;
}

bool Files::exists(const String& path) {
    std::error_code ec;
    // The overload taking an error code does not throw for a failed lookup; such a path counts as
    // not existing.
    return !path.empty() && fs::exists(path, ec);
}

bool Files::is_file(const String& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool Files::is_dir(const String& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::vector<String> Files::list_dir(const String& dir, std::string_view suffix) {
    std::vector<String> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        String name = it->path().filename().string();
        // Keeps the subtraction below from wrapping around when the name is shorter than the
        // suffix.
        if (name.size() < suffix.size()) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        out.push_back(std::move(name));
    }
    if (ec) log_warning("Files: listing %s stopped early: %s", dir.c_str(), ec.message().c_str());
    // Directory order is unspecified, so sorting gives callers the same list each time.
    std::sort(out.begin(), out.end());
    return out;
}

bool Files::make_dirs(const String& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The final state decides, not create_directories: a folder that already exists succeeds, a
    // regular file in its place does not.
    return fs::is_directory(dir, ec);
}

bool Files::remove_file(const String& path) {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR)
        log_error("Files: cannot remove %s: %s", path.c_str(), std::strerror(errno));
    // Also the result when there was nothing to remove, in that case without a log line.
    return false;
}

bool Files::copy_file(const String& from, const String& to) {
    String bytes;
    if (!read_bytes(from, bytes)) {
        log_error("Files: cannot copy %s: it cannot be read", from.c_str());
        return false;
    }
    // The source is held in memory whole, and a failed copy leaves an existing target as it was.
    return write_atomic(to, bytes);
}

int64_t Files::modified_time(const String& path) {
    struct stat st;
    // 0 stands for a file that cannot be examined, so it compares as older than files dated after
    // 1970.
    if (::stat(path.c_str(), &st) != 0) return 0;
    return int64_t(st.st_mtime);
}

bool Files::rename(const String& from, const String& to) {
    // An existing file at `to` is replaced without a warning; callers that must not lose it check
    // first, as ConfigFile::keep_aside() does.
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    log_error("Files: cannot rename %s to %s: %s", from.c_str(), to.c_str(), std::strerror(errno));
    return false;
}

int64_t Files::file_size(const String& path) {
    struct stat st;
    // -1 marks a missing or non-regular file, which keeps it distinct from an empty one with size
    // 0.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

}  // namespace jv
