/*
 * Holds the installer's per-process state and its table of %Name% variables. BuildVariables fills
 * the table from the system root, the machine registry and then the configuration file. Expand and
 * ExpandText substitute references at the moment a value is read, and GetLangString takes
 * user-visible texts from the language file, letting a per-language section override them.
 * SetLanguage ties these together: it picks the language file and charset, rebuilds the whole
 * table, then refreshes the program name and tells its listener. Language codes are compared after
 * canonicalCode maps configured aliases to the system's abbreviations.
 */
#include "installer/Common.h"

#include <ctime>
#include <sys/stat.h>

#include "installer_common/nvIniFile.h"
#include "installer_common/nvUtils.h"
#include "platform/locale/locale.h"
#include "platform/msgbox/msgbox.h"
#include "platform/sysroot/sysroot.h"
#include "platform/text/codepage.h"
#include "platform/text/line_breaks.h"

namespace {

const char kMissing[] = "\x01<missing>";  // default that no language file value can equal

// The installer's error box: caption the program name ("Error" without one).
void errorBox(const std::string& text) {
    const TCommonState& s = CommonState();
    const int codePage = CharsetCodePage(s.FontCharset);
    const std::string caption = s.ProgramName.empty() ? std::string("Error") : s.ProgramName;
    // Installer texts break lines with CR ("||"); the host box breaks at LF.
    const std::string lines = platform::lfLineBreaks(text);
    // Caption and text are converted from the code page of the current font charset to UTF-8 for
    // the host box.
    platform::showMessage(platform::codePageToUtf8(caption, codePage), platform::codePageToUtf8(lines, codePage),
                          platform::MsgIcon::Error);
}

// Replaces every occurrence of `from` left to right; replaced text is not
// searched again. False when the text would grow beyond `limit` bytes.
bool replaceAll(std::string& text, const std::string& from, const std::string& to,
                size_t limit = std::string::npos) {
    // With no match the text is left untouched and true is returned without building a copy.
    size_t at = text.find(from);
    if (at == std::string::npos) return true;
    std::string out;
    size_t start = 0;
    while (at != std::string::npos) {
        out.append(text, start, at - start);
        out += to;
        // The limit is checked after every piece, so a runaway replacement stops early. On false
        // the caller's text is left unchanged, because the swap is never reached.
        if (out.size() > limit) return false;
        // The search resumes after the match in the original text. Example: replacing "%A%" with
        // "x%A%" in "a%A%" gives "ax%A%" once; only a later Expand pass would touch the new
        // reference.
        start = at + from.size();
        at = text.find(from, start);
    }
    out.append(text, start, std::string::npos);
    if (out.size() > limit) return false;
    text.swap(out);
    return true;
}

std::string excludeTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() != '\\') return path;
    // "C:\dir\" becomes "C:\dir". "C:\" keeps its backslash because a bare "C:" would not name the
    // root.
    if (path.size() == 3 && path[1] == ':') return path;  // "C:\" stays a root
    return path.substr(0, path.size() - 1);
}

std::string folderOf(const std::string& file) {
    const size_t at = file.find_last_of("\\/");
    // A bare file name has no folder and yields an empty string.
    if (at == std::string::npos) return std::string();
    // "C:\setup.exe" gives "C:\" rather than "C:", so a file at a drive root still yields a root
    // path.
    if (at == 2 && file[1] == ':') return file.substr(0, 3);
    return file.substr(0, at);
}

bool fileExists(const std::string& path) {
    struct stat st;
    const std::string host = HostPath(path);
    // An empty HostPath means the Windows path has no host counterpart. Directories and other
    // non-regular files count as absent.
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// HKLM values named by a key path and a value name.
class MachineRegistry {
public:
    MachineRegistry() : registry_(platform::currentSystemRoot().openRegistry()) {}
    std::string read(const std::string& key, const std::string& name, const std::string& fallback) {
        std::string text;
        // A missing registry and an unreadable value both give the fallback.
        if (registry_ && registry_->readString(platform::RegRoot::LocalMachine, key, name, text)) return text;
        return fallback;
    }
    std::vector<std::string> subkeys(const std::string& key) {
        std::vector<std::string> names;
        if (registry_) registry_->enumSubkeys(platform::RegRoot::LocalMachine, key, names);
        return names;
    }

private:
    std::unique_ptr<platform::Registry> registry_;
};

std::string today() {
    const time_t now = ::time(nullptr);
    struct tm t {};
    ::localtime_r(&now, &t);
    return platform::formatShortDate(platform::userDefaultLocale().shortDate, t.tm_year + 1900, t.tm_mon + 1,
                                     t.tm_mday);
}

// Codes written differently in configurations than the system writes them.
struct LanguageAlias {
    const char* alias;   // code a configuration may use
    const char* abbrev;  // the system's abbreviation
};
const LanguageAlias kAliases[] = {{"POL", "PLK"}};

std::string canonicalCode(const std::string& code) {
    for (const LanguageAlias& a : kAliases)
        if (SameText(code, a.alias)) return a.abbrev;
    return AnsiUpperCase(code);
}

}  // namespace

TCommonState& CommonState() {
    // A function-local static is created on first use, giving one state per process.
    static TCommonState state;
    return state;
}

std::string Expand(const std::string& Text) {
    const TStrings& variables = CommonState().Variables;
    // A text longer than the limit already may still grow by up to the limit.
    const size_t limit = Text.size() > kMaxExpandedLength ? Text.size() + kMaxExpandedLength : kMaxExpandedLength;
    std::string text = Text;
    bool tooLong = false;
    // Each pass substitutes every variable once. The loop leaves by returning when no '%' remains
    // or a pass changed nothing. Otherwise it breaks at kMaxExpandPasses or on overflow and falls
    // through to the error.
    for (int pass = 0;; ++pass) {
        if (pass == kMaxExpandPasses || tooLong) break;
        if (text.find('%') == std::string::npos) return text;
        // Without this snapshot, a lone '%' or an unknown %X% would never disappear and would run
        // all passes into the error.
        const std::string before = text;
        // Variables are visited in table order, and a later variable sees what earlier ones
        // produced in the same pass. With A=%B% and B=x, "%A%" becomes "%B%" and then "x" within
        // one pass.
        for (const std::string& line : variables) {
            const std::string name = LineName(line);
            if (name.empty()) continue;  // "%%" is no reference
            if (!replaceAll(text, "%" + name + "%", LineValue(line), limit)) {
                tooLong = true;
                break;
            }
        }
        // Unresolved references that no pass can change are returned as they stand.
        if (!tooLong && text == before) return text;
    }
    // The pass limit and overflow both end here. The message quotes the original Text, which is
    // returned unexpanded.
    errorBox(ReplaceFirstS("Infinite reference in the string \"%s\"!", Text));
    return Text;
}

std::string ExpandText(const std::string& Text) {
    std::string text = Text;
    // "||" is converted before substitution. A "||" that arrives only inside a substituted
    // variable value therefore stays as it is.
    replaceAll(text, "||", "\r");
    return Expand(text);
}

std::string GetVariable(const std::string& Name) {
    const TStrings& variables = CommonState().Variables;
    const int at = IndexOfName(variables, Name);
    // The stored value is expanded at read time, so it reflects the variables as they are now. A
    // missing name gives an empty string.
    return at < 0 ? std::string() : ExpandText(LineValue(variables[at]));
}

void SetVariable(const std::string& Name, const std::string& Value) {
    SetValueOfName(CommonState().Variables, Name, Value);
}

void SetPathVariable(const std::string& Name, const std::string& Path) {
    SetVariable(Name, excludeTrailingBackslash(Path));
}

std::string GetLangString(const std::string& Section, const std::string& Key) {
    const TCommonState& s = CommonState();
    std::string text = IniReadString(s.LangFile, Section, Key, "");
    const std::string local = IniReadString(s.LangFile, Section + "." + s.LangStr, Key, kMissing);
    // Comparing against the sentinel instead of against empty lets an override that exists but is
    // empty replace the base text.
    if (local != kMissing) text = local;
    return ExpandText(text);
}

std::string GetLangString(const std::string& Section, int Number) { return GetLangString(Section, IntToStr(Number)); }

std::string GetMessage(int Number) { return GetLangString("Strings", Number); }

void BuildVariables() {
    TCommonState& s = CommonState();
    // Values stored earlier with SetVariable are lost here. Callers that must keep them set them
    // again afterwards.
    s.Variables.clear();
    const platform::SystemRoot& root = platform::currentSystemRoot();
    MachineRegistry registry;
    const std::string version = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    const std::string shellFolders = version + "\\Explorer\\Shell Folders";

    SetPathVariable("SourcePath", folderOf(s.ProgramFile));
    SetPathVariable("InstallPath", s.InstallPath);
    SetPathVariable("Presetup", s.PresetupFolder);
    const std::string bootDir = registry.read(version + "\\Setup", "BootDir", "");
    // A BootDir of "C:\" gives "C:". Anything without a drive letter and colon gives an empty
    // value.
    SetVariable("BootDrive", bootDir.size() >= 2 && bootDir[1] == ':' ? bootDir.substr(0, 2) : std::string());
    SetPathVariable("Windows", root.windowsDir());
    SetPathVariable("System", root.systemDir());
    const struct {
        const char* variable;  // name in the table
        const char* folder;    // the shell folder's value name
    } shell[] = {
        {"Desktop", "Desktop"},   {"Fonts", "Fonts"},     {"NetHood", "NetHood"},
        {"Personal", "Personal"}, {"ProgramsMenu", "Programs"}, {"Recent", "Recent"},
        {"SendTo", "SendTo"},     {"StartMenu", "Start Menu"},  {"StartupMenu", "Startup"},
        {"Templates", "Templates"},
    };
    // The shell folder variables are set before the Common* defaults below, because those defaults
    // expand %Desktop%, %ProgramsMenu% and so on at this moment.
    for (const auto& f : shell) SetPathVariable(f.variable, root.shellFolder(f.folder));
    SetPathVariable("ProgramFiles", registry.read(version, "ProgramFilesDir", ""));
    SetPathVariable("CommonFiles", registry.read(version, "CommonFilesDir", ""));
    SetPathVariable("CommonDesktop", registry.read(shellFolders, "Common Desktop", ExpandText("%Desktop%")));
    SetPathVariable("CommonProgramsMenu",
                    registry.read(shellFolders, "Common Programs", ExpandText("%ProgramsMenu%")));
    SetPathVariable("CommonStartMenu", registry.read(shellFolders, "Common Start Menu", ExpandText("%StartMenu%")));
    SetPathVariable("CommonStartupMenu",
                    registry.read(shellFolders, "Common Startup", ExpandText("%StartupMenu%")));
    std::string bde = registry.read("SOFTWARE\\Borland\\Database Engine", "DLLPATH", "");
    // Only the first entry of a ';'-separated list is kept. Without ';', find returns npos and the
    // whole string stays.
    bde = bde.substr(0, bde.find(';'));
    // The default is stored unexpanded. Its %CommonFiles% reference resolves when the variable is
    // read.
    SetPathVariable("BDE", bde.empty() ? std::string("%CommonFiles%\\Borland Shared\\BDE") : bde);
    const std::vector<std::string> delphi = registry.subkeys("SOFTWARE\\Borland\\Delphi");
    // Uses the RootDir of the last subkey name as enumerated. "C:" is used when the key has no
    // subkeys.
    SetPathVariable("Delphi", delphi.empty() ? std::string("C:")
                                             : registry.read("SOFTWARE\\Borland\\Delphi\\" + delphi.back(),
                                                             "RootDir", ""));
    SetVariable("Date", today());
    SetVariable("LangStr", s.LangStr);

    // The configuration is read fresh: a cached object may predate changes.
    IniClose(s.ConfigFile);
    // The configuration's sections are read after all predefined variables, and the
    // language-specific section after the general one.
    IniReadSectionValues(s.ConfigFile, "Variables", s.Variables);
    IniReadSectionValues(s.ConfigFile, "Variables." + s.LangStr, s.Variables);
}

void SetLanguage(const std::string& Code) {
    TCommonState& s = CommonState();
    s.LangStr = Code;
    // PresetupFolder ends in '\', so the code "Rus" names "<folder>Rus.lng".
    const std::string own = s.PresetupFolder + Code + ".lng";
    s.LangFile = fileExists(own) ? own : s.PresetupFolder + "Enu.lng";
    s.FontCharset = LanguageCharset(Code);
    // This must follow the assignment of LangStr, since BuildVariables stores LangStr and reads
    // the Variables.<LangStr> section.
    BuildVariables();
    // The name is taken from the freshly rebuilt table. The listener runs only when the expanded
    // name differs from the current one.
    const std::string name = Expand("%ProgramName%");
    if (name != s.ProgramName) {
        s.ProgramName = name;
        if (s.OnProgramNameChanged) s.OnProgramNameChanged(name);
    }
}

TStrings BuildLanguageList(const std::string& Languages) {
    TStrings list;
    // Each configured code starts with an empty value. Codes that no system locale fills stay
    // empty and are dropped below.
    for (const std::string& item : SplitTrimmed(Languages, ',')) list.push_back(item + "=");
    for (const platform::LocaleInfo& locale : platform::systemLocales()) {
        if (locale.primary < 1 || locale.primary > 80 || locale.sub < 1 || locale.sub > 32) continue;
        for (std::string& line : list)
            if (canonicalCode(LineName(line)) == locale.abbrev) line = LineName(line) + "=" + locale.name;
    }
    TStrings known;
    for (const std::string& line : list)
        if (!LineValue(line).empty()) known.push_back(line);
    if (known.empty()) known.push_back("ENU=English (USA)");
    return known;
}

std::string InitialLanguage(const TStrings& LanguageList) {
    const std::string user = platform::userDefaultLocale().abbrev;
    for (const std::string& line : LanguageList)
        if (canonicalCode(LineName(line)) == user) return LineName(line);
    // An empty list gives "ENU"; otherwise the first line's code is used.
    return LanguageList.empty() ? std::string("ENU") : LineName(LanguageList.front());
}

int LanguageCharset(const std::string& Code) {
    const std::string code = canonicalCode(Code);
    const struct {
        const char* codes;
        int charset;
    } sets[] = {
        {"RUS BEL SRB UKR", 204},
        {"ELL", 161},
        {"TRK", 162},
        {"ETI LTH LVI", 186},
        {"BGR CSY HRV HUN PLK ROM SKY SLV SQI SRL", 238},
    };
    // Only three-letter codes are looked up. Each set's space-separated codes are compared with
    // the canonical code.
    if (code.size() == 3)
        for (const auto& set : sets)
            for (const std::string& c : SplitTrimmed(set.codes, ' '))
                if (c == code) return set.charset;
    // 1 is returned for any code in no set.
    return 1;
}

int CharsetCodePage(int Charset) {
    switch (Charset) {
        case 204: return 1251;
        case 161: return 1253;
        case 162: return 1254;
        case 186: return 1257;
        case 238: return 1250;
        // Charset 1 and every unlisted value map to 1252.
        default: return 1252;
    }
}

std::string FormatMessageText(const std::string& Text, const std::string& Argument) {
    return ReplaceFirstS(Text, Argument);
}
