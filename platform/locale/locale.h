// The machine's locales: the table the system would enumerate, with each
// locale's three-letter abbreviation and language name as the system gives
// them (names in English, the system's own language here), its short date
// format, and the user's default locale taken from the host's LANG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct LocaleInfo {
    uint16_t primary;        // primary language identifier (1 - 80)
    uint16_t sub;            // sublanguage identifier (1 - 32)
    const char* abbrev;      // three-letter abbreviated language name, "ENU"
    const char* name;        // full language name, "English (United States)"
    const char* iso;         // host locale name, "en_US"
    const char* shortDate;   // short date format: d, dd, M, MM, yy, yyyy and literal text
};

// Every locale of the machine, ordered by primary then sublanguage identifier
// (the order the system enumerates them in).
const std::vector<LocaleInfo>& systemLocales();

// The locale of an identifier pair; nullptr when the machine has none.
const LocaleInfo* findLocale(uint16_t primary, uint16_t sub);

// The locale of a host locale name such as "hu_HU.UTF-8" or "de_AT@euro":
// the exact language and country, else the first locale of that language;
// nullptr when the language is unknown.
const LocaleInfo* findLocaleByHostName(const std::string& hostName);

// The user's default locale: from LANG, English (United States) when LANG
// names no known language.
const LocaleInfo& userDefaultLocale();

// A date in a short date format ("M/d/yyyy" gives "5/8/2021").
std::string formatShortDate(const std::string& format, int year, int month, int day);

}  // namespace platform
