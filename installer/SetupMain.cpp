/*
 * Runs the whole set-up. It extracts the pre-set-up files from the program into a fresh temporary
 * folder, reads the configuration and language, and checks the system, rights and pre-run
 * programs. It then runs the pages before and after Install through the page driver. Main's steps
 * sit in a do-while(false), so any failed check breaks to the clean-up, which closes the INI
 * files, deletes the temporary folder and maps the flags of the set-up state to an exit code.
 * ParseSetupArguments fills the forced path, language, report file and unattended flag that the
 * other functions read.
 */
#include "installer/SetupMain.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "installer/Common.h"
#include "installer/Install.h"
#include "installer/Msg.h"
#include "installer/Setup.h"
#include "installer/Unpack.h"
#include "installer_common/nvFileUtils.h"
#include "installer_common/nvIniFile.h"
#include "installer_common/nvUtils.h"
#include "platform/sysroot/sysroot.h"

namespace {

// Its sizeof, less the terminating zero, is the 9 characters stripped from each entry name.
const char kPresetupPrefix[] = "Presetup\\";

// A comma-separated list of page names, trimmed, empty items dropped.
TStrings pageList(const std::string& text) {
    TStrings pages;
    for (const std::string& item : SplitTrimmed(text, ','))
        if (!item.empty()) pages.push_back(item);
    return pages;
}

// Both extract loops stop at the first entry whose name does not match, so only the archive's
// leading Presetup entries are taken.
bool isPresetupEntry(const std::string& name) { return WildcardMatch("Presetup\\*", name); }

// The running program as a Windows path when it lies in the system root.
std::string programFileName() {
    const std::string host = OwnProgramFile();
    std::string win;
    if (platform::currentSystemRoot().toWindows(host, win)) return win;
    return host;
}

// The temporary folder with a trailing '\', created with its parents.
std::string makeTemporaryFolder() {
    const platform::SystemRoot& root = platform::currentSystemRoot();
    std::string temp = IncludeTrailingBackslash(root.tempDir());
    char cwd[4096];
    std::string current;
    if (::getcwd(cwd, sizeof cwd) != nullptr && root.toWindows(cwd, current) &&
        SameText(IncludeTrailingBackslash(current), temp))
        temp = root.isNT() ? "C:\\Temp\\" : root.windowsDir() + "\\Temp\\";
    temp += UniqueName(temp) + "\\";
    // An empty result tells Main that the folder could not be made.
    if (!ForceDirectories(temp)) return std::string();
    return temp;
}

// [PreRunApp] lines keep their quotes for the field parser.
TStrings readPreRunApps(const std::string& config) {
    TStrings lines;
    // The file is closed before and after the read, with quote keeping on only for this read, so
    // the config's other reads use the usual setting.
    IniClose(config);
    IniSetKeepQuotes(true);
    IniReadSectionValues(config, "PreRunApp", lines);
    IniClose(config);
    IniSetKeepQuotes(false);
    return lines;
}

}  // namespace

bool PresetupExtract(TPageDriver& Pages) {
    TCommonState& c = CommonState();
    TArchive archive(c.ProgramFile);
    uint64_t total = 0;
    // The first pass sums the entries' sizes while moving through the archive with Extract(true,
    // ...); the second pass writes each entry to its target.
    while (!archive.Eof && isPresetupEntry(archive.Name)) {
        total += archive.Size;
        archive.Extract(true, std::string(), nullptr);
    }
    // Bytes are rounded to the nearest KB: 1536 bytes need 2 KB, and 1535 need 1.
    if (DiskFreeKB(c.PresetupFolder) < static_cast<int64_t>((total + 512) / 1024)) {
        ErrorBox("Insufficient free disk space!");
        return false;
    }
    Pages.PresetupShow();
    TArchive walk(c.ProgramFile);
    uint64_t done = 0;
    while (!walk.Eof && isPresetupEntry(walk.Name)) {
        const std::string name = walk.Name;
        // "Presetup\\Sub\\a.txt" becomes the pre-set-up folder plus "Sub\\a.txt". The folder ends
        // with '\', so rfind always finds a separator.
        const std::string target = c.PresetupFolder + name.substr(sizeof kPresetupPrefix - 1);
        const size_t slash = target.rfind('\\');
        ForceDirectories(target.substr(0, slash));
        // An entry name that fails IsSafeEntryName is not extracted, and it ends the set-up like a
        // failed extraction.
        const bool ok = IsSafeEntryName(name) &&
                        walk.Extract(false, target, [&](const std::string&, uint32_t bytes, bool) {
                            done += bytes;
                            Pages.PresetupProgress(ProgressPercent(done, total));
                            return true;
                        });
        if (!ok) {
            Pages.PresetupClose();
            ErrorBox(ReplaceFirstS("Can't extract file \"%s\".", name));
            return false;
        }
    }
    // The bar stays at its end for a moment before the window closes; with
    // nothing shown there is nothing to wait for.
    if (!SetupState().Unattended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Pages.PresetupClose();
    return true;
}

void ReadConfiguration() {
    TCommonState& c = CommonState();
    TSetupState& s = SetupState();
    const std::string& f = c.ConfigFile;
    c.InstallPath = IniReadString(f, "Config", "DefaultInstallPath", "Test");
    // /D= overrides the configured path, whose own default is "Test".
    if (!s.ForcedInstallPath.empty()) c.InstallPath = s.ForcedInstallPath;
    s.UninstallEnabled =
        IniReadBool(f, "Config", "Uninstall", false) && FileSize(c.PresetupFolder + "UnNarvi.exe") >= 0;
    s.CheckAdminRights = IniReadBool(f, "Config", "CheckAdminRights", false);
    s.NeedReboot = IniReadBool(f, "Config", "NeedReboot", false);
    s.ShowFinalDialog = IniReadBool(f, "Display", "ShowFinalDialog", true);
}

bool SystemSupported(const std::string& SupportedOS) {
    const TStrings tokens = SplitTrimmed(SupportedOS, ',');
    bool any = false;
    // A list of only empty items, such as "" or " , ", counts as no restriction.
    for (const std::string& t : tokens) any = any || !t.empty();
    if (!any) return true;
    const TStrings system = SystemTokens();
    // Matching is case-insensitive, and one shared name is enough.
    for (const std::string& t : tokens)
        for (const std::string& name : system)
            if (SameText(t, name)) return true;
    return false;
}

int Main(TPageDriver& Pages) {
    TCommonState& c = CommonState();
    TSetupState& s = SetupState();
    // The results are reset first, so each call starts with no success and with Cancel
    // confirmation on.
    s.Pages = &Pages;
    s.Success = false;
    s.Installed = false;
    s.ConfirmCancel = true;
    bool cancelledBeforeInstall = false;

    c.ProgramFile = programFileName();
    c.PresetupFolder = makeTemporaryFolder();
    if (c.PresetupFolder.empty()) {
        ErrorBox("Cannot create the temporary folder!");
        return kExitFailed;
    }
    c.ConfigFile = c.PresetupFolder + "Narvi.ini";
    RunLogLine("temporary folder " + c.PresetupFolder);

    try {
        do {
            // A failed extraction has already shown its box; break goes straight to the clean-up.
            if (!PresetupExtract(Pages)) break;
            ReadConfiguration();
            s.LanguageList = BuildLanguageList(IniReadString(c.ConfigFile, "Config", "Languages", ""));
            std::string language = InitialLanguage(s.LanguageList);
            // /LANG= overrides the language picked from the list.
            if (!s.ForcedLanguage.empty()) language = s.ForcedLanguage;
            SetLanguage(language);
            RunLogLine("language " + c.LangStr + ", program " + c.ProgramName);
            if (!SystemSupported(IniReadString(c.ConfigFile, "Config", "SupportedOS", ""))) {
                WarningBox(GetMessage(13));
                break;
            }
            if (s.CheckAdminRights && !IsAdmin()) {
                WarningBox(GetMessage(10));
                break;
            }
            bool preRunOk = true;
            for (const std::string& line : readPreRunApps(c.ConfigFile)) {
                // Each [PreRunApp] value is expanded, run and waited for. Any nonzero code,
                // including -1 for a program that did not start, ends the set-up as failed.
                const int code = RunProgram(ExpandText(LineValue(line)), true);
                RunLogLine("PreRunApp " + LineName(line) + " -> " + IntToStr(code));
                if (code != 0) {
                    preRunOk = false;
                    break;
                }
            }
            if (!preRunOk) break;
            BuildVariables();

            s.DialogSequence = pageList(IniReadString(c.ConfigFile, "Config", "PreInstallDialogSequence", ""));
            // A false result from Cancel or a licence refusal marks the run as cancelled before
            // installing; a failed Install leaves both flags false.
            if (!Pages.RunSequence(s.DialogSequence)) {
                cancelledBeforeInstall = true;
            } else if (Install()) {
                s.Installed = true;
                RunLogLine("installed into " + c.InstallPath);
                s.DialogSequence =
                    pageList(IniReadString(c.ConfigFile, "Config", "PostInstallDialogSequence", ""));
                // A needed restart adds DLG_REBOOT as the last post-install page.
                if (s.NeedReboot) s.DialogSequence.push_back("DLG_REBOOT");
                s.Success = Pages.RunSequence(s.DialogSequence);
            }
            // The finish page is skipped only after a successful install that needs a restart,
            // where DLG_REBOOT ended the flow. It runs with Cancel confirmation off.
            if (!s.NeedReboot || !s.Success) {
                s.ConfirmCancel = false;
                if (s.ShowFinalDialog) Pages.RunSequence({s.Success ? "DLG_FINISH" : "DLG_NOTFINISH"});
            }
        } while (false);
    } catch (const std::exception& error) {
        ErrorBox(error.what());
    }

    // Clean-up, on every path.
    try {
        IniCloseAll();
    } catch (const std::exception&) {
        // A file the set-up changed could not be written: not installed as it should be.
        ErrorBox("Error on changing ini-file!");
        s.Success = false;
    }
    DeleteTree(c.PresetupFolder, true);
    // Success wins over a cancelled copy, which wins over a cancel before installing; anything
    // else is a failure.
    int code = s.Success ? kExitInstalled
               : s.CancelledCopying ? kExitCancelledCopying
               : cancelledBeforeInstall ? kExitCancelled
                                        : kExitFailed;
    // A successful run with NeedReboot set returns 4 instead of 0.
    if (s.Success && s.NeedReboot) {
        code = kExitNeedsRestart;
        // The unattended mode leaves the restart to its caller (exit code 4).
        if (!s.Unattended) RestartComputer();
    }
    RunLogLine("exit " + IntToStr(code));
    return code;
}

int ParseSetupArguments(int argc, char** argv, bool& Unattended) {
    TSetupState& s = SetupState();
    Unattended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A case-insensitive prefix test: "/d=C:\\App" matches "/D=", and the value after its 3
        // characters is kept.
        auto value = [&](const char* prefix) -> bool {
            const size_t n = std::string(prefix).size();
            return a.size() >= n && SameText(a.substr(0, n), prefix);
        };
        if (a == "--help" || a == "-h" || a == "/?") {
            std::printf(
                "Usage: Narvi [/S] [/D=PATH] [/LOG=FILE] [/LANG=CODE]\n"
                "Installs the program carried in this file into the system root.\n"
                "  /S          unattended: every page takes its defaults, questions take their\n"
                "              default answers or those of PIRKEL_ANSWERS; no restart is done\n"
                "  /D=PATH     installation folder (a Windows path of the system root)\n"
                "  /LOG=FILE   write what the set-up did to FILE (a host file)\n"
                "  /LANG=CODE  language code, e.g. ENU\n"
                "Exit codes: 0 installed, 1 failed, 2 cancelled before installing,\n"
                "            3 cancelled while copying, 4 installed, needs a restart of the system\n"
                "            (run \"sysroot restart\").\n");
            return 0;
        }
        if (SameText(a, "/S")) {
            Unattended = true;
            s.Unattended = true;
        } else if (value("/D=")) {
            s.ForcedInstallPath = a.substr(3);
        } else if (value("/LOG=")) {
            s.RunLog = a.substr(5);
        } else if (value("/LANG=")) {
            s.ForcedLanguage = a.substr(6);
        } else {
            std::fprintf(stderr, "Narvi: unknown argument \"%s\" (see --help)\n", a.c_str());
            return kExitFailed;
        }
    }
    // -1 means no argument ended the program, so the set-up goes on; 0 after the help text and 1
    // for an unknown argument are exit codes.
    return -1;
}
