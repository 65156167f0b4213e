// Variables and language strings: expansion, the predefined table, the
// configuration's overrides, the language list and the language files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "installer/Common.h"
#include "installer_common/nvIniFile.h"
#include "installer_common/nvUtils.h"
#include "platform/locale/locale.h"
#include "platform/sysroot/sysroot.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the tests below. Each test gets a fresh temporary directory that serves as the
// platform system root and a known LANG. It also gets a reset common state whose program,
// pre-setup, configuration and install paths are fixed Windows-style strings.
class VariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing X characters in place, so the template must be a writable
        // array and not a string literal.
        char templ[] = "/tmp/test_variables.XXXXXX";
        dir_ = ::mkdtemp(templ);
        ::setenv("PIRKEL_SYSTEM_ROOT", (dir_ + "/root").c_str(), 1);
        ::setenv("LANG", "en_US.UTF-8", 1);
        // Resetting the whole state before filling it keeps one test's variables, language and
        // callbacks out of the next.
        CommonState() = TCommonState{};
        TCommonState& s = CommonState();
        s.ProgramFile = "C:\\Media\\Setup.exe";
        s.PresetupFolder = "C:\\Temp1\\NV000001\\";
        // PresetupFolder ends with a backslash, so plain concatenation gives the configuration
        // file's full path inside that folder.
        s.ConfigFile = s.PresetupFolder + "Narvi.ini";
        s.InstallPath = "C:\\Program Files\\Pirkel\\";
        // The pre-setup folder must exist on the host before writePresetup can create files in it.
        fs::create_directories(HostPath("C:\\Temp1\\NV000001"));
    }
    void TearDown() override {
        // Cached INI files are closed before the state is reset and the directory removed, so no
        // later test reads a stale cached copy.
        IniCloseAll();
        CommonState() = TCommonState{};
        fs::remove_all(dir_);
    }
    // Writes a file of the pre-setup folder (CR LF lines from '\n').
    void writePresetup(const std::string& name, const std::string& text) {
        // Each '\n' becomes "\r\n", so "a\nb" is written as "a\r\nb", matching the line ends of
        // files made on Windows.
        std::string crlf;
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        // Binary mode keeps the stream from translating the line ends a second time.
        std::ofstream(HostPath(CommonState().PresetupFolder + name), std::ios::binary) << crlf;
    }
    // Temporary directory of this test; the system root is its "root" subdirectory.
    std::string dir_;
};

TEST_F(VariablesTest, Expansion) {
    // Entries are "Name=value" strings. A refers to B, so %A% needs a second pass. Name nests Path
    // and A two levels deep. Pct is a lone percent sign that must not start a reference.
    CommonState().Variables = {"A=%B%", "B=x", "UP=U", "Path=C:\\Dir", "Name=%Path%\\%A%", "Pct=%"};
    struct Case {
        const char* text;
        const char* expanded;
    };
    // Unmatched or empty percent pairs, unknown names and empty text all come back unchanged.
    const Case cases[] = {
        {"%A%", "x"},                       // second pass expands B
        {"<%Name%>", "<C:\\Dir\\x>"},
        {"%up% %UP%", "%up% U"},            // replacement is case-sensitive
        {"100% sure", "100% sure"},
        {"%%", "%%"},
        {"%Unknown%", "%Unknown%"},
        {"", ""},
    };
    // Streaming the input text names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.expanded) << c.text;
    // Replacement in Expand is case-sensitive, but lookup by GetVariable is not: "up" finds the
    // entry stored as UP.
    EXPECT_EQ(GetVariable("up"), "U") << "lookup by name ignores case";
    EXPECT_EQ(GetVariable("missing"), "");
    // ExpandText turns each pair of bars into "\r". With three bars the first two form the pair
    // and the third stays, so "a|||b" gives "a\r|b".
    EXPECT_EQ(ExpandText("one||||two"), "one\r\rtwo");
    EXPECT_EQ(ExpandText("a|||b"), "a\r|b");
    // GetVariable returns the expanded value, not the stored "%Path%\%A%".
    EXPECT_EQ(GetVariable("Name"), "C:\\Dir\\x");
}

TEST_F(VariablesTest, ReferenceLoopsShowTheMessageAndKeepTheText) {
    // Self and Twice refer to themselves, directly or twice over; Ping and Pong refer to each
    // other.
    CommonState().Variables = {"Self=<%Self%>", "Twice=%Twice%%Twice%", "Ping=%Pong%", "Pong=%Ping%"};
    for (const char* text : {"a %Self% b", "%Twice%"}) {
        testing::internal::CaptureStderr();
        // On a detected loop Expand returns its input unchanged and reports it through the message
        // box, which the test build writes to stderr. The caption is the default program name.
        EXPECT_EQ(Expand(text), text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string("[msgbox] Setup: Infinite reference in the string \"") + text + "\"!\n") << text;
    }
    // A long text is no loop by its length alone.
    const std::string longText = std::string(100000, 'x') + "%B%";
    // A 100000-character prefix followed by one real reference must expand silently, so loop
    // detection does not depend on text length.
    CommonState().Variables.push_back("B=b");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Expand(longText), std::string(100000, 'x') + "b");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Two variables naming each other come back to the start within one pass,
    // which ends the expansion without a message.
    testing::internal::CaptureStderr();
    // Ping expands to Pong, which expands back to "%Ping%", the starting text, so the result
    // equals the input and nothing is reported.
    EXPECT_EQ(Expand("%Ping%"), "%Ping%");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // With an empty program name the message box caption becomes "Error" instead of the program
    // name.
    CommonState().ProgramName = "";
    testing::internal::CaptureStderr();
    // ExpandText replaces the bar pair before handing the text to Expand, so the reported string
    // no longer contains "||".
    ExpandText("x||%Self%");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[msgbox] Error: Infinite reference in the string \"x\\n%Self%\"!\n")
        << "the box shows the text as given to Expand, caption Error without a program name";
}

TEST_F(VariablesTest, PathVariablesDropTheTrailingBackslash) {
    // SetPathVariable drops one trailing backslash: "C:\Dir\" is stored as "C:\Dir". A bare drive
    // root "C:\" keeps its backslash, and an empty value stays empty.
    SetPathVariable("A", "C:\\Dir\\");
    SetPathVariable("B", "C:\\");
    SetPathVariable("C", "");
    // SetVariable matches "a" to the existing "A" regardless of case. It keeps the first spelling
    // and position, and stores the value as given, trailing backslash included.
    SetVariable("a", "replaced\\");
    EXPECT_EQ(CommonState().Variables, (TStrings{"A=replaced\\", "B=C:\\", "C="}));
}

TEST_F(VariablesTest, BuildVariablesFromTheMachine) {
    auto registry = platform::currentSystemRoot().openRegistry();
    // Both version keys hold RootDir values. The expected variable value is the one from the 7.0
    // key, "C:\D7".
    ASSERT_TRUE(registry->writeString(platform::RegRoot::LocalMachine, "SOFTWARE\\Borland\\Delphi\\5.0", "RootDir",
                                      "C:\\D5\\"));
    ASSERT_TRUE(registry->writeString(platform::RegRoot::LocalMachine, "SOFTWARE\\Borland\\Delphi\\7.0", "RootDir",
                                      "C:\\D7"));
    // DLLPATH is a semicolon list; only its first entry, "C:\BDE", is expected as the BDE
    // variable.
    ASSERT_TRUE(registry->writeString(platform::RegRoot::LocalMachine, "SOFTWARE\\Borland\\Database Engine",
                                      "DLLPATH", "C:\\BDE;C:\\Other"));
    // BootDir "C:\" is expected to yield BootDrive "C:" without the backslash.
    ASSERT_TRUE(registry->writeString(platform::RegRoot::LocalMachine,
                                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", "BootDir", "C:\\"));
    CommonState().LangStr = "Enu";
    BuildVariables();
    // Expectations that depend on the host are read from the same system root that BuildVariables
    // uses.
    const platform::SystemRoot& root = platform::currentSystemRoot();
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"SourcePath", "C:\\Media"},
        {"InstallPath", "C:\\Program Files\\Pirkel"},
        {"Presetup", "C:\\Temp1\\NV000001"},
        {"BootDrive", "C:"},
        {"Windows", "C:\\WINDOWS"},
        {"System", root.systemDir()},
        {"Desktop", root.shellFolder("Desktop")},
        {"StartMenu", root.shellFolder("Start Menu")},
        {"ProgramsMenu", root.shellFolder("Programs")},
        {"ProgramFiles", "C:\\Program Files"},
        {"CommonFiles", "C:\\Program Files\\Common Files"},
        {"BDE", "C:\\BDE"},
        {"Delphi", "C:\\D7"},
        {"LangStr", "Enu"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetVariable(c.name), c.value) << c.name;
    // Values whose text depends on the machine or the day are only checked for being non-empty.
    EXPECT_FALSE(GetVariable("Desktop").empty());
    EXPECT_FALSE(GetVariable("CommonDesktop").empty());
    EXPECT_FALSE(GetVariable("Date").empty());
    // IndexOfName gives the entry's position in the list, so SourcePath must be the very first
    // entry.
    EXPECT_EQ(IndexOfName(CommonState().Variables, "SourcePath"), 0) << "predefined variables come first, in order";
}

TEST_F(VariablesTest, BuildVariablesDefaultsWithoutRegistryValues) {
    // With no registry values written, the Delphi variable falls back to "C:", and BDE to a path
    // under CommonFiles.
    BuildVariables();
    EXPECT_EQ(GetVariable("Delphi"), "C:");
    EXPECT_EQ(ValueOfName(CommonState().Variables, "BDE"), "%CommonFiles%\\Borland Shared\\BDE")
        << "stored unexpanded";
    // The stored reference to CommonFiles expands on read to the full Common Files path.
    EXPECT_EQ(GetVariable("BDE"), "C:\\Program Files\\Common Files\\Borland Shared\\BDE");
}

TEST_F(VariablesTest, ConfigurationVariablesOverrideAndAreReadFresh) {
    writePresetup("Narvi.ini", "[Variables]\nProgramName=Pirkel\nInstallPath=D:\\Games\\\nExtra=%ProgramName% 1.0\n"
                               "[Variables.Rus]\nExtra=Russian\n");
    // This read loads the configuration file into the INI cache before the file is rewritten.
    EXPECT_EQ(IniReadString(CommonState().ConfigFile, "Variables", "ProgramName", ""), "Pirkel");
    writePresetup("Narvi.ini", "[Variables]\nProgramName=Pirkel 2\nInstallPath=D:\\Games\\\nExtra=%ProgramName% 1.0\n"
                               "[Variables.Rus]\nExtra=Russian\n");
    CommonState().LangStr = "Enu";
    BuildVariables();
    // BuildVariables must see the rewritten file, not the copy cached by the read above.
    EXPECT_EQ(GetVariable("ProgramName"), "Pirkel 2") << "the cached configuration was not reread";
    EXPECT_EQ(GetVariable("InstallPath"), "D:\\Games\\") << "[Variables] replaces a predefined variable as written";
    // Extra holds "%ProgramName% 1.0", which expands on read to the current program name.
    EXPECT_EQ(GetVariable("Extra"), "Pirkel 2 1.0");
    // The lowercase code "rus" still selects [Variables.Rus], so the section lookup ignores case.
    CommonState().LangStr = "rus";
    BuildVariables();
    EXPECT_EQ(GetVariable("Extra"), "Russian");
    // InstallPath keeps index 1, directly after SourcePath, even though the configuration replaced
    // its value.
    EXPECT_EQ(IndexOfName(CommonState().Variables, "InstallPath"), 1) << "overrides keep the variable's place";
}

TEST_F(VariablesTest, LanguageList) {
    struct Case {
        const char* languages;  // [Config] Languages
        const char* lang;       // host LANG
        TStrings list;
        const char* initial;
    };
    // An unknown or empty Languages value falls back to the single entry "ENU=English (USA)".
    // Unknown codes among known ones are dropped, spaces around codes are trimmed, and each code
    // keeps its written spelling. The initial language is the one matching LANG, or else the first
    // entry. For example, fr_FR gives Hun, and pl_PL, whose host abbreviation is PLK, still picks
    // Pol.
    const Case cases[] = {
        {"Xyz", "en_US.UTF-8", {"ENU=English (USA)"}, "ENU"},
        {"", "hu_HU.UTF-8", {"ENU=English (USA)"}, "ENU"},
        {"Rus", "en_US.UTF-8", {"Rus=Russian"}, "Rus"},
        {"Enu, Hun ,Deu", "hu_HU.UTF-8",
         {"Enu=English (United States)", "Hun=Hungarian", "Deu=German (Germany)"}, "Hun"},
        {"Enu,Hun,Deu", "de_DE.UTF-8",
         {"Enu=English (United States)", "Hun=Hungarian", "Deu=German (Germany)"}, "Deu"},
        {"Hun,Enu", "fr_FR.UTF-8", {"Hun=Hungarian", "Enu=English (United States)"}, "Hun"},
        {"Eng,Xyz,Csy", "C", {"Eng=English (United Kingdom)", "Csy=Czech"}, "Eng"},
        {"Pol,Esn,Ita,Fra", "pl_PL.UTF-8",
         {"Pol=Polish", "Esn=Spanish (International Sort)", "Ita=Italian (Italy)", "Fra=French (France)"}, "Pol"},
    };
    for (const Case& c : cases) {
        ::setenv("LANG", c.lang, 1);
        const TStrings list = BuildLanguageList(c.languages);
        EXPECT_EQ(list, c.list) << c.languages;
        EXPECT_EQ(InitialLanguage(list), c.initial) << c.languages << " with LANG=" << c.lang;
    }
}

TEST_F(VariablesTest, SetLanguageChoosesFileCharsetAndProgramName) {
    // The [Variables.Rus] section gives ProgramName a different byte string that applies only
    // while the Rus language is set.
    writePresetup("Narvi.ini", "[Variables]\nProgramName=Pirkel\n[Variables.Rus]\nProgramName=\xCF\xE8\xF0\xEA\xE5\xEB\n");
    // Message 1 uses a variable and a bar pair; message 11 has a "%s" placeholder.
    writePresetup("Enu.lng", "[Strings]\n1=The %ProgramName% is not completely installed.||Abort?\n"
                             "11=Can't extract file \"%s\".\n");
    // Message 2 appears in both [Strings] and [Strings.Rus], which tests the order in which the
    // sections are searched.
    writePresetup("Rus.lng", "[Strings]\n1=Russian one\n2=Russian two\n[Strings.Rus]\n2=Override two\n");
    std::vector<std::string> captions;
    // Records every program name that SetLanguage announces, in order.
    CommonState().OnProgramNameChanged = [&](const std::string& name) { captions.push_back(name); };

    SetLanguage("Enu");
    EXPECT_EQ(CommonState().LangFile, "C:\\Temp1\\NV000001\\Enu.lng");
    // Charset 1 for Enu and 204 for Rus match the LanguageCharset table tested below.
    EXPECT_EQ(CommonState().FontCharset, 1);
    EXPECT_EQ(CommonState().ProgramName, "Pirkel");
    // GetMessage expands variables and turns "||" into "\r".
    EXPECT_EQ(GetMessage(1), "The Pirkel is not completely installed.\rAbort?");
    // The argument's own "%s" and "%d" must appear literally in the result, not be formatted
    // again.
    EXPECT_EQ(FormatMessageText(GetMessage(11), "Data\\%s%d.txt"), "Can't extract file \"Data\\%s%d.txt\".")
        << "the argument is inserted as text";
    // A message number missing from every section gives an empty string.
    EXPECT_EQ(GetMessage(99), "");

    SetLanguage("Rus");
    EXPECT_EQ(CommonState().LangFile, "C:\\Temp1\\NV000001\\Rus.lng");
    EXPECT_EQ(CommonState().FontCharset, 204);
    EXPECT_EQ(CommonState().ProgramName, "\xCF\xE8\xF0\xEA\xE5\xEB");
    EXPECT_EQ(GetMessage(1), "Russian one");
    EXPECT_EQ(GetMessage(2), "Override two") << "the per-language section wins";
    // SetLanguage also stores the chosen code in the LangStr variable.
    EXPECT_EQ(GetVariable("LangStr"), "Rus");

    SetLanguage("Xyz");
    // With no Xyz.lng file, the program name returns to its [Variables] value, and that change is
    // announced too.
    EXPECT_EQ(CommonState().LangFile, "C:\\Temp1\\NV000001\\Enu.lng") << "unknown language falls back to Enu.lng";
    EXPECT_EQ(captions, (std::vector<std::string>{"Pirkel", "\xCF\xE8\xF0\xEA\xE5\xEB", "Pirkel"}));
    SetLanguage("Enu");
    // Setting Enu again leaves the name unchanged, so no fourth callback is made.
    EXPECT_EQ(captions.size(), 3u) << "an unchanged name is not announced";
}

TEST(LanguageCharset, CodesAndCodePages) {
    struct Case {
        const char* code;
        int charset;
        int codePage;
    };
    // Codes match case-insensitively and only as whole strings, so "RUSSIAN" and "" fall to the
    // default charset 1 and code page 1252. Each non-default charset is expected to pair with one
    // code page: 204 with 1251, 161 with 1253, 162 with 1254, 186 with 1257 and 238 with 1250.
    const Case cases[] = {
        {"RUS", 204, 1251}, {"bel", 204, 1251}, {"Srb", 204, 1251}, {"UKR", 204, 1251}, {"ELL", 161, 1253},
        {"TRK", 162, 1254}, {"ETI", 186, 1257}, {"lth", 186, 1257}, {"LVI", 186, 1257}, {"HUN", 238, 1250},
        {"CSY", 238, 1250}, {"PLK", 238, 1250}, {"Pol", 238, 1250}, {"SRL", 238, 1250}, {"SQI", 238, 1250},
        {"ENU", 1, 1252},   {"DEU", 1, 1252},   {"", 1, 1252},      {"RUSSIAN", 1, 1252},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageCharset(c.code), c.charset) << c.code;
        // The code page is taken from the charset result, so each case checks both mappings in a
        // chain.
        EXPECT_EQ(CharsetCodePage(LanguageCharset(c.code)), c.codePage) << c.code;
    }
}

TEST(Locale, HostNamesAndDates) {
    struct Case {
        const char* host;
        const char* abbrev;  // nullptr: unknown
    };
    // Encoding and modifier suffixes such as ".KOI8-R" or "@euro" do not affect the match. An
    // unknown territory, as in "fr_XX", still finds the language's main locale. An unknown
    // language, "C", "POSIX" and the empty string find nothing.
    const Case cases[] = {
        {"hu_HU.UTF-8", "HUN"}, {"en_US", "ENU"},      {"de_DE.UTF-8@euro", "DEU"}, {"de_AT.UTF-8", "DEA"},
        {"en_GB.UTF-8", "ENG"}, {"fr_XX", "FRA"},      {"es_ES.UTF-8", "ESN"},      {"pl_PL", "PLK"},
        {"cs_CZ", "CSY"},       {"it_IT", "ITA"},      {"ru_RU.KOI8-R", "RUS"},     {"C", nullptr},
        {"POSIX", nullptr},     {"", nullptr},         {"xx_YY", nullptr},
    };
    for (const Case& c : cases) {
        const platform::LocaleInfo* l = platform::findLocaleByHostName(c.host);
        if (!c.abbrev) {
            EXPECT_EQ(l, nullptr) << c.host;
            continue;
        }
        ASSERT_NE(l, nullptr) << c.host;
        EXPECT_STREQ(l->abbrev, c.abbrev) << c.host;
    }
    ::setenv("LANG", "C.UTF-8", 1);
    // For "C.UTF-8" and for an unset LANG, userDefaultLocale is expected to fall back to ENU.
    EXPECT_STREQ(platform::userDefaultLocale().abbrev, "ENU");
    ::unsetenv("LANG");
    EXPECT_STREQ(platform::userDefaultLocale().abbrev, "ENU");

    // "M" and "d" print without padding and "MM" and "dd" pad to two digits. "yy" keeps the last
    // two digits of the year, and other characters are copied as they stand.
    EXPECT_EQ(platform::formatShortDate("M/d/yyyy", 2021, 5, 8), "5/8/2021");
    EXPECT_EQ(platform::formatShortDate("yyyy. MM. dd.", 2021, 5, 8), "2021. 05. 08.");
    EXPECT_EQ(platform::formatShortDate("dd.MM.yy", 2021, 12, 31), "31.12.21");

    // Enumeration order is by primary, then sublanguage identifier.
    const auto& all = platform::systemLocales();
    // The key primary*64+sub must rise strictly, which checks both the order and the absence of
    // duplicates. It orders correctly only while every sub is below 64.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].primary * 64 + all[i - 1].sub, all[i].primary * 64 + all[i].sub) << all[i].abbrev;
}

}  // namespace
