/*
 * Holds a fixed table of locales and answers lookups by identifier pair or by host locale name,
 * picks the user's default from LANG, and renders dates in a short date format. Host-name matching
 * splits both LANG and each entry's iso field with the same splitHostName, so entries are compared
 * by language, country and modifier. Lookups return pointers into the static table, valid for the
 * whole run.
 */
#include "platform/locale/locale.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Ordered by primary, then sublanguage identifier.
const std::vector<LocaleInfo> kLocales = {
    {0x01, 1, "ARA", "Arabic (Saudi Arabia)", "ar_SA", "dd/MM/yy"},
    {0x02, 1, "BGR", "Bulgarian", "bg_BG", "dd.M.yyyy"},
    {0x04, 1, "CHT", "Chinese (Taiwan)", "zh_TW", "yyyy/M/d"},
    {0x04, 2, "CHS", "Chinese (PRC)", "zh_CN", "yyyy-M-d"},
    {0x05, 1, "CSY", "Czech", "cs_CZ", "d.M.yyyy"},
    {0x06, 1, "DAN", "Danish", "da_DK", "dd-MM-yyyy"},
    {0x07, 1, "DEU", "German (Germany)", "de_DE", "dd.MM.yyyy"},
    {0x07, 2, "DES", "German (Switzerland)", "de_CH", "dd.MM.yyyy"},
    {0x07, 3, "DEA", "German (Austria)", "de_AT", "dd.MM.yyyy"},
    {0x08, 1, "ELL", "Greek", "el_GR", "d/M/yyyy"},
    {0x09, 1, "ENU", "English (United States)", "en_US", "M/d/yyyy"},
    {0x09, 2, "ENG", "English (United Kingdom)", "en_GB", "dd/MM/yyyy"},
    {0x09, 3, "ENA", "English (Australia)", "en_AU", "d/MM/yyyy"},
    {0x09, 4, "ENC", "English (Canada)", "en_CA", "dd/MM/yyyy"},
    {0x09, 5, "ENZ", "English (New Zealand)", "en_NZ", "d/MM/yyyy"},
    {0x09, 6, "ENI", "English (Ireland)", "en_IE", "dd/MM/yyyy"},
    {0x0A, 1, "ESP", "Spanish (Traditional Sort)", "es_ES@traditional", "dd/MM/yyyy"},
    {0x0A, 2, "ESM", "Spanish (Mexico)", "es_MX", "dd/MM/yyyy"},
    {0x0A, 3, "ESN", "Spanish (International Sort)", "es_ES", "dd/MM/yyyy"},
    {0x0B, 1, "FIN", "Finnish", "fi_FI", "d.M.yyyy"},
    {0x0C, 1, "FRA", "French (France)", "fr_FR", "dd/MM/yyyy"},
    {0x0C, 2, "FRB", "French (Belgium)", "fr_BE", "dd/MM/yyyy"},
    {0x0C, 3, "FRC", "French (Canada)", "fr_CA", "yyyy-MM-dd"},
    {0x0C, 4, "FRS", "French (Switzerland)", "fr_CH", "dd.MM.yyyy"},
    {0x0D, 1, "HEB", "Hebrew", "he_IL", "dd/MM/yyyy"},
    {0x0E, 1, "HUN", "Hungarian", "hu_HU", "yyyy. MM. dd."},
    {0x0F, 1, "ISL", "Icelandic", "is_IS", "d.M.yyyy"},
    {0x10, 1, "ITA", "Italian (Italy)", "it_IT", "dd/MM/yyyy"},
    {0x10, 2, "ITS", "Italian (Switzerland)", "it_CH", "dd.MM.yyyy"},
    {0x11, 1, "JPN", "Japanese", "ja_JP", "yyyy/MM/dd"},
    {0x12, 1, "KOR", "Korean", "ko_KR", "yyyy-MM-dd"},
    {0x13, 1, "NLD", "Dutch (Netherlands)", "nl_NL", "d-M-yyyy"},
    {0x13, 2, "NLB", "Dutch (Belgium)", "nl_BE", "d/MM/yyyy"},
    {0x14, 1, "NOR", "Norwegian (Bokmal)", "nb_NO", "dd.MM.yyyy"},
    {0x14, 2, "NON", "Norwegian (Nynorsk)", "nn_NO", "dd.MM.yyyy"},
    {0x15, 1, "PLK", "Polish", "pl_PL", "yyyy-MM-dd"},
    {0x16, 1, "PTB", "Portuguese (Brazil)", "pt_BR", "d/M/yyyy"},
    {0x16, 2, "PTG", "Portuguese (Portugal)", "pt_PT", "dd-MM-yyyy"},
    {0x18, 1, "ROM", "Romanian", "ro_RO", "dd.MM.yyyy"},
    {0x19, 1, "RUS", "Russian", "ru_RU", "dd.MM.yyyy"},
    {0x1A, 1, "HRV", "Croatian", "hr_HR", "d.M.yyyy"},
    {0x1A, 2, "SRL", "Serbian (Latin)", "sr_RS@latin", "d.M.yyyy"},
    {0x1A, 3, "SRB", "Serbian (Cyrillic)", "sr_RS", "d.M.yyyy"},
    {0x1B, 1, "SKY", "Slovak", "sk_SK", "d. M. yyyy"},
    {0x1C, 1, "SQI", "Albanian", "sq_AL", "yyyy-MM-dd"},
    {0x1D, 1, "SVE", "Swedish", "sv_SE", "yyyy-MM-dd"},
    {0x1F, 1, "TRK", "Turkish", "tr_TR", "dd.MM.yyyy"},
    {0x22, 1, "UKR", "Ukrainian", "uk_UA", "dd.MM.yyyy"},
    {0x23, 1, "BEL", "Belarusian", "be_BY", "dd.MM.yyyy"},
    {0x24, 1, "SLV", "Slovenian", "sl_SI", "d.M.yyyy"},
    {0x25, 1, "ETI", "Estonian", "et_EE", "d.MM.yyyy"},
    {0x26, 1, "LVI", "Latvian", "lv_LV", "yyyy.MM.dd."},
    {0x27, 1, "LTH", "Lithuanian", "lt_LT", "yyyy.MM.dd"},
};

// "hu_HU.UTF-8@x" -> language "hu", country "HU", modifier "x".
void splitHostName(const std::string& name, std::string& language, std::string& country, std::string& modifier) {
    // The '@' part is cut first, then any '.' encoding of the rest; "de_AT@euro" gives "de", "AT",
    // "euro", and a name with no '_' gives an empty country.
    const size_t at = name.find('@');
    modifier = at == std::string::npos ? std::string() : name.substr(at + 1);
    std::string base = name.substr(0, at);
    base = base.substr(0, base.find('.'));
    const size_t underscore = base.find('_');
    language = base.substr(0, underscore);
    country = underscore == std::string::npos ? std::string() : base.substr(underscore + 1);
}

// Pads with leading zeros up to width but never truncates: 5 at width 2 is "05", 2021 at width 2
// stays "2021".
void appendNumber(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
    out += digits;
}

}  // namespace

const std::vector<LocaleInfo>& systemLocales() { return kLocales; }

const LocaleInfo* findLocale(uint16_t primary, uint16_t sub) {
    for (const LocaleInfo& l : kLocales)
        if (l.primary == primary && l.sub == sub) return &l;
    return nullptr;
}

const LocaleInfo* findLocaleByHostName(const std::string& hostName) {
    std::string language, country, modifier;
    splitHostName(hostName, language, country, modifier);
    // An empty LANG, or one starting with '_', '.' or '@', has no language and matches nothing.
    if (language.empty()) return nullptr;
    const LocaleInfo* firstOfLanguage = nullptr;
    for (const LocaleInfo& l : kLocales) {
        std::string lLanguage, lCountry, lModifier;
        splitHostName(l.iso, lLanguage, lCountry, lModifier);
        if (lLanguage != language) continue;
        // The modifier must match too: "es_ES" passes the traditional-sort entry and returns
        // Spanish (International Sort), while "de_AT@euro" matches no entry exactly and falls back
        // to German (Germany).
        if (lCountry == country && lModifier == modifier) return &l;
        // Only the first entry of the language is remembered, so the fallback follows table order.
        if (!firstOfLanguage) firstOfLanguage = &l;
    }
    return firstOfLanguage;
}

const LocaleInfo& userDefaultLocale() {
    const char* lang = std::getenv("LANG");
    const LocaleInfo* found = lang ? findLocaleByHostName(lang) : nullptr;
    // LANG values such as "C" or "POSIX" name no table language and get English (United States);
    // the table holds that pair, so the dereference has an entry.
    return found ? *found : *findLocale(0x09, 1);
}

std::string formatShortDate(const std::string& format, int year, int month, int day) {
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // Counts a run of the same letter so that the whole run is handled as one field.
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == 'd') {
            // Two or more d or M letters give at least two digits, one gives as few as needed: 8
            // comes out as "08" or "8".
            appendNumber(out, day, run >= 2 ? 2 : 1);
        } else if (c == 'M') {
            appendNumber(out, month, run >= 2 ? 2 : 1);
        } else if (c == 'y') {
            // Three or more y give the year padded to four digits, fewer give its last two: 2021
            // as "21", 2005 as "05".
            if (run >= 3) appendNumber(out, year, 4);
            else appendNumber(out, year % 100, 2);
        } else {
            // Any other character, repeated or not, is copied as literal text; "yyyy. MM. dd."
            // with year 2021, month 5, day 8 gives "2021. 05. 08.".
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

}  // namespace platform
