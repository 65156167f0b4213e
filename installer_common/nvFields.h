// The comma-separated fields of the installer's lines (install scripts,
// program lines, log keys), shared by the installer and the uninstaller.
#pragma once

#include <string>

#include "installer_common/nvStrUtils.h"

// Splits a line of comma-separated fields. A field may be enclosed in '"' or
// '\'': the quote opens only at the start of the field and closes at the same
// character or at the end of the line, so it can hold commas. The quotes stay
// in the field (callers strip them as each field requires).
TStrings SplitFields(const std::string& Line);
// Field Index of Fields, "" when missing.
std::string FieldAt(const TStrings& Fields, size_t Index);
// Removes one pair of Quote characters around Text.
std::string StripQuote(const std::string& Text, char Quote);
// Field Index without the single quotes a line may put around it; "" when
// missing.
std::string FieldValue(const TStrings& Fields, size_t Index);

// A program line of the scripts, the configuration and the log ([PreRunApp],
// [RunApp]): "File,Parameters,Directory,Show,Message,Wait".
struct TProgramLine {
    std::string File;        // program, document or folder (double quotes removed)
    std::string Parameters;  // command-line parameters
    std::string Directory;   // working folder ("" = none)
    int Show = 1;            // 0 hidden, 1 normal, 2 maximised, 3 minimised (default 1)
    std::string Message;     // shown while it runs (double quotes removed; "" = none)
    bool Wait = true;        // wait for it: the field is empty or "1"
};
TProgramLine ParseProgramLine(const std::string& Line);
// A boolean field or key: true only for "1".
inline bool IsTrue(const std::string& Text) { return Text == "1"; }
// The item of a log line that lists a path: the whole line without its final
// '=' (a path may itself contain '=').
std::string LogLineItem(const std::string& Line);
