// The installation runs in a fixed order: scripts, space check, the copy on
// a worker thread, the uninstaller, then OLE servers, registry, INI files,
// fonts, shortcuts, the uninstall sections and the programs to run. Each step
// runs only while the previous ones succeeded; what it changes is recorded in
// the install log as it is changed, so a failure part-way still leaves a log
// the uninstaller can undo.
//
// Threads: the copy thread touches no page and no box itself. Texts and
// counters go into the shared TCopyStatus, questions and error boxes go to
// the UI thread through RunOnUiThread, and log lines go through the INI
// cache under logLock.
#include "installer/Install.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "installer/Common.h"
#include "installer/Msg.h"
#include "installer/Pages.h"
#include "installer/Setup.h"
#include "installer/Unpack.h"
#include "installer/nvRegSvr.h"
#include "installer/nvShellLink.h"
#include "installer_common/nvFileUtils.h"
#include "installer_common/nvIniFile.h"
#include "installer_common/nvRegIni.h"
#include "installer_common/nvSystem.h"
#include "installer_common/nvUtils.h"
#include "platform/shell/shell.h"
#include "platform/sysroot/sysroot.h"

namespace {

// CopyFiles flags.
const int kFlagNoLog = 1;
const int kFlagAlwaysReplace = 2;
const int kFlagOleServer = 4;
const int kFlagFont = 8;
const int kFlagKeepNewer = 16;
const int kFlagSkipExisting = 32;
const int kFlagFromDisk = 64;
const int kFlagShared = 128;

const char kIniError[] = "Error on changing ini-file!";
const char kRegError[] = "Error on changing registry data!";

// One line of a CopyFiles group.
struct CopyEntry {
    std::string Key;   // "Data\" + Source, or the disk path (Source) with flag 64
    std::string Dest;  // TargetFolder + '\' + Destination
    int Flags = 0;     // CopyFiles flags
    bool Pattern = false;  // the key holds '*' or '?'
};

// A copy list: keys in first-seen order, a later line for the same key
// replacing the earlier one. Exact keys are found through an index; the
// first entry in list order wins among exact and pattern matches.
class CopyList {
public:
    void Add(const CopyEntry& entry) {
        const std::string upper = AnsiUpperCase(entry.Key);
        auto it = index_.find(upper);
        if (it != index_.end()) {
            entries_[it->second] = entry;
            return;
        }
        index_[upper] = entries_.size();
        if (entry.Pattern) patterns_.push_back(entries_.size());
        entries_.push_back(entry);
    }
    const CopyEntry* Find(const std::string& Name) const {
        size_t best = entries_.size();
        auto it = index_.find(AnsiUpperCase(Name));
        if (it != index_.end()) best = it->second;
        for (size_t p : patterns_) {
            if (p >= best) break;
            if (CopyKeyMatches(entries_[p].Key, Name)) {
                best = p;
                break;
            }
        }
        return best < entries_.size() ? &entries_[best] : nullptr;
    }
    const std::vector<CopyEntry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }

private:
    std::vector<CopyEntry> entries_;                 // in list order
    std::unordered_map<std::string, size_t> index_;  // upper-cased key -> entry
    std::vector<size_t> patterns_;                   // entries with wildcards, in order
};

// An ordered map of target -> line, a later line replacing an earlier one.
template <class T>
class ActionList {
public:
    void Set(const std::string& target, const T& item) {
        const std::string upper = AnsiUpperCase(target);
        auto it = index_.find(upper);
        if (it != index_.end()) {
            items_[it->second] = item;
        } else {
            index_[upper] = items_.size();
            items_.push_back(item);
        }
    }
    const std::vector<T>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }

private:
    std::vector<T> items_;
    std::map<std::string, size_t> index_;
};

struct RegEntry {
    std::string Path;  // full registry path
    std::string Data;  // "#number" or text
    int Flags = 0;
};
struct IniEntry {
    std::string File, Section, Key, Value;
    int Flags = 0;
};
struct ShortcutEntry {
    std::string LinkFile;  // Folder + '\' + Name + ".lnk"
    TStrings Fields;       // Target,Parameters,WorkingFolder,IconFile,IconIndex,HotKey,Flags
    int Flags = 0;
};
struct OleEntry {
    std::string File;
    bool Now = true;  // register now (false: at the next start of the system)
    bool Log = true;  // record in [RegServers]
};
// An Uninstall.X section: its log section name and its lines, unexpanded.
struct UninstallSection {
    std::string Name;
    TStrings Lines;
};

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

int64_t fileTime(const std::string& name) {
    const std::string host = HostPath(name);
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

// The installer's state during one installation.
class Installer : public TCopyJob {
public:
    bool Run();

    // TCopyJob
    void Start() override {
        std::lock_guard<std::mutex> hold(threadLock_);
        started_ = true;
        threadWake_.notify_all();
    }
    bool Finished() const override { return finished_; }
    void SetPaused(bool Paused) override {
        std::lock_guard<std::mutex> hold(threadLock_);
        paused_ = Paused;
        threadWake_.notify_all();
    }
    void Cancel() override {
        cancel_ = true;
        SetPaused(false);
    }
    TCopyStatus& Progress() override { return progress_; }

private:
    // Scripts.
    void ReadScripts();
    void ReadScript(const std::string& File, const std::string& Suffix);
    TStrings Section(const std::string& File, const std::string& Name, bool Expanded);
    void AddUninstallSections(const std::string& File, const std::string& Suffix);
    // Copy.
    bool CopyThread();
    bool ProcessFile(const std::string& Name, bool FromDisk);
    bool CopyOne(const std::string& Name, bool FromDisk, const std::string& Dest, bool& UsedTemp,
                 std::string& Written);
    bool WaitWhilePaused();
    bool ChunkDone(uint64_t Bytes);
    void ExpandDiskPattern(const std::string& Pattern, std::vector<std::string>& Files);
    void ForEachDiskFile(const std::function<bool(const std::string&)>& Fn);
    // Steps.
    bool CreateFolders(const std::string& Folder, bool Log);
    bool InstallUninstaller();
    void RegisterOleServers();
    bool ApplyRegistry();
    bool ApplyIni();
    void ApplyFonts();
    bool ApplyShortcuts();
    bool WriteUninstallSections();
    void RunApps();
    void Log(const std::string& Section, const std::string& Key, const std::string& Value = std::string());
    bool CreateRegKeys(const std::string& Path);

    TSetupState& setup_ = SetupState();
    CopyList archiveList_;                  // "Data\..." keys
    CopyList diskList_;                     // disk paths (flag 64)
    ActionList<RegEntry> addReg_;
    ActionList<std::string> delReg_;
    ActionList<IniEntry> addIni_;
    ActionList<ShortcutEntry> shortcuts_;
    ActionList<std::string> runApps_;       // RunApp command lines
    std::vector<UninstallSection> uninstallSections_;
    std::vector<OleEntry> oleServers_;
    std::vector<std::string> fonts_;
    std::mutex listLock_;                   // guards oleServers_ and fonts_ (filled by the copy thread)
    std::mutex logLock_;                    // the INI cache between the copy thread and the UI thread

    std::unique_ptr<TArchive> archive_;     // the archive while the copy thread walks it
    TCopyStatus progress_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::mutex threadLock_;
    std::condition_variable threadWake_;
    bool started_ = false;
    bool paused_ = false;
    TConflictAnswer lastAnswer_ = TConflictAnswer::Yes;
    bool threadResult_ = false;
    std::string extractFormat_, copyFormat_, skipFormat_, copyError_;  // texts fetched before the thread
};

// ---------------------------------------------------------------------------
// Scripts

TStrings Installer::Section(const std::string& File, const std::string& Name, bool Expanded) {
    TStrings lines;
    IniReadSectionValues(File, Name, lines);
    if (Expanded)
        for (std::string& line : lines) {
            const size_t eq = line.find('=');
            line = eq == std::string::npos ? ExpandText(line)
                                           : ExpandText(line.substr(0, eq)) + "=" + ExpandText(line.substr(eq + 1));
        }
    return lines;
}

void Installer::ReadScripts() {
    const TCommonState& c = CommonState();
    const TStrings names = SplitTrimmed(IniReadString(c.ConfigFile, "Config", "InsFiles", ""), ',');
    // Scripts keep their quotes for the field parser.
    IniSetKeepQuotes(true);
    for (const std::string& name : names) {
        if (name.empty()) continue;
        std::string base = name;
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos && base.find('\\', dot) == std::string::npos) base.resize(dot);
        std::vector<std::string> files = {base + ".ins"};
        for (const std::string& token : SystemTokens()) files.push_back(base + token);
        for (const std::string& file : files) {
            const std::string path = c.PresetupFolder + file;
            if (!FileExists(path)) continue;
            IniClose(path);
            ReadScript(path, "");
            ReadScript(path, "." + c.LangStr);
            IniClose(path);
        }
    }
    IniSetKeepQuotes(false);
}

void Installer::ReadScript(const std::string& File, const std::string& Suffix) {
    for (const std::string& group : Section(File, "CopyFiles" + Suffix, true)) {
        const std::string target = LineValue(group);
        for (const std::string& line : Section(File, LineName(group), true)) {
            const std::string source = LineName(line);
            const TStrings f = SplitFields(LineValue(line));
            CopyEntry e;
            e.Flags = StrToIntDef(FieldValue(f, 1), 0);
            std::string dest = FieldValue(f, 0);
            if (dest.empty()) dest = (e.Flags & kFlagFromDisk) ? ExtractFileName(source) : source;
            e.Dest = target + "\\" + dest;
            e.Key = (e.Flags & kFlagFromDisk) ? source : "Data\\" + source;
            e.Pattern = hasWildcard(e.Key);
            ((e.Flags & kFlagFromDisk) ? diskList_ : archiveList_).Add(e);
        }
    }
    for (const std::string& group : Section(File, "AddReg" + Suffix, true)) {
        const std::string key = LineValue(group);
        for (const std::string& line : Section(File, LineName(group), true)) {
            const TStrings f = SplitFields(LineValue(line));
            RegEntry e;
            const std::string name = LineName(line);
            e.Path = key + "\\" + (name == "\\" ? std::string() : name);
            e.Data = FieldValue(f, 0);
            e.Flags = StrToIntDef(FieldValue(f, 1), 0);
            addReg_.Set(e.Path, e);
        }
    }
    for (const std::string& group : Section(File, "DelReg" + Suffix, true)) {
        const std::string key = LineValue(group);
        for (const std::string& line : Section(File, LineName(group), true)) {
            const std::string path = key + "\\" + LineName(line);
            delReg_.Set(path, path);
        }
    }
    for (const std::string& group : Section(File, "Shortcuts" + Suffix, true)) {
        const std::string folder = LineValue(group);
        for (const std::string& line : Section(File, LineName(group), true)) {
            ShortcutEntry e;
            e.LinkFile = folder + "\\" + LineName(line) + ".lnk";
            e.Fields = SplitFields(LineValue(line));
            e.Flags = StrToIntDef(FieldValue(e.Fields, 6), 0);
            shortcuts_.Set(e.LinkFile, e);
        }
    }
    for (const std::string& group : Section(File, "AddIni" + Suffix, true)) {
        const TStrings target = SplitFields(LineValue(group));
        for (const std::string& line : Section(File, LineName(group), true)) {
            const TStrings f = SplitFields(LineValue(line));
            IniEntry e;
            e.File = StripQuote(FieldValue(target, 0), '"');
            e.Section = StripQuote(FieldValue(target, 1), '"');
            e.Key = LineName(line);
            e.Value = FieldValue(f, 0);
            e.Flags = StrToIntDef(FieldValue(f, 1), 0);
            // An empty key or section would erase a whole section of the user's file.
            if (e.File.empty() || e.Section.empty() || e.Key.empty()) continue;
            addIni_.Set(e.File + "," + e.Section + "," + e.Key, e);
        }
    }
    for (const std::string& line : Section(File, "RunApp" + Suffix, true)) runApps_.Set(LineName(line), LineValue(line));

    // Uninstall.X sections go to the log as they are; Expand is applied when
    // they are copied, so a "||" never splits a log line.
    AddUninstallSections(File, Suffix);
}

// Collects File's "Uninstall.X" sections for the log: with no Suffix the ones
// whose X has no dot, otherwise the ones whose X ends in Suffix (named without it).
void Installer::AddUninstallSections(const std::string& File, const std::string& Suffix) {
    TStrings sections;
    IniReadSections(File, sections);
    const std::string prefix = "Uninstall.";
    for (const std::string& name : sections) {
        if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) continue;
        std::string x = name.substr(prefix.size());
        if (Suffix.empty()) {
            if (x.find('.') != std::string::npos) continue;
        } else {
            if (x.size() <= Suffix.size() || !SameText(x.substr(x.size() - Suffix.size()), Suffix)) continue;
            x.resize(x.size() - Suffix.size());
        }
        UninstallSection s;
        s.Name = x;
        IniReadSectionValues(File, name, s.Lines);
        uninstallSections_.push_back(s);
    }
}

// ---------------------------------------------------------------------------
// Log

void Installer::Log(const std::string& Section, const std::string& Key, const std::string& Value) {
    if (setup_.LogFile.empty()) return;
    std::lock_guard<std::mutex> hold(logLock_);
    IniWriteString(setup_.LogFile, Section, Key, Value);
}

bool Installer::CreateFolders(const std::string& Folder, bool LogThem) {
    const std::string folder = ExcludeTrailingBackslash(Folder);
    if (folder.empty() || DirectoryExists(folder)) return DirectoryExists(folder);
    // Parents first, so that the log lists them before their children.
    std::vector<std::string> missing;
    std::string at = folder;
    while (!at.empty() && !DirectoryExists(at)) {
        missing.push_back(at);
        const size_t slash = at.rfind('\\');
        if (slash == std::string::npos || slash < 3) break;
        at.resize(slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!ForceDirectories(*it)) return false;
        if (LogThem) Log("CreateDirs", *it);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Copy

bool Installer::WaitWhilePaused() {
    std::unique_lock<std::mutex> hold(threadLock_);
    threadWake_.wait(hold, [&] { return !paused_; });
    return !cancel_;
}

bool Installer::ChunkDone(uint64_t Bytes) {
    progress_.FileDone += Bytes;
    progress_.AllDone += Bytes;
    return WaitWhilePaused();
}

void Installer::ExpandDiskPattern(const std::string& Pattern, std::vector<std::string>& Files) {
    const std::string folder = ExtractFilePath(Pattern);
    const std::string mask = ExtractFileName(Pattern);
    std::vector<std::string> subfolders;
    const std::string host = HostPath(folder.empty() ? "." : folder);
    DIR* dir = ::opendir(host.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir)) names.push_back(d->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::lstat((host + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) subfolders.push_back(name);
        else if (S_ISREG(st.st_mode) && WildcardMatch(mask, name.find('.') == std::string::npos ? name + "." : name))
            Files.push_back(folder + name);
    }
    for (const std::string& sub : subfolders) ExpandDiskPattern(folder + sub + "\\" + mask, Files);
}

void Installer::ForEachDiskFile(const std::function<bool(const std::string&)>& Fn) {
    for (const CopyEntry& e : diskList_.Entries()) {
        std::vector<std::string> files;
        if (e.Pattern) ExpandDiskPattern(e.Key, files);
        else if (FileExists(e.Key)) files.push_back(e.Key);
        for (const std::string& f : files)
            if (!Fn(f)) return;
    }
}

bool Installer::CopyThread() {
    progress_.AllDone = 0;
    lastAnswer_ = TConflictAnswer::Yes;
    bool ok = true;
    try {
        archive_ = std::make_unique<TArchive>(CommonState().ProgramFile);
        while (ok && !archive_->Eof) {
            if (!WaitWhilePaused() || !ProcessFile(archive_->Name, false)) ok = false;
        }
        archive_.reset();
        if (ok)
            ForEachDiskFile([&](const std::string& file) {
                if (!WaitWhilePaused() || !ProcessFile(file, true)) ok = false;
                return ok;
            });
    } catch (const std::exception& error) {
        const std::string text = error.what();
        RunOnUiThread([&] { ErrorBox(text); });
        ok = false;
    }
    archive_.reset();
    return ok && !cancel_;
}

bool Installer::CopyOne(const std::string& Name, bool FromDisk, const std::string& Dest, bool& UsedTemp,
                        std::string& Written) {
    const std::string folder = ExcludeTrailingBackslash(ExtractFilePath(Dest));
    UsedTemp = false;
    // A file in use cannot be replaced now: it is written under a temporary
    // name and moved into place at the next restart. Any other existing file
    // is replaced by renaming a complete new copy over it, so a failed or
    // cancelled copy leaves the old file and no partial one.
    const bool inUse = PathExists(Dest) && FileInUse(Dest);
    Written = MakeTempFileName(folder, "Narvi");
    if (Written.empty()) return false;
    bool ok;
    if (FromDisk) {
        ok = CopyFileWithProgress(Name, Written,
                                  [&](const std::string&, const std::string&, int64_t chunk, int64_t, int64_t) {
                                      return ChunkDone(static_cast<uint64_t>(chunk));
                                  },
                                  false);
    } else {
        ok = archive_->Extract(false, Written, [&](const std::string&, uint32_t bytes, bool) {
            return ChunkDone(bytes);
        });
        if (!ok) archive_.reset();  // the archive stays on the entry: nothing further is read
    }
    const std::string tempHost = HostPathForChange(Written, false);
    if (!ok || cancel_) {
        ::unlink(tempHost.c_str());
        return false;
    }
    // Windows runs a program by its name; the host needs the execute bits.
    if (platform::hasProgramExtension(Dest)) ::chmod(tempHost.c_str(), 0755);
    if (inUse) {
        UsedTemp = true;
        return true;
    }
    // The new file replaces whatever name Dest is (a link included), never
    // a file a link points at, and never outside the system root.
    const std::string destHost = HostPathForChange(Dest, false);
    if (destHost.empty()) {
        ::unlink(tempHost.c_str());
        return false;
    }
    struct stat st;
    if (::lstat(destHost.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) HostSetFileAttributes(destHost, 0x80);
    if (::rename(tempHost.c_str(), destHost.c_str()) != 0) {
        ::unlink(tempHost.c_str());
        return false;
    }
    Written = Dest;
    return true;
}

bool Installer::ProcessFile(const std::string& Name, bool FromDisk) {
    const std::string fullName = FromDisk ? FullPathName(Name) : Name;
    uint64_t total = 0;
    if (FromDisk) {
        const int64_t size = FileSize(fullName);
        total = size > 0 ? static_cast<uint64_t>(size) : 0;
    } else {
        total = archive_->Size;
    }
    progress_.FileTotal = total;
    progress_.FileDone = 0;

    const CopyEntry* entry = (FromDisk ? diskList_ : archiveList_).Find(FromDisk ? Name : fullName);
    std::string dest;
    int flags = 0;
    bool skip = entry == nullptr;
    if (entry != nullptr && !FromDisk && !IsSafeEntryName(Name)) {
        // A name that would leave its folder is never extracted.
        progress_.SetAction(ReplaceFirstS(extractFormat_, ExtractFileName(Name)));
        const std::string text = ReplaceFirstS(copyError_, Name);
        RunOnUiThread([&] { ErrorBoxCaption("Error", text); });
        return false;
    }
    if (entry != nullptr) {
        flags = entry->Flags;
        if (entry->Pattern) {
            const std::string keyFolder = ExtractFilePath(entry->Key);
            dest = ExtractFilePath(entry->Dest) + (FromDisk ? Name : fullName).substr(keyFolder.size());
        } else {
            dest = entry->Dest;
        }
        dest = FullPathName(dest);
        if ((flags & kFlagSkipExisting) && PathExists(dest)) {
            skip = true;
        } else if (FromDisk && SameText(FullPathName(Name), dest)) {
            skip = true;  // a source that is its own destination
        } else if (!(flags & kFlagAlwaysReplace)) {
            int64_t sourceTime = 0;
            std::string version;
            if (FromDisk) {
                sourceTime = fileTime(Name);
                uint32_t ms, ls;
                if (FileVersion(Name, ms, ls)) {
                    version = IntToStr(ms >> 16) + "." + IntToStr(ms & 0xFFFF) + "." + IntToStr(ls >> 16) + "." +
                              IntToStr(ls & 0xFFFF);
                }
            } else {
                // The entry's stamp on the clock ExtractTo sets it with.
                if (!DosDateTimeToUnix(archive_->DateTime, sourceTime)) sourceTime = 0;
                std::lock_guard<std::mutex> hold(logLock_);
                version = IniReadString(CommonState().ConfigFile, "VersionInfo", fullName.substr(5), "");
            }
            if (ExistingIsNewer(version, dest, sourceTime)) {
                skip = true;
                if (!(flags & kFlagKeepNewer)) {
                    TConflictAnswer answer = lastAnswer_;
                    if (answer != TConflictAnswer::YesToAll && answer != TConflictAnswer::NoToAll) {
                        const std::string file = ExtractFileName(dest);
                        const std::string folder = ExcludeTrailingBackslash(ExtractFilePath(dest));
                        RunOnUiThread([&] { answer = setup_.Pages->AskVersionConflict(file, folder); });
                        lastAnswer_ = answer;
                    }
                    skip = answer == TConflictAnswer::Yes || answer == TConflictAnswer::YesToAll;
                }
            } else if (SameVersion(version, dest, sourceTime)) {
                skip = FileSize(dest) == static_cast<int64_t>(total);
            }
        }
    }

    const std::string shown = skip && entry == nullptr ? ExtractFileName(Name) : ExtractFileName(dest);
    const std::string action = ReplaceFirstS(skip ? skipFormat_ : FromDisk ? copyFormat_ : extractFormat_, shown);
    progress_.SetAction(action);
    RunLogLine(action);

    if (skip) {
        if (!FromDisk) archive_->Extract(true, std::string(), nullptr);
        progress_.FileDone = total;
        progress_.AllDone += total;
        if (!WaitWhilePaused()) return false;  // a skip under a cancel fails at once
    } else {
        if (!(flags & kFlagNoLog)) CreateFolders(ExtractFilePath(dest), true);
        else ForceDirectories(ExtractFilePath(dest));
        bool usedTemp = false;
        std::string written;
        const bool ok = CopyOne(Name, FromDisk, dest, usedTemp, written);
        if (!ok) {
            if (cancel_) return false;
            const std::string text = ReplaceFirstS(copyError_, dest);
            RunOnUiThread([&] { ErrorBoxCaption("Error", text); });
            return false;
        }
        if (usedTemp) {
            ReplaceOnRestart(written, dest);
            setup_.NeedReboot = true;
        }
        if (!(flags & kFlagNoLog)) Log("CopyFiles", dest);
        std::lock_guard<std::mutex> hold(listLock_);
        if (flags & kFlagOleServer) oleServers_.push_back({dest, !usedTemp, !(flags & kFlagNoLog)});
        if (flags & kFlagFont) fonts_.push_back(dest);
    }
    if (flags & kFlagShared) {
        const std::string path = RegFileValuePath(kSharedDllsKey, dest);
        RegWriteInteger(path, RegReadInteger(path, 0) + 1);
        Log("SharedFiles", dest);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Steps after the copy

bool Installer::InstallUninstaller() {
    const TCommonState& c = CommonState();
    const std::string source = c.PresetupFolder + "UnNarvi.exe";
    if (!FileExists(source)) return true;
    const std::string windows = platform::currentSystemRoot().windowsDir();
    std::string target = windows + "\\UnNarvi.exe";
    if (SourceIsNewer(source, target)) {
        const std::string temp = MakeTempFileName(windows, "UnNarvi");
        bool ok = !temp.empty() && CopyFileWithProgress(source, temp, nullptr, false);
        if (ok) {
            const std::string tempHost = HostPathForChange(temp, false);
            const std::string targetHost = HostPathForChange(target, false);
            ::chmod(tempHost.c_str(), 0755);
            if (!targetHost.empty() && !FileInUse(target) && ::rename(tempHost.c_str(), targetHost.c_str()) == 0) {
                // in place
            } else {
                target = temp;  // the old one is in use: this copy serves this installation
            }
        } else {
            if (!temp.empty()) ::unlink(HostPathForChange(temp, false).c_str());
            ErrorBox(ReplaceFirstS(GetMessage(11), target));
            return false;
        }
    }
    // Texts for the uninstaller: the language file's Uninstall.* sections,
    // read with their quotes.
    IniClose(c.LangFile);
    IniSetKeepQuotes(true);
    for (const std::string& suffix : {std::string(), "." + c.LangStr}) AddUninstallSections(c.LangFile, suffix);
    IniClose(c.LangFile);
    IniSetKeepQuotes(false);

    // The registration needs a program name that is one registry key, and a log.
    const std::string& name = c.ProgramName;
    if (name.empty() || name.find('\\') != std::string::npos || setup_.LogFile.empty()) return true;
    const std::string key = std::string(kUninstallKey) + "\\" + name;
    if (!RegWriteString(key + "\\DisplayName", name) ||
        !RegWriteString(key + "\\UninstallString", target + " \"" + setup_.LogFile + "\"")) {
        ErrorBox(kRegError);
        return false;
    }
    Log("CreateKeys", key);
    return true;
}

void Installer::RegisterOleServers() {
    const std::string system = platform::currentSystemRoot().systemDir();
    for (const OleEntry& e : oleServers_) {
        if (e.Now) {
            if (!CallServerRegistration(e.File, false))
                ErrorBox("Cannot register OLE server!\r\rAfter install try to register it manually:\r"
                         "regsvr32.exe \"" + e.File + "\"");
        } else {
            // The program the command names must be there at the next start.
            InstallRegSvr32();
            RegWriteString(RegFileValuePath(kRunOnceKey, e.File), system + "\\regsvr32.exe /s \"" + e.File + "\"");
        }
        if (e.Log) Log("RegServers", e.File);
    }
}

bool Installer::CreateRegKeys(const std::string& Path) {
    const TRegPath split = SplitRegPath(Path);
    if (!split.Supported) return false;
    const std::string root = Path.substr(0, Path.find('\\'));
    std::string key;
    for (const std::string& part : SplitTrimmed(split.Key, '\\')) {
        if (part.empty()) continue;
        key += (key.empty() ? "" : "\\") + part;
        const std::string full = root + "\\" + key;
        if (RegKeyExists(full)) continue;
        std::unique_ptr<platform::Registry> registry = platform::currentSystemRoot().openRegistry();
        if (!registry || registry->createKey(split.Root, key) != platform::RegStatus::Ok) return false;
        Log("CreateKeys", full);
    }
    return true;
}

bool Installer::ApplyRegistry() {
    for (const RegEntry& e : addReg_.Items()) {
        const bool existed = RegValueExists(e.Path);
        if (existed && (e.Flags & kFlagSkipExisting)) continue;
        bool ok = (e.Flags & kFlagNoLog) || CreateRegKeys(e.Path);
        if (ok) {
            if (!e.Data.empty() && e.Data[0] == '#') ok = RegWriteInteger(e.Path, StrToIntDef(e.Data.substr(1), 0));
            else ok = RegWriteString(e.Path, e.Data);
        }
        if (!ok) {
            ErrorBox(kRegError);
            return false;
        }
        if (!existed && !(e.Flags & kFlagNoLog)) Log("AddReg", e.Path, e.Data);
    }
    for (const std::string& path : delReg_.Items()) RegDelete(path);
    return true;
}

// A log field: in double quotes when it holds a comma.
std::string logField(const std::string& s) { return s.find(',') == std::string::npos ? s : "\"" + s + "\""; }

bool Installer::ApplyIni() {
    // The user's files keep every line the installer does not write, byte
    // for byte.
    IniSetPreserving(true);
    struct PreservingOff {
        ~PreservingOff() { IniSetPreserving(false); }
    } preservingOff;
    try {
        const std::string absent = "\x01" + IntToStr(static_cast<int64_t>(::time(nullptr)));
        for (const IniEntry& e : addIni_.Items()) IniClose(e.File);  // reopened preserving
        for (const IniEntry& e : addIni_.Items()) {
            const bool existed = IniReadString(e.File, e.Section, e.Key, absent) != absent;
            const bool fileWasThere = FileExists(e.File);
            if (!(existed && (e.Flags & kFlagSkipExisting))) IniWriteString(e.File, e.Section, e.Key, e.Value);
            if (!existed && !(e.Flags & kFlagNoLog)) {
                if (!fileWasThere) Log("CopyFiles", FullPathName(e.File));
                Log("AddIni", logField(e.File) + "," + logField(e.Section) + "," + logField(e.Key), e.Value);
            }
        }
        if (!IniFlushAll()) {
            ErrorBox(kIniError);
            return false;
        }
    } catch (const ENvError&) {
        ErrorBox(kIniError);
        return false;
    }
    return true;
}

void Installer::ApplyFonts() {
    const platform::SystemRoot& root = platform::currentSystemRoot();
    for (const std::string& font : fonts_) {
        if (!SameText(ExcludeTrailingBackslash(ExtractFilePath(font)), root.fontsDir()) || !root.isNT()) {
            const std::string path = std::string(kFontsKey) + "\\" + RegQuoteValueName(ExtractFileName(font));
            RegWriteString(path, font);
            Log("AddReg", path);
        }
        Log("RegFonts", font);
    }
}

bool Installer::ApplyShortcuts() {
    for (const ShortcutEntry& e : shortcuts_.Items()) {
        const std::string file = FullPathName(e.LinkFile);
        if ((e.Flags & kFlagSkipExisting) && FileExists(file)) continue;
        TShellLink link;
        link.Target = StripQuote(FieldValue(e.Fields, 0), '"');
        link.Arguments = FieldValue(e.Fields, 1);
        link.WorkingDir = StripQuote(FieldValue(e.Fields, 2), '"');
        link.IconFile = FieldValue(e.Fields, 3);
        link.IconIndex = StrToIntDef(FieldValue(e.Fields, 4), 0);
        link.HotKey = static_cast<uint16_t>(StrToIntDef(FieldValue(e.Fields, 5), 0));
        if (!CreateFolders(ExtractFilePath(file), !(e.Flags & kFlagNoLog)) || !SaveShellLink(link, file)) {
            ErrorBox("Error on creating shortcut!");
            return false;
        }
        if (!(e.Flags & kFlagNoLog)) Log("Shortcuts", file);
    }
    return true;
}

bool Installer::WriteUninstallSections() {
    for (const UninstallSection& s : uninstallSections_)
        for (const std::string& line : s.Lines) {
            const std::string key = Expand(LineName(line));
            if (key.empty()) continue;  // an empty key would erase the whole log section
            Log(s.Name, key, Expand(LineValue(line)));
        }
    return true;
}

void Installer::RunApps() {
    for (const std::string& line : runApps_.Items()) RunProgram(line, ParseProgramLine(line).Wait);
}

bool Installer::Run() {
    TCommonState& c = CommonState();
    cancel_ = false;
    setup_.CancelledCopying = false;
    // The install path: expanded, absolute (relative to SourcePath), without a
    // final '\'. Settled before the log file and the scripts are expanded, so
    // that everything they write names the folder the files go to.
    std::string path = ExpandText(ExcludeTrailingBackslash(c.InstallPath));
    if (!(path.size() >= 2 && path[1] == ':') && !(path.size() >= 1 && path[0] == '\\'))
        path = IncludeTrailingBackslash(GetVariable("SourcePath")) + path;
    c.InstallPath = ExcludeTrailingBackslash(FullPathName(path));
    SetPathVariable("InstallPath", c.InstallPath);
    setup_.LogFile = ExpandText(IniReadString(c.ConfigFile, "Config", "LogFile", ""));
    if (!setup_.LogFile.empty()) setup_.LogFile = FullPathName(setup_.LogFile);

    ShowMessageWindow(GetMessage(2));
    ReadScripts();
    HideMessageWindow();

    ShowMessageWindow(GetMessage(3));
    uint64_t grandTotal = 0, needed = 0;
    {
        TArchive archive(c.ProgramFile);
        while (!archive.Eof) {
            grandTotal += archive.Size;
            if (archiveList_.Find(archive.Name) != nullptr) needed += archive.Size;
            archive.Extract(true, std::string(), nullptr);
        }
    }
    ForEachDiskFile([&](const std::string& file) {
        const int64_t size = FileSize(file);
        if (size > 0) {
            grandTotal += static_cast<uint64_t>(size);
            needed += static_cast<uint64_t>(size);
        }
        return true;
    });
    HideMessageWindow();

    if (!CreateFolders(c.InstallPath, true)) {
        ErrorBox(ReplaceFirstS(GetMessage(11), c.InstallPath));
        return false;
    }
    if (DiskFreeKB(c.InstallPath) < static_cast<int64_t>((needed + 512) / 1024)) {
        ErrorBox(GetMessage(4));
        return false;
    }

    // Copy.
    progress_.AllTotal = grandTotal;
    extractFormat_ = GetLangString("DLG_PROGRESS", 200);
    skipFormat_ = GetLangString("DLG_PROGRESS", 201);
    copyFormat_ = GetLangString("DLG_PROGRESS", 202);
    copyError_ = GetMessage(11);
    std::thread thread([this] {
        {
            std::unique_lock<std::mutex> hold(threadLock_);
            threadWake_.wait(hold, [&] { return started_; });
        }
        threadResult_ = CopyThread();
        // The bars stay full for a moment before the page closes (not when
        // no page is shown).
        if (!setup_.Unattended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished_ = true;  // the Next command that closes the progress page
    });
    setup_.Pages->RunProgressPage(*this);
    // A page that ended without starting the thread still lets it finish.
    Start();
    while (!finished_) ServiceUiCalls(10);
    thread.join();
    // A cancel the user confirmed before the page closed ends the installation
    // even when the thread had already copied the last file: the answer "Yes"
    // must never turn into a finished installation.
    if (!threadResult_ || cancel_) {
        setup_.CancelledCopying = cancel_;
        return false;
    }

    bool ok = true;
    if (setup_.UninstallEnabled) ok = InstallUninstaller();
    auto step = [&](bool nonEmpty, int message, const std::function<bool()>& fn) {
        if (!ok || !nonEmpty) return;
        if (message > 0) ShowMessageWindow(GetMessage(message));
        ok = fn();
        if (message > 0) HideMessageWindow();
    };
    step(!oleServers_.empty(), 8, [&] { RegisterOleServers(); return true; });
    step(!addReg_.Empty() || !delReg_.Empty(), 5, [&] { return ApplyRegistry(); });
    step(!addIni_.Empty(), 6, [&] { return ApplyIni(); });
    step(!fonts_.empty(), 9, [&] { ApplyFonts(); return true; });
    step(!shortcuts_.Empty(), 7, [&] { return ApplyShortcuts(); });
    step(!uninstallSections_.empty(), 0, [&] { return WriteUninstallSections(); });
    step(!runApps_.Empty(), 0, [&] { RunApps(); return true; });
    // The log reaches the disk now; a log that cannot be written fails the
    // installation rather than leave it without a way back.
    if (ok && !setup_.LogFile.empty() && !IniFlushAll()) {
        ErrorBox(kIniError);
        ok = false;
    }
    return ok;
}

}  // namespace

void TCopyStatus::SetAction(const std::string& Text) {
    std::lock_guard<std::mutex> hold(Lock);
    Action = Text;
    ++ActionCount;
}

int ProgressPercent(uint64_t Done, uint64_t Total) {
    if (Total == 0) return 100;
    if (Done >= Total) return 100;
    return static_cast<int>(Done * 100 / Total);
}

bool Install() {
    Installer installer;
    return installer.Run();
}

TStrings SystemTokens() {
    const platform::SystemRoot& root = platform::currentSystemRoot();
    const platform::WinVersion& v = root.version();
    if (root.isNT()) {
        TStrings tokens = {"nt"};
        if (v.major == 4) tokens.push_back("nt4");
        if (v.major == 5) tokens.push_back("2k");
        return tokens;
    }
    const bool is98 = v.major > 4 || v.minor >= 10;
    return {"9x", is98 ? "98" : "95"};
}

bool WildcardMatch(const std::string& Pattern, const std::string& Text) {
    size_t p = 0, t = 0, starP = std::string::npos, starT = 0;
    while (t < Text.size()) {
        if (p < Pattern.size() && Pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < Pattern.size() &&
                   (Pattern[p] == '?' || AnsiUpperChar(static_cast<unsigned char>(Pattern[p])) ==
                                             AnsiUpperChar(static_cast<unsigned char>(Text[t])))) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < Pattern.size() && Pattern[p] == '*') ++p;
    return p == Pattern.size();
}

bool CopyKeyMatches(const std::string& Key, const std::string& Name) {
    if (SameText(Key, Name)) return true;
    if (!hasWildcard(Key)) return false;
    const std::string keyFolder = ExtractFilePath(Key);
    const std::string nameFolder = ExtractFilePath(Name);
    // Whole leading folders: the key's folder ends with '\' (or is empty).
    if (keyFolder.size() > nameFolder.size() || !SameText(keyFolder, nameFolder.substr(0, keyFolder.size())))
        return false;
    std::string file = ExtractFileName(Name);
    if (file.find('.') == std::string::npos) file += '.';
    return WildcardMatch(ExtractFileName(Key), file);
}

bool FileVersion(const std::string& Name, uint32_t& MostSignificant, uint32_t& LeastSignificant) {
    // The fixed version block starts with its signature 0xFEEF04BD and
    // structure version 1.0; the file version follows.
    const std::string host = HostPath(Name);
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    static const unsigned char kSignature[8] = {0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00};
    std::string data(64 * 1024, '\0');
    std::string carry;
    bool found = false;
    ssize_t n;
    while (!found && (n = ::read(fd, &data[0], data.size())) > 0) {
        std::string window = carry + data.substr(0, static_cast<size_t>(n));
        const size_t at = window.find(std::string(reinterpret_cast<const char*>(kSignature), 8));
        if (at != std::string::npos && at + 16 <= window.size()) {
            TByteReader in(window.data() + at + 8, 8);
            uint32_t ms, ls;
            in.U32(ms);
            in.U32(ls);
            MostSignificant = ms;
            LeastSignificant = ls;
            found = true;
        } else {
            carry = window.size() > 15 ? window.substr(window.size() - 15) : window;
        }
    }
    ::close(fd);
    return found;
}

void ParseVersionText(const std::string& Text, uint32_t& MostSignificant, uint32_t& LeastSignificant) {
    uint32_t parts[4] = {0, 0, 0, 0};
    TStrings items = SplitTrimmed(Text, '.');
    for (size_t i = 0; i < 4 && i < items.size(); ++i) {
        int32_t v = 0;
        if (TryStrToInt(items[i], v) && v >= 0) parts[i] = static_cast<uint32_t>(v) & 0xFFFF;
    }
    MostSignificant = parts[0] << 16 | parts[1];
    LeastSignificant = parts[2] << 16 | parts[3];
}

namespace {
// <0, 0, >0 for source version against Dest's; false when either is missing.
bool compareVersions(const std::string& VersionText, const std::string& Dest, int& order) {
    uint32_t dms, dls;
    if (VersionText.empty() || !FileVersion(Dest, dms, dls)) return false;
    uint32_t sms, sls;
    ParseVersionText(VersionText, sms, sls);
    order = sms != dms ? (sms < dms ? -1 : 1) : sls != dls ? (sls < dls ? -1 : 1) : 0;
    return true;
}
}  // namespace

bool ExistingIsNewer(const std::string& VersionText, const std::string& Dest, int64_t SourceTime) {
    if (!FileExists(Dest)) return false;
    int order;
    if (compareVersions(VersionText, Dest, order)) return order < 0;
    return fileTime(Dest) > SourceTime;
}

bool SameVersion(const std::string& VersionText, const std::string& Dest, int64_t SourceTime) {
    if (!FileExists(Dest)) return false;
    int order;
    if (compareVersions(VersionText, Dest, order)) return order == 0;
    return fileTime(Dest) == SourceTime;
}

bool SourceIsNewer(const std::string& Source, const std::string& Dest) {
    if (!FileExists(Dest)) return true;
    uint32_t sms, sls, dms, dls;
    if (FileVersion(Source, sms, sls) && FileVersion(Dest, dms, dls))
        return !(dms > sms || (dms == sms && dls >= sls));
    return fileTime(Source) > fileTime(Dest);
}
