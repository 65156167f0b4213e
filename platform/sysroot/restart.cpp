// Work left for the next restart, and the restart that does it.
//
// The NT family records delayed moves in the REG_MULTI_SZ value
// PendingFileRenameOperations: pairs of "\??\<source>" and "" (delete) or
// "[!]\??\<target>" ('!' = replace an existing target). The 9x family reads
// the [Rename] section of wininit.ini in the Windows folder: "NUL=<path>"
// deletes, "<target>=<source>" moves; afterwards the file is renamed to
// wininit.bak. Then the RunOnce commands of the machine and of the user run,
// each value deleted before its command starts, as Windows does. Nothing is
// moved or deleted through a link that leads out of the root.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/registry/atomic_file.h"
#include "platform/registry/registry_file.h"
#include "platform/sysroot/sysroot.h"
#include "platform/sysroot/sysroot_internal.h"

extern char** environ;

namespace platform {

namespace {

const char* const kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char* const kPendingRenames = "PendingFileRenameOperations";
const char* const kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The strings of a multi-string value. Empty strings are real entries in the
// pending-rename list, so the list is cut by count, not at the first "".
std::vector<std::string> multiStrings(const RegValue& value) {
    std::vector<std::string> out;
    std::string data(value.data.begin(), value.data.end());
    if (!data.empty() && data.back() == '\0') data.pop_back();  // the list's own final zero
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\0', pos);
        if (end == std::string::npos) end = data.size();
        out.push_back(data.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

RegValue multiValue(const std::vector<std::string>& strings) {
    RegValue v;
    v.type = kRegMultiSz;
    for (const auto& s : strings) {
        v.data.insert(v.data.end(), s.begin(), s.end());
        v.data.push_back(0);
    }
    v.data.push_back(0);
    return v;
}

struct AppendPair {
    std::string from;
    std::string to;
};

bool appendPair(const RegValue* old, RegValue& value, void* context) {
    auto* pair = static_cast<AppendPair*>(context);
    std::vector<std::string> list;
    if (old) list = multiStrings(*old);
    if (list.size() % 2) list.push_back("");  // an odd list from elsewhere: keep pairs aligned
    list.push_back(pair->from);
    list.push_back(pair->to);
    value = multiValue(list);
    return true;
}

bool removeHostEntry(const std::string& host) {
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) ? ::rmdir(host.c_str()) == 0 : ::unlink(host.c_str()) == 0;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits the arguments of a command line by the usual rules: blanks separate,
// double quotes group, \" is a quote.
std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string arg;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
                arg += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == ' ' || c == '\t')) {
                break;
            } else {
                arg += c;
            }
        }
        args.push_back(arg);
    }
    return args;
}

}  // namespace

bool SystemRoot::moveFileOnRestart(const std::string& from, const std::string& to, bool replaceExisting) const {
    if (!isNT()) return false;
    AppendPair pair;
    std::string full;
    if (!fullPath(from, full)) return false;
    pair.from = "\\??\\" + full;
    if (!to.empty()) {
        if (!fullPath(to, full)) return false;
        pair.to = std::string(replaceExisting ? "!" : "") + "\\??\\" + full;
    }
    return openRegistry()->updateValue(RegRoot::LocalMachine, kSessionManager, kPendingRenames, true, appendPair,
                                       &pair) == RegStatus::Ok;
}

bool SystemRoot::addWininitRename(const std::string& key, const std::string& value) const {
    std::string windows;
    if (!toHost(windowsDir(), windows)) return false;
    FileLock lock(hostPath_ + "/wininit.lock");
    if (!lock.locked()) return false;
    std::string file;
    if (!toHostForChange(windowsDir() + "\\wininit.ini", file, false)) return false;
    std::string text;
    readWholeFile(file, text);  // a missing file starts empty
    std::string line = key + "=" + value + "\r\n";
    // Find [Rename] and the end of its last non-blank line.
    size_t pos = 0, insertAt = std::string::npos;
    bool inRename = false;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string l = text.substr(pos, next - pos);
        size_t b = l.find_first_not_of(" \t");
        std::string trimmed = b == std::string::npos ? "" : l.substr(b);
        while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n' || trimmed.back() == ' ')) {
            trimmed.pop_back();
        }
        if (!trimmed.empty() && trimmed[0] == '[') {
            if (inRename) break;
            inRename = upper(trimmed) == "[RENAME]";
            if (inRename) insertAt = next;
        } else if (inRename && !trimmed.empty()) {
            insertAt = next;
        }
        pos = next;
    }
    if (insertAt == std::string::npos) {
        if (!text.empty() && text.back() != '\n') text += "\r\n";
        text += "[Rename]\r\n" + line;
    } else {
        if (insertAt > 0 && text[insertAt - 1] != '\n') {
            text.insert(insertAt, "\r\n");
            insertAt += 2;
        }
        text.insert(insertAt, line);
    }
    return replaceFileAtomically(file, text);
}

int SystemRoot::runCommand(const std::string& commandLine) const {
    std::string line = commandLine;
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return -1;
    line = line.substr(b);
    std::string program, rest;
    std::string exe;
    // A program file of the root; "x.exe" also finds the host build "x".
    auto findProgram = [&](const std::string& win) {
        std::string h;
        struct stat st;
        if (!toHost(win, h)) return false;
        if (::stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            exe = h;
            return true;
        }
        if (h.size() > 4 && upper(h.substr(h.size() - 4)) == ".EXE") {
            h.resize(h.size() - 4);
            if (::stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                exe = h;
                return true;
            }
        }
        return false;
    };
    bool found = false;
    if (line[0] == '"') {
        size_t close = line.find('"', 1);
        program = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        rest = close == std::string::npos ? "" : line.substr(close + 1);
        found = findProgram(program);
    } else {
        // Unquoted: the shortest space-separated prefix naming a file, as the shell tries them.
        size_t pos = 0;
        for (;;) {
            size_t space = line.find(' ', pos);
            program = line.substr(0, space);
            rest = space == std::string::npos ? "" : line.substr(space);
            found = findProgram(program);
            if (found || space == std::string::npos) break;
            pos = space + 1;
        }
        if (!found) {
            size_t space = line.find(' ');
            program = line.substr(0, space);
            rest = space == std::string::npos ? "" : line.substr(space);
        }
    }
    // A bare name is looked for in the Windows and system folders too.
    if (!found && program.find_first_of("\\/:") == std::string::npos) {
        found = findProgram(windowsDir() + "\\" + program) || findProgram(systemDir() + "\\" + program);
    }
    if (!found || ::access(exe.c_str(), X_OK) != 0) return -1;

    std::vector<std::string> args = splitArguments(rest);
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string rootVar = "PIRKEL_SYSTEM_ROOT=" + hostPath_;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "PIRKEL_SYSTEM_ROOT=", 19) != 0) envp.push_back(*e);
    }
    envp.push_back(rootVar.data());
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SystemRoot::restart(std::vector<std::string>& log) const {
    bool ok = true;
    Registry reg(hostPath_);  // the restart runs with the system's rights

    // 1. Delayed moves and deletions of the NT family.
    RegValue pending;
    if (reg.queryValue(RegRoot::LocalMachine, kSessionManager, kPendingRenames, pending) == RegStatus::Ok) {
        std::vector<std::string> list = multiStrings(pending);
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            std::string from = list[i], to = list[i + 1];
            if (from.compare(0, 4, "\\??\\") == 0) from = from.substr(4);
            bool replace = !to.empty() && to[0] == '!';
            if (replace) to = to.substr(1);
            if (to.compare(0, 4, "\\??\\") == 0) to = to.substr(4);
            std::string hostFrom, hostTo;
            bool done = false;
            if (to.empty()) {
                done = toHostForChange(from, hostFrom, false) && removeHostEntry(hostFrom);
                log.push_back(std::string(done ? "deleted " : "could not delete ") + from);
            } else {
                struct stat st;
                bool targetExists = toHostForChange(to, hostTo, false) && ::lstat(hostTo.c_str(), &st) == 0;
                done = toHostForChange(from, hostFrom, false) && !hostTo.empty() && (replace || !targetExists) &&
                       ::rename(hostFrom.c_str(), hostTo.c_str()) == 0;
                log.push_back(std::string(done ? "moved " : "could not move ") + from + " to " + to);
            }
            ok = ok && done;
        }
        reg.deleteValue(RegRoot::LocalMachine, kSessionManager, kPendingRenames);
    }

    // 2. wininit.ini of the 9x family.
    std::string wininit;
    std::string text;
    if (toHost(windowsDir() + "\\wininit.ini", wininit) && readWholeFile(wininit, text)) {
        bool inRename = false;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string l = text.substr(pos, end - pos);
            pos = end + 1;
            while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
            size_t b = l.find_first_not_of(" \t");
            if (b == std::string::npos) continue;
            l = l.substr(b);
            if (l[0] == '[') {
                inRename = upper(l) == "[RENAME]";
                continue;
            }
            size_t eq = l.find('=');
            if (!inRename || eq == std::string::npos) continue;
            std::string key = l.substr(0, eq), value = l.substr(eq + 1);
            std::string hostKey, hostValue;
            bool done = false;
            if (upper(key) == "NUL") {
                done = toHostForChange(value, hostValue, false) && removeHostEntry(hostValue);
                log.push_back(std::string(done ? "deleted " : "could not delete ") + value);
            } else {
                done = toHostForChange(key, hostKey, false) && toHostForChange(value, hostValue, false) &&
                       ::rename(hostValue.c_str(), hostKey.c_str()) == 0;
                log.push_back(std::string(done ? "moved " : "could not move ") + value + " to " + key);
            }
            ok = ok && done;
        }
        std::string bak = wininit.substr(0, wininit.find_last_of('/')) + "/wininit.bak";
        ::rename(wininit.c_str(), bak.c_str());
    }

    // 3. RunOnce of the machine, then of the user.
    for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
        std::vector<std::pair<std::string, RegValue>> values;
        if (reg.enumValues(root, kRunOnce, values) != RegStatus::Ok) continue;
        for (const auto& v : values) {
            reg.deleteValue(root, kRunOnce, v.first);
            std::string command = regValueText(v.second);
            int code = runCommand(command);
            log.push_back("ran " + command + ": " + (code < 0 ? "could not start" : "exit " + std::to_string(code)));
            ok = ok && code == 0;
        }
    }
    return ok;
}

}  // namespace platform
