// Small file helpers for stores that several programs change at once: an
// exclusive lock held on a lock file, and replacing a file's content by
// writing a temporary file that is flushed and renamed into place.
#pragma once

#include <string>

namespace platform {

// Holds an exclusive flock on `lockPath` (created when missing) for its
// lifetime. Each object opens its own descriptor, so it also excludes other
// threads of the same process.
class FileLock {
public:
    explicit FileLock(const std::string& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Reads a whole file. False when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& content);
// Reads an open file from its current offset to the end (the file stays open).
bool readRemaining(int fd, std::string& content);

// Writes `content` to "<path>.tmp-<pid>", flushes it to disk and renames it
// over `path`. On failure the old file is untouched and the temporary file
// removed. `failHalfway` makes the write stop after half the bytes (tests).
bool replaceFileAtomically(const std::string& path, const std::string& content, bool failHalfway = false);

}  // namespace platform
