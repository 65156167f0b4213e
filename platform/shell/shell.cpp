/*
 * Finds a file the way a Windows shell "open" would and starts it. Programs are exec'd directly,
 * with parameters split by Windows command-line rules, and any other file is handed to xdg-open.
 * findShellFile looks at the given path, or else in the working folder and then the running
 * program's folder, matching names without regard to ASCII case. shellOpen then chooses the path
 * and arguments and calls startProgram, which forks and reports an exec failure's errno over a
 * close-on-exec pipe. A detached start forks twice into a new session, with stdin read from
 * /dev/null.
 */
#include "platform/shell/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::string lowerAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The suffix must already be lower case, since only s is lowered.
bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && lowerAscii(s.substr(s.size() - suffix.size())) == suffix;
}

// The result keeps its dot and is lowered. For example, "a/b.EXE" gives ".exe", while
// "dir.v2/file" gives "" because the dot comes before the last slash.
std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lowerAscii(path.substr(dot));
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExecutableFile(const std::string& path) { return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0; }

}  // namespace

bool hasProgramExtension(const std::string& path) {
    const std::string ext = extensionOf(path);
    return ext == ".exe" || ext == ".com" || ext == ".bat" || ext == ".cmd";
}

namespace {

// For example, "a" gives ".", "/a" gives "/", and "/x/y" gives "/x".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string absolutePath(const std::string& path) {
    // Leading "./" prefixes are removed, but ".." is not resolved; "./a" with working folder
    // "/work" gives "/work/a". If getcwd fails, the path is returned unchanged.
    if (!path.empty() && path[0] == '/') return path;
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
    std::string base = buffer;
    std::string rest = path;
    while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
    return base == "/" ? "/" + rest : base + "/" + rest;
}

// The entry of `folder` whose name equals `name` without regard to case; an
// exact match wins.
std::string matchInFolder(const std::string& folder, const std::string& name) {
    // The exact stat avoids scanning the folder, and it succeeds for folders too. When several
    // entries differ only in case, readdir order decides which one is found.
    const std::string exact = folder + "/" + name;
    struct stat st;
    if (::stat(exact.c_str(), &st) == 0) return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return "";
    std::string found;
    const std::string wanted = lowerAscii(name);
    while (dirent* entry = ::readdir(dir)) {
        if (lowerAscii(entry->d_name) == wanted) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Looks for `name` in one folder. A program name ending in ".exe" that finds
// no runnable file tries the host program without the extension.
std::string findIn(const std::string& folder, const std::string& name, bool& isProgram) {
    // A name with a program extension, or with no extension, counts only if it is executable. Any
    // other regular file is returned as a document. A program-like name that is not executable
    // falls through to the ".exe" fallback.
    const std::string match = matchInFolder(folder, name);
    if (!match.empty() && isRegularFile(match)) {
        const bool programName = hasProgramExtension(match) || extensionOf(match).empty();
        if (programName && isExecutableFile(match)) {
            isProgram = true;
            return match;
        }
        if (!programName) {
            isProgram = false;
            return match;
        }
    }
    if (endsWithNoCase(name, ".exe")) {
        // For example, "tool.exe" with no runnable match tries an executable named "tool" in the
        // same folder.
        const std::string host = matchInFolder(folder, name.substr(0, name.size() - 4));
        if (!host.empty() && isExecutableFile(host)) {
            isProgram = true;
            return host;
        }
    }
    return "";
}

// Reports a failed exec to the parent through a close-on-exec pipe: the
// parent reads nothing when the exec worked.
[[noreturn]] void execOrReport(const std::string& path, const std::vector<std::string>& args,
                               const std::string& folder, int reportFd) {
    // The chdir happens in the child, so the parent's working folder never changes. Exit code 127
    // follows the shell convention for "could not run".
    if (::chdir(folder.c_str()) != 0) {
        const int err = errno;
        (void)!::write(reportFd, &err, sizeof err);
        ::_exit(127);
    }
    std::vector<char*> argv;
    // The pointers point into args' strings, which outlive the execv call.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    const int err = errno;
    (void)!::write(reportFd, &err, sizeof err);
    ::_exit(127);
}

// Starts the program and returns 0, or the errno of the failure.
int startProgram(const std::string& path, const std::vector<std::string>& args, const std::string& folder,
                 bool wait, int& exitCode) {
    int report[2];
    // The close-on-exec write end closes itself when execv succeeds, so the parent's read sees end
    // of file instead of an errno.
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (child == 0) {
        ::close(report[0]);
        // The child must not inherit a parent's ignored or blocked signals.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // In waiting mode the child itself becomes the program, and the waitpid below waits for it
        // to end.
        if (wait) execOrReport(path, args, folder, report[1]);
        // Detached: a new session, and a grandchild that nobody has to reap.
        ::setsid();
        // The grandchild inherits the write end, so the parent's read still learns whether the
        // detached exec worked. The intermediate child exits at once.
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        if (grandchild > 0) ::_exit(0);
        // Only stdin is redirected; stdout and stderr stay inherited.
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            if (devnull != 0) ::close(devnull);
        }
        execOrReport(path, args, folder, report[1]);
    }
    ::close(report[1]);
    // The parent must close its own write end first, or the read would never see end of file.
    int err = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    // In detached mode this reaps the intermediate child, which exits at once, so no zombie is
    // left. In waiting mode it blocks until the program ends.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A full errno-sized read means the start failed; a zero errno is mapped to ENOEXEC so the
    // failure never looks like success.
    if (got == static_cast<ssize_t>(sizeof err)) return err != 0 ? err : ENOEXEC;
    // A program killed by a signal reports -1.
    if (wait) exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return 0;
}

}  // namespace

std::string runningProgramFolder() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so one byte is reserved for the '\0' written below.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    buffer[n] = '\0';
    return folderOf(buffer);
}

// Empty PATH entries, including one left by a trailing colon, mean the current folder;
// "/bin::/usr/bin" checks /bin, then ".", then /usr/bin. Here the name must match exactly.
std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return "";
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

std::string findShellFile(const std::string& file, bool& isProgram) {
    isProgram = false;
    if (file.empty()) return "";
    if (file.find('/') != std::string::npos) {
        const std::string absolute = absolutePath(file);
        const size_t slash = absolute.find_last_of('/');
        // A path such as "/x" has its only slash at 0, so the folder is "/".
        const std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
        return findIn(folder, absolute.substr(slash + 1), isProgram);
    }
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) != nullptr) {
        const std::string found = findIn(buffer, file, isProgram);
        if (!found.empty()) return found;
    }
    const std::string own = runningProgramFolder();
    if (!own.empty()) return findIn(own, file, isProgram);
    return "";
}

// Backslashes count only before a quote. 2n backslashes and a quote give n backslashes and toggle
// quoting, while 2n+1 give n backslashes and a literal quote. For example, a\\\"b gives a\"b, and
// a bare "" gives an empty argument, since inArgument is set.
std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    size_t i = 0;
    while (i < commandLine.size()) {
        const char c = commandLine[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) {
                args.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            size_t count = 0;
            while (i < commandLine.size() && commandLine[i] == '\\') {
                ++count;
                ++i;
            }
            if (i < commandLine.size() && commandLine[i] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++i;
                }
                // An even count leaves the quote to act below.
            } else {
                current.append(count, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Inside quotes, a doubled quote "" stands for one literal quote and keeps quoting on.
            if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument) args.push_back(current);
    return args;
}

ShellOpenResult shellOpen(const ShellOpenRequest& request) {
    ShellOpenResult result;
    bool isProgram = false;
    const std::string found = findShellFile(request.file, isProgram);
    if (found.empty()) {
        result.error = "file not found: " + request.file;
        return result;
    }
    result.resolvedPath = absolutePath(found);
    result.isProgram = isProgram;
    // Without a given directory, the program starts in the folder of the resolved file.
    const std::string folder = request.directory.empty() ? folderOf(result.resolvedPath) : request.directory;
    std::string path;
    std::vector<std::string> args;
    bool wait = request.wait;
    if (isProgram) {
        path = result.resolvedPath;
        args.push_back(path);
        for (const auto& a : splitCommandLine(request.parameters)) args.push_back(a);
    } else {
        path = findOnPath("xdg-open");
        if (path.empty()) {
            result.error = "no program opens documents here (xdg-open is missing)";
            return result;
        }
        args = {path, result.resolvedPath};
        // Documents are never waited for, because xdg-open may return before the document's
        // program ends.
        wait = false;
    }
    int exitCode = -1;
    const int err = startProgram(path, args, folder, wait, exitCode);
    if (err != 0) {
        result.error = "cannot start " + path + ": " + std::strerror(err);
        return result;
    }
    result.started = true;
    // exitCode is -1 whenever the start was not waited for.
    result.exitCode = wait ? exitCode : -1;
    return result;
}

// Only whether the start succeeded is reported; the path, error text and exit code are dropped.
bool shellOpen(const std::string& file, ShowCommand show) {
    ShellOpenRequest request;
    request.file = file;
    request.show = show;
    return shellOpen(request).started;
}

}  // namespace platform
