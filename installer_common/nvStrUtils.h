// String helpers shared by the installer and the uninstaller: 8-bit texts in
// the system's ANSI code page (the system root's), case-insensitive comparison as the
// system does it for file, section and key names, the numeric conversion the
// INI model relies on, and "Name=Value" line lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An ordered list of text lines; the INI model and the variable table use it
// both for plain lists and for lists of "Name=Value" lines.
using TStrings = std::vector<std::string>;

// Upper and lower case of one ANSI character, by the letters of the system
// root's code page (see platform/text/casefold.h).
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);

// Upper-cased copy of an ANSI text.
std::string AnsiUpperCase(const std::string& text);

// Case-insensitive comparison of ANSI texts: <0, 0 or >0.
int AnsiCompareText(const std::string& a, const std::string& b);

// True when the texts are equal without regard to letter case.
bool SameText(const std::string& a, const std::string& b);

// True when the part of `line` before its first '=' (the whole line if none)
// equals `name` without regard to letter case. Allocates nothing.
bool LineNameIs(const std::string& line, const std::string& name);

// Removes blanks and control characters (codes up to 0x20) at both ends.
std::string Trim(const std::string& text);

// Decimal or "$"-prefixed hexadecimal 32-bit integer: optional leading
// blanks, optional sign, at least one digit, nothing after the digits.
// False (and `value` untouched) when the text is no such number or overflows.
bool TryStrToInt(const std::string& text, int32_t& value);

// TryStrToInt with a default for texts that are no number.
int32_t StrToIntDef(const std::string& text, int32_t defaultValue);

// Decimal text of a number.
std::string IntToStr(int64_t value);

// Part of a "Name=Value" line before the first '=' (the whole line if none).
std::string LineName(const std::string& line);

// Part of a "Name=Value" line after the first '=' (empty if none).
std::string LineValue(const std::string& line);

// Index of the first line whose name equals `name` (case-insensitive), -1 if none.
int IndexOfName(const TStrings& lines, const std::string& name);

// Value of the line named `name`, empty when there is none.
std::string ValueOfName(const TStrings& lines, const std::string& name);

// Replaces the value of the line named `name`, or appends "name=value".
void SetValueOfName(TStrings& lines, const std::string& name, const std::string& value);

// Replaces the first "%s" of `pattern` by `argument` as plain text. Texts from
// files are never used as format strings, so a stray "%d" in them is harmless.
std::string ReplaceFirstS(const std::string& pattern, const std::string& argument);

// Splits `text` at every `separator`; each item is trimmed (see Trim).
TStrings SplitTrimmed(const std::string& text, char separator);
