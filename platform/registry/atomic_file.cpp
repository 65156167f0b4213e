/*
 * Implements the lock and file helpers on POSIX calls. FileLock opens a descriptor on the lock
 * file and waits in flock until it holds the exclusive lock; closing the descriptor releases it.
 * The read helpers read until end of file and retry reads that a signal interrupted.
 * replaceFileAtomically writes a uniquely named temporary file and syncs it. It renames it over
 * the target only when every step has succeeded.
 */
#include "platform/registry/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace platform {

FileLock::FileLock(const std::string& lockPath) {
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file that exists but may not be written still serves: flock
    // needs only an open descriptor.
    if (fd_ < 0) fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    // Waits until the lock is granted. A signal interrupting the wait retries it; any other error
    // leaves the object unlocked, with fd_ set to -1.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool readRemaining(int fd, std::string& content) {
    content.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        content.append(buf, static_cast<size_t>(n));
    }
}

bool readWholeFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = readRemaining(fd, content);
    ::close(fd);
    return read;
}

bool replaceFileAtomically(const std::string& path, const std::string& content, bool failHalfway) {
    // Threads of one process share the pid, so a counter keeps their names apart.
    static std::atomic<unsigned> counter{0};
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // With failHalfway, content of 1000 bytes writes only 500 bytes, and the call then fails.
    size_t total = failHalfway ? content.size() / 2 : content.size();
    size_t done = 0;
    bool ok = true;
    while (done < total) {
        ssize_t n = ::write(fd, content.data() + done, total - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (failHalfway) ok = false;
    // The data is synced before the rename, so the name never points to a file whose bytes are
    // still only in cache when a crash happens.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    // On any failure the temporary file is removed. `path` is left as it was, because the rename
    // is the only step that touches it.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace platform
