/*
 * Builds the ANSI string helpers on the system root's active case table. Every case-insensitive
 * test maps each byte through that table's upper-case column, so results follow that code page
 * rather than the C locale. LineNameIs is the allocation-free matcher that IndexOfName, and
 * through it ValueOfName and SetValueOfName, use to find lines by name. The number parser works on
 * 64-bit intermediates so range checks happen before any wrap.
 */
#include "installer_common/nvStrUtils.h"

#include <climits>

#include "platform/text/casefold.h"

// The byte is indexed as unsigned, so characters 0x80 to 0xFF map through the table rather than to
// a negative index.
unsigned char AnsiUpperChar(unsigned char c) { return platform::activeCaseTable().upper[c]; }

unsigned char AnsiLowerChar(unsigned char c) { return platform::activeCaseTable().lower[c]; }

std::string AnsiUpperCase(const std::string& text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
    return result;
}

// Upper-cased bytes are compared as unsigned values up to the shorter length; after that the
// shorter text sorts first, so "ab" against "ABC" gives -1.
int AnsiCompareText(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = AnsiUpperChar(static_cast<unsigned char>(a[i]));
        const int cb = AnsiUpperChar(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

bool LineNameIs(const std::string& line, const std::string& name) {
    // The line must be exactly the name, or the name followed by '='.
    if (line.size() < name.size()) return false;
    if (line.size() > name.size() && line[name.size()] != '=') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // A '=' inside the compared part means the line's name already ended there. For line
        // "a=b=c" and name "a=b" this rejects the match, as LineName gives "a".
        if (line[i] == '=') return false;
        if (AnsiUpperChar(static_cast<unsigned char>(line[i])) != AnsiUpperChar(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

bool TryStrToInt(const std::string& text, int32_t& value) {
    // Only spaces are skipped here; a leading tab makes the text no number. The sign comes before
    // any '$'.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    size_t digits = 0;
    if (i < text.size() && text[i] == '$') {
        // Hexadecimal texts may spell any 32-bit pattern ("$FFFFFFFF" is -1).
        for (++i; i < text.size(); ++i, ++digits) {
            const char c = text[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            magnitude = magnitude * 16 + d;
            if (magnitude > 0xFFFFFFFFLL) return false;
        }
        if (digits == 0) return false;
        uint32_t bits = static_cast<uint32_t>(magnitude);
        // A negative hex value is the two's complement of its pattern, so "-$1" gives 0xFFFFFFFF,
        // which is -1.
        if (negative) bits = 0u - bits;
        value = static_cast<int32_t>(bits);
        return true;
    }
    for (; i < text.size(); ++i, ++digits) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        // Decimal digits may reach INT32_MAX + 1 so that "-2147483648" parses; the range check
        // below then rejects "2147483648" without a sign.
        if (magnitude > static_cast<int64_t>(INT32_MAX) + 1) return false;
    }
    if (digits == 0) return false;
    if (negative) magnitude = -magnitude;
    if (magnitude > INT32_MAX || magnitude < INT32_MIN) return false;
    // value is assigned only here and in the hex branch, so every failure leaves it untouched.
    value = static_cast<int32_t>(magnitude);
    return true;
}

int32_t StrToIntDef(const std::string& text, int32_t defaultValue) {
    int32_t value = defaultValue;
    return TryStrToInt(text, value) ? value : defaultValue;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string LineName(const std::string& line) {
    const size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(0, eq);
}

std::string LineValue(const std::string& line) {
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int IndexOfName(const TStrings& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (LineNameIs(lines[i], name)) return static_cast<int>(i);
    return -1;
}

std::string ValueOfName(const TStrings& lines, const std::string& name) {
    const int i = IndexOfName(lines, name);
    return i < 0 ? std::string() : LineValue(lines[i]);
}

void SetValueOfName(TStrings& lines, const std::string& name, const std::string& value) {
    const int i = IndexOfName(lines, name);
    if (i < 0) lines.push_back(name + "=" + value);
    else lines[i] = LineName(lines[i]) + "=" + value;
}

std::string ReplaceFirstS(const std::string& pattern, const std::string& argument) {
    const size_t at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    // Only the first "%s" is replaced, and an argument holding "%s" is inserted as it is.
    return pattern.substr(0, at) + argument + pattern.substr(at + 2);
}

TStrings SplitTrimmed(const std::string& text, char separator) {
    TStrings items;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // Every separator yields one more item, empty ones included: "a,,b" gives "a", "" and "b",
        // and an empty text gives one empty item.
        items.push_back(Trim(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return items;
}
