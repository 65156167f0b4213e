// Registry access of the installer and the uninstaller by one text path:
// ROOT\key\...\value, e.g. "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\ProgramFilesDir".
//
// - ROOT is "HKCR", "HKCU", "HKLM" or "HKU", compared exactly (upper case).
//   Any other token, long names and lower case included, is not supported:
//   every operation on such a path fails (false, or the Default).
// - The value name is everything after the last '\' outside quotes ('"' and
//   '\'' pair with the same character). A value name in single quotes loses
//   its quotes ('' inside stands for '), so it may contain '\'.
// - A path ending with '\' names the key itself; its empty value name is the
//   key's default value.
//
// Every operation opens the registry of the current system root
// (platform/sysroot) and keeps nothing open between calls.
#pragma once

#include <string>

#include "installer_common/nvStrUtils.h"
#include "platform/registry/registry.h"

// A registry path taken apart.
struct TRegPath {
    bool Supported = false;        // the root token is one of the four
    platform::RegRoot Root{};      // the root it names
    std::string Key;               // key path below the root ("" = the root key)
    std::string ValueName;         // value name ("" = default value), quotes removed
};

// Splits a registry path as described above.
TRegPath SplitRegPath(const std::string& Path);

// The value-name part of a path for `Name`: unchanged when it holds no '\'
// and no quote, else in single quotes with ' doubled. KeyPath + "\" +
// RegQuoteValueName(Name) names the value exactly.
std::string RegQuoteValueName(const std::string& Name);

// The value's text (read through a 1,024-byte buffer, up to its first zero
// byte), or Default when it cannot be read or does not fit.
std::string RegReadString(const std::string& Path, const std::string& Default);
// The value's 4 bytes as a number, or Default when it cannot be read or is
// not 4 bytes long.
int32_t RegReadInteger(const std::string& Path, int32_t Default);
// Create the key when needed and write a REG_SZ / REG_DWORD value.
bool RegWriteString(const std::string& Path, const std::string& Text);
bool RegWriteInteger(const std::string& Path, int32_t Number);
// The key named by Path + "\" exists.
bool RegKeyExists(const std::string& Path);
// The value named by Path exists.
bool RegValueExists(const std::string& Path);
bool RegDeleteValue(const std::string& Path);
// Deletes the key Path names with all its subkeys and values (one change of
// the store: never half done).
bool RegDeleteKey(const std::string& Path);
// The value when it exists, else the key when it exists; false otherwise.
bool RegDelete(const std::string& Path);
// Clears Strings and fills it with the names of the subkeys / values of the
// key Path + "\" (names longer than 1,024 characters are left out).
void RegEnumKeys(const std::string& Path, TStrings& Strings);
void RegEnumValues(const std::string& Path, TStrings& Strings);
