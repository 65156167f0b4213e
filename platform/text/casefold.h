// Letter case in the Windows code pages, as the system compares the names of
// files, INI sections and keys and registry keys: a byte's upper or lower
// case is the letter of the other case in the same code page (a letter whose
// partner the code page lacks, and every other byte, stays as it is).
#pragma once

#include <cstdint>

namespace platform {

struct CaseTable {
    unsigned char upper[256];  // upper case of each byte
    unsigned char lower[256];  // lower case of each byte
};

// The tables of one code page, built on first use and kept for the life of
// the process (the reference stays valid).
const CaseTable& caseTable(int codePage);

// The code page names are compared in: the ANSI code page of the system root
// in use (set when currentSystemRoot opens one), 1252 until then.
const CaseTable& activeCaseTable();
int activeCodePage();
void setActiveCodePage(int codePage);

// Simple upper and lower case of a Unicode code point for the scripts the
// Windows code pages hold (Latin, Greek, Cyrillic); others stay as they are.
uint32_t upperCodePoint(uint32_t c);
uint32_t lowerCodePoint(uint32_t c);

}  // namespace platform
