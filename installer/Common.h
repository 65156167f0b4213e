// Variables and language strings of the installer.
//
// Every text the installer shows and every path and value of its scripts may
// hold %Name% references to the variable table. The table holds predefined
// variables of the machine and the set-up, then the configuration's
// [Variables] and [Variables.<language>] sections; values are stored
// unexpanded and expanded when used. All user-visible texts come from the
// language file <LangStr>.lng of the pre-setup folder (Enu.lng when missing),
// with per-language override sections ("Strings.Rus").
//
// The state is the set-up's own and exists once per process; the free
// functions below work on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "installer_common/nvStrUtils.h"

// Expansion that grows a text beyond this (or, for a longer text, by more
// than this) stops as a reference loop would.
const size_t kMaxExpandedLength = 65536;
// Passes after which an expansion counts as an infinite reference.
const int kMaxExpandPasses = 100;

struct TCommonState {
    TStrings Variables;            // "Name=Value" lines, values unexpanded
    std::string LangStr;           // current language code, e.g. "Rus"
    std::string LangFile;          // the current language file (Windows path)
    std::string ProgramFile;       // full path of the running installer; its folder is SourcePath
    std::string PresetupFolder;    // the temporary pre-setup folder, with a trailing '\'
    std::string ConfigFile;        // PresetupFolder + "Narvi.ini"
    std::string InstallPath;       // the current installation folder
    std::string ProgramName = "Setup";  // display name; "Setup" until the first SetLanguage
    int FontCharset = 1;           // character set of the three configured fonts
    // Called when SetLanguage changed the program name (main window caption,
    // application title, repaint).
    std::function<void(const std::string& name)> OnProgramNameChanged;
};

// The process's set-up state.
TCommonState& CommonState();

// Replaces %Name% references (case-sensitive) pass by pass until nothing
// changes. A loop (more than 100 passes, or growth beyond 64 KiB) shows
// "Infinite reference in the string \"%s\"!" and returns Text unexpanded.
std::string Expand(const std::string& Text);
// Every "||" becomes a carriage return, then Expand.
std::string ExpandText(const std::string& Text);

// ExpandText of the stored value; empty when the variable is missing.
std::string GetVariable(const std::string& Name);
// Stores Value unchanged (replacing a variable of that name in any case).
void SetVariable(const std::string& Name, const std::string& Value);
// Stores Path without a trailing '\' (a drive root such as "C:\" keeps it).
void SetPathVariable(const std::string& Name, const std::string& Path);

// Key Number of Section in the language file, overridden by the same key of
// Section + "." + LangStr, then ExpandText; empty when missing.
std::string GetLangString(const std::string& Section, const std::string& Key);
std::string GetLangString(const std::string& Section, int Number);
// GetLangString("Strings", Number).
std::string GetMessage(int Number);

// Rebuilds the whole variable table.
void BuildVariables();

// Sets the language: language file, font character set, variables, program name.
void SetLanguage(const std::string& Code);

// The language list from [Config] Languages: "CODE=Name" lines of the
// languages the machine knows; "ENU=English (USA)" when none is known.
TStrings BuildLanguageList(const std::string& Languages);
// The user's default language when the list holds it, else the first code.
std::string InitialLanguage(const TStrings& LanguageList);

// Font character set of a language code (204 Cyrillic, 161 Greek, 162
// Turkish, 186 Baltic, 238 Central European, 1 the system's default).
int LanguageCharset(const std::string& Code);
// Windows code page of a character set, for showing texts on the host.
int CharsetCodePage(int Charset);

// Fills the first "%s" of a text from a language file with Argument, as text.
std::string FormatMessageText(const std::string& Text, const std::string& Argument);
