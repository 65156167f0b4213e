/*
 * Removes what an install log recorded. Run checks that the log file exists and reads its
 * [Strings] section, so the confirmation question can use the log's own texts. It then asks for
 * confirmation unless unattended, and loads every section into log_ under its upper-cased name.
 * The removal steps follow in a fixed order: pre-run programs, shared files, shortcuts, INI
 * entries, fonts, registry, OLE servers, files, the log itself, folders, and finally post-run
 * programs. SharedFiles fills kept_, which the registry, OLE and file steps read, so it must come
 * first. needsRestart_ records whether any file waits for the next restart and selects the final
 * result code.
 */
#include "uninstaller/Uninstall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "installer_common/nvFields.h"
#include "installer_common/nvFileUtils.h"
#include "installer_common/nvIniFile.h"
#include "installer_common/nvRegIni.h"
#include "installer_common/nvSystem.h"
#include "installer_common/nvUtils.h"
#include "platform/msgbox/msgbox.h"
#include "platform/shell/shell.h"
#include "platform/sysroot/sysroot.h"
#include "platform/text/codepage.h"
#include "platform/text/line_breaks.h"

namespace {

const char kTitle[] = "Narv Uninstaller";

// Texts are numbered from 1 in this order, and the log's [Strings] section can replace any of them
// by number. For example, Text(6) is "Removing files...", while 15 and 16 are the caption and body
// of the shared-file question.
const char* const kOwnTexts[] = {
    "Uninstall application",
    "Installation log file was not specified!",
    "Installation log file %s not found!",
    "Are you sure you want to completely remove the selected application and all of its components?",
    "Application uninstall finished.",
    "Removing files...",
    "Removing registry values...",
    "Removing registry keys...",
    "Removing ini entries...",
    "Removing shortcuts...",
    "Removing directories...",
    "Unregister OLE servers...",
    "Unregister fonts...",
    "Checking shared files...",
    "Remove shared file?",
    "The system indicates that the following shared file is no longer used by any programs.  If any programs "
    "are still using this file and it is removed, those programs may not function.  Are you sure you want to "
    "remove the shared file?||||Leaving this file will not harm your system.  If you are not sure what to do, "
    "it is suggested that you choose to not remove this shared component.",
    "File name:",
    "Located in:",
    "Yes",
    "Yes to all",
    "No",
    "No to all",
};

// Returns the part before the last backslash, or an empty string when there is none: "C:\A\b.dll"
// gives "C:\A".
std::string folderPart(const std::string& path) {
    const size_t at = path.rfind('\\');
    return at == std::string::npos ? std::string() : path.substr(0, at);
}
// A dot inside a folder name does not count as an extension: "C:\x.y\App" becomes
// "C:\x.y\App.lnk".
std::string changeExt(const std::string& path, const std::string& ext) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('\\');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

// One uninstallation.
class Uninstaller {
public:
    explicit Uninstaller(const TUninstallOptions& options) : options_(options) {}
    TUninstallResult Run();

private:
    std::string Text(int N) const;
    void Add(const std::string& text) const;
    void Error(const std::string& text) const;
    const TStrings& Lines(const std::string& section) const;
    TStrings Items(const std::string& section) const;
    // Names are upper-cased on both sides, so a kept file matches whatever letter case the log
    // uses.
    bool Kept(const std::string& file) const { return kept_.count(AnsiUpperCase(file)) > 0; }
    int RunLogProgram(const std::string& line) const;
    platform::MsgAnswer AskShared(const std::string& file) const;

    void SharedFiles();
    void Shortcuts();
    void IniEntries();
    void Fonts();
    void Registry();
    void OleServers();
    void Files();
    void Folders();

    TUninstallOptions options_;
    std::map<std::string, TStrings> log_;  // upper-cased section -> lines
    std::set<std::string> kept_;           // upper-cased kept shared files
    bool needsRestart_ = false;            // a file waits for the next restart
};

// Looks for the log's [Strings] entry for N and falls back to OwnText when it is missing or empty.
// Each "||" then becomes a carriage return, so "a||b" yields "a\rb".
std::string Uninstaller::Text(int N) const {
    std::string text;
    auto it = log_.find("STRINGS");
    if (it != log_.end()) text = ValueOfName(it->second, IntToStr(N));
    if (text.empty()) text = OwnText(N);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '|') {
            out += '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Puts every key or folder before the one it lies in: reverse name order, as
// the system compares names.
void sortDeepestFirst(TStrings& names) {
    // Sorts in case-insensitive ascending order. A name sorts before every longer name it is a
    // prefix of, so after the reverse, "A\B\C" comes before "A\B".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    });
    std::reverse(names.begin(), names.end());
}

std::string hostText(const std::string& text) {
    // Turns line breaks into LF and converts the text from the system root's ANSI code page to
    // UTF-8 before it is shown.
    return platform::codePageToUtf8(platform::lfLineBreaks(text), platform::currentSystemRoot().ansiCodePage());
}

void Uninstaller::Add(const std::string& text) const {
    // Without a Progress callback the texts are simply dropped.
    if (options_.Progress) options_.Progress(hostText(text));
}

void Uninstaller::Error(const std::string& text) const {
    platform::showMessage(kTitle, hostText(text), platform::MsgIcon::Error);
}

const TStrings& Uninstaller::Lines(const std::string& section) const {
    // A missing section yields this static empty list, so the returned reference stays valid.
    static const TStrings none;
    auto it = log_.find(AnsiUpperCase(section));
    return it == log_.end() ? none : it->second;
}

TStrings Uninstaller::Items(const std::string& section) const {
    TStrings items;
    for (const std::string& line : Lines(section)) items.push_back(LogLineItem(line));
    return items;
}

// Returns 0 when no program is named or it is not found, -1 when it cannot be started, and
// otherwise its exit code. An opened file that is not a program counts as 0. Run treats any
// nonzero result from PreRunApp, -1 included, as a cancel.
int Uninstaller::RunLogProgram(const std::string& line) const {
    const TProgramLine program = ParseProgramLine(line);
    if (program.File.empty() || !PathExists(program.File)) return 0;
    if (!program.Message.empty()) Add(program.Message);
    platform::ShellOpenRequest request;
    request.file = HostPath(program.File);
    request.parameters = program.Parameters;
    request.directory = program.Directory.empty() ? std::string() : HostPath(program.Directory);
    request.wait = true;  // the log's programs are always waited for
    const platform::ShellOpenResult result = platform::shellOpen(request);
    if (!result.started) return -1;
    return result.isProgram ? result.exitCode : 0;
}

platform::MsgAnswer Uninstaller::AskShared(const std::string& file) const {
    platform::MessageBoxRequest request;
    request.caption = hostText(Text(15));
    // The body is Text 16, then the file name and its folder on lines labelled by Texts 17 and 18.
    request.text = hostText(Text(16) + "\r\r" + Text(17) + " " + ExtractFileName(file) + "\r" + Text(18) + " " +
                            folderPart(file));
    request.icon = platform::MsgIcon::Question;
    request.buttons = platform::MsgButtons::YesNoAll;
    request.defaultAnswer = platform::MsgAnswer::No;
    const platform::MsgAnswer answer = platform::showMessageBox(request);
    // Closing the question keeps the file.
    if (answer != platform::MsgAnswer::Yes && answer != platform::MsgAnswer::YesToAll &&
        answer != platform::MsgAnswer::NoToAll)
        return platform::MsgAnswer::No;
    return answer;
}

// Every shared file starts out kept. A usage count above 1 is only decremented (3 becomes 2), the
// file stays kept, and no question is asked. At 1 or below the user is asked; a "to all" answer is
// remembered and reused for every remaining file. Yes removes the count value and drops the file
// from kept_, so the later steps remove it.
void Uninstaller::SharedFiles() {
    const TStrings files = Items("SharedFiles");
    if (files.empty()) return;
    Add(Text(14));
    for (const std::string& f : files) kept_.insert(AnsiUpperCase(f));
    bool haveAll = false;
    platform::MsgAnswer last = platform::MsgAnswer::No;
    for (const std::string& f : files) {
        const std::string path = RegFileValuePath(kSharedDllsKey, f);
        // An absent count is read as 1, so an unregistered file is treated as having this program
        // as its last user.
        const int32_t count = RegReadInteger(path, 1);
        if (count > 1) {
            RegWriteInteger(path, count - 1);
            continue;
        }
        const platform::MsgAnswer answer = haveAll ? last : AskShared(f);
        if (answer == platform::MsgAnswer::YesToAll || answer == platform::MsgAnswer::NoToAll) {
            haveAll = true;
            last = answer;
        }
        if (answer == platform::MsgAnswer::Yes || answer == platform::MsgAnswer::YesToAll) {
            RegDeleteValue(path);
            kept_.erase(AnsiUpperCase(f));
        }
    }
}

void Uninstaller::Shortcuts() {
    const TStrings links = Items("Shortcuts");
    if (links.empty()) return;
    Add(Text(10));
    for (const std::string& link : links) {
        // Both the .lnk and the .pif forms go, whatever extension the log gives: "...\App" removes
        // App.lnk and App.pif.
        DeleteFileForce(changeExt(link, ".lnk"));
        DeleteFileForce(changeExt(link, ".pif"));
    }
}

void Uninstaller::IniEntries() {
    const TStrings keys = Items("AddIni");
    if (keys.empty()) return;
    Add(Text(9));
    // The user's files keep every line not deleted, byte for byte.
    IniSetPreserving(true);
    for (const std::string& key : keys) {
        // Each entry names the file, the section and the key, each of which may be quoted.
        const TStrings f = SplitFields(key);
        const std::string file = StripQuote(FieldAt(f, 0), '"');
        const std::string section = StripQuote(FieldAt(f, 1), '"');
        const std::string name = StripQuote(FieldAt(f, 2), '"');
        // An empty section or key would erase more than the installer added.
        if (file.empty() || section.empty() || name.empty() || !PathExists(file)) continue;
        try {
            IniClose(file);
            IniDeleteKey(file, section, name);
        } catch (const ENvError&) {
            // a file that cannot be read is left alone
        }
    }
    try {
        // A failure while closing the files is swallowed; preserving mode is switched off
        // afterwards so that later INI use is not affected.
        IniCloseAll();
    } catch (const ENvError&) {
        // a file that cannot be written keeps its keys
    }
    IniSetPreserving(false);
}

void Uninstaller::Fonts() {
    const TStrings fonts = Items("RegFonts");
    if (fonts.empty()) return;
    // The step's text is reported whenever the log lists fonts, even though nothing more is done
    // here.
    Add(Text(13));
    // The fonts' resources belong to the running system session; the system
    // root keeps none, so removing them is the registry step's work.
}

void Uninstaller::Registry() {
    const TStrings values = Items("AddReg");
    if (!values.empty()) {
        Add(Text(7));
        // The trailing backslash makes only values inside the fonts key match, not the key itself
        // or a sibling whose name merely begins the same way.
        const std::string fontsKey = std::string(kFontsKey) + "\\";
        const TStrings shared = Items("SharedFiles");
        for (const std::string& path : values) {
            // A kept shared font keeps its registration.
            if (path.size() > fontsKey.size() && SameText(path.substr(0, fontsKey.size()), fontsKey)) {
                const std::string name = SplitRegPath(path).ValueName;
                bool keep = false;
                // A kept "C:\WINDOWS\FONTS\X.TTF" protects the fonts value named X.TTF.
                for (const std::string& k : shared)
                    if (Kept(k) && SameText(ExtractFileName(k), name)) keep = true;
                if (keep) continue;
            }
            if (!path.empty() && path.back() == '\\') {
                RegDeleteValue(path);  // the key's default value, never the key
            } else if (RegValueExists(path)) {
                RegDeleteValue(path);
            } else if (!IsProtectedRegKey(path)) {
                RegDeleteKey(path);  // no such value: the path names a key
            }
        }
    }
    TStrings keys = Items("CreateKeys");
    if (keys.empty()) return;
    Add(Text(8));
    // Subkeys are deleted before their parents.
    sortDeepestFirst(keys);
    for (const std::string& logged : keys) {
        // Any trailing backslash is trimmed and exactly one is appended, which marks the path as a
        // key rather than a value.
        const std::string key = ExcludeTrailingBackslash(logged);
        if (!IsProtectedRegKey(key)) RegDeleteKey(key + "\\");  // keys only
    }
}

void Uninstaller::OleServers() {
    const TStrings servers = Items("RegServers");
    if (servers.empty()) return;
    Add(Text(12));
    for (const std::string& file : servers) {
        // Kept servers keep their registration; each of the others gets one registration call with
        // true.
        if (!Kept(file)) CallServerRegistration(file, true);
    }
}

// Deletes logged files folder by folder: each folder is resolved (a look-up
// per path element) and opened once, and its files are deleted relative to
// it. A name whose letter case differs on disk falls back to the full
// resolution of its path.
class FolderDeleter {
public:
    // Closes each folder that was opened; folders recorded as -1 are skipped.
    ~FolderDeleter() {
        for (auto& f : folders_)
            if (f.second >= 0) ::close(f.second);
    }
    // 1 deleted, 0 not there, -1 in use or not deletable.
    int Delete(const std::string& win) {
        const size_t slash = win.rfind('\\');
        if (slash != std::string::npos) {
            // The cache key is the upper-cased Windows folder, so each folder is resolved and
            // opened once whatever its letter case in the log.
            const std::string folder = AnsiUpperCase(win.substr(0, slash));
            auto it = folders_.find(folder);
            if (it == folders_.end()) {
                const std::string host = HostPathForChange(win.substr(0, slash), true);
                // A folder that cannot be resolved or opened is cached as -1 and not tried again.
                // O_CLOEXEC keeps the descriptor from being inherited by programs started later.
                const int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                it = folders_.emplace(folder, fd).first;
            }
            if (it->second >= 0) {
                const int result = HostDeleteUnusedFileAt(it->second, win.substr(slash + 1));
                // A result of 0 (the name was not found under that spelling) falls through to a
                // full resolution of the whole path.
                if (result != 0) return result;
            }
        }
        const std::string host = HostPathForChange(win, false);
        return host.empty() ? 0 : HostDeleteUnusedFile(host);
    }

private:
    std::map<std::string, int> folders_;  // upper-cased Windows folder -> open host folder (-1: none)
};

void Uninstaller::Files() {
    const TStrings files = Items("CopyFiles");
    if (files.empty()) return;
    Add(Text(6));
    // Two workers share the files by folder (each folder is one worker's, so
    // each opens it once); the files that must wait for the restart are
    // recorded afterwards, in log order.
    const unsigned workers = files.size() >= 512 ? 2 : 1;
    std::vector<std::vector<size_t>> busy(workers);
    auto work = [&](unsigned worker) {
        FolderDeleter deleter;
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string& file = files[i];
            const size_t slash = file.rfind('\\');
            // A file with no backslash gets the empty folder, so all such files go to the same
            // worker.
            const std::string folder = AnsiUpperCase(file.substr(0, slash == std::string::npos ? 0 : slash));
            // The folder's hash picks its worker, which keeps each folder with one FolderDeleter.
            // Kept shared files are skipped.
            if (std::hash<std::string>()(folder) % workers != worker || Kept(file)) continue;
            // A file a program holds cannot go now: it goes at the next restart.
            if (deleter.Delete(file) < 0) busy[worker].push_back(i);
        }
    };
    std::vector<std::thread> threads;
    // The extra threads take workers 1 and up, while the calling thread does worker 0 itself.
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
    for (std::thread& t : threads) t.join();
    std::vector<size_t> later;
    for (const auto& list : busy) later.insert(later.end(), list.begin(), list.end());
    // Sorting the indices restores log order across both workers before the files are handed to
    // DeleteOnRestart.
    std::sort(later.begin(), later.end());
    for (size_t i : later)
        if (DeleteOnRestart(files[i])) needsRestart_ = true;
}

void Uninstaller::Folders() {
    TStrings folders = Items("CreateDirs");
    if (folders.empty()) return;
    Add(Text(11));
    // Subfolders are removed before the folders that contain them.
    sortDeepestFirst(folders);
    for (const std::string& folder : folders) {
        const std::string host = HostPathForChange(folder, false);
        struct stat st;
        // Only an empty folder goes; a link is never followed.
        if (!host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ::rmdir(host.c_str());
    }
}

TUninstallResult Uninstaller::Run() {
    if (options_.LogFile.empty()) {
        Error(Text(2));
        return kUninstallFailed;
    }
    const std::string logFile = FullPathName(options_.LogFile);
    struct stat st;
    const std::string host = HostPath(logFile);
    // The log must be an existing regular file on the host.
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // The error names the log as it was given, not its full path.
        Error(ReplaceFirstS(Text(3), options_.LogFile));
        return kUninstallFailed;
    }
    // The texts before the confirmation come from the log's [Strings].
    {
        TStrings strings;
        IniReadSectionValues(logFile, "Strings", strings);
        // These strings are in place before the confirmation, so Text(4) can already come from the
        // log.
        log_["STRINGS"] = strings;
        IniClose(logFile);
    }
    if (!options_.Unattended) {
        platform::MessageBoxRequest request;
        request.caption = kTitle;
        request.text = hostText(Text(4));
        request.icon = platform::MsgIcon::Question;
        request.buttons = platform::MsgButtons::YesNo;
        request.defaultAnswer = platform::MsgAnswer::Yes;
        // Any answer other than Yes, including closing the box, cancels before anything is
        // removed.
        if (platform::showMessageBox(request) != platform::MsgAnswer::Yes) return kUninstallCancelled;
    }
    // The whole log, quotes kept for the program lines' field parser.
    IniSetKeepQuotes(true);
    TStrings sections;
    IniReadSections(logFile, sections);
    for (const std::string& name : sections) {
        TStrings lines;
        IniReadSectionValues(logFile, name, lines);
        TStrings& into = log_[AnsiUpperCase(name)];
        // [Strings] is cleared first, because its entries were already loaded above and would
        // otherwise appear twice.
        if (AnsiUpperCase(name) == "STRINGS") into.clear();
        into.insert(into.end(), lines.begin(), lines.end());
    }
    IniClose(logFile);
    IniSetKeepQuotes(false);

    Add(Text(1));
    for (const std::string& line : Lines("PreRunApp"))
        if (RunLogProgram(LineValue(line)) != 0) return kUninstallCancelled;

    SharedFiles();
    Shortcuts();
    IniEntries();
    Fonts();
    Registry();
    OleServers();
    Files();
    // The log is removed after the files but before Folders, so its folder can go too if it ends
    // up empty. If it cannot be deleted now and still exists, it waits for the restart.
    if (!DeleteFileForce(logFile) && PathExists(logFile) && DeleteOnRestart(logFile)) needsRestart_ = true;
    Folders();
    // The exit codes of post-run programs are ignored.
    for (const std::string& line : Lines("RunApp")) RunLogProgram(LineValue(line));

    // The closing message is shown in unattended mode as well.
    platform::showMessage(kTitle, hostText(Text(5)), platform::MsgIcon::Information);
    return needsRestart_ ? kUninstallNeedsRestart : kUninstalled;
}

}  // namespace

std::string OwnText(int N) {
    // N is 1-based; any value outside 1 to 22 gives an empty string.
    if (N < 1 || N > static_cast<int>(sizeof kOwnTexts / sizeof kOwnTexts[0])) return std::string();
    return kOwnTexts[N - 1];
}

TUninstallResult Uninstall(const TUninstallOptions& Options) {
    Uninstaller uninstaller(Options);
    try {
        return uninstaller.Run();
    } catch (const std::exception& error) {
        platform::showMessage(kTitle, error.what(), platform::MsgIcon::Error);
        return kUninstallFailed;
    }
}
