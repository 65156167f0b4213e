/*
 * Implements the token-level rules of the scene source: splitting a line into bare and quoted
 * tokens, turning names between UTF-8 and Windows-1250, and printing and reading numbers.
 * tokenizeLine and formatName are inverses: formatName leaves a name bare only when the tokenizer
 * would read it back to the same bytes and not as a reserved word or a number. formatFloat and
 * parseFloat form the same kind of pair for f32 bit patterns. parseInteger is shared by number
 * fields, by "bits:" floats and by formatName's number test.
 */
#include "tools/scenec/source_syntax.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/codepage.h"

namespace scenec {

namespace {

// formatName quotes any name equal to one of these, so a name spelled "==" or "->" is written as a
// quoted token.
const char* const kReserved[] = {"and", "or", "empty", "never", "when", "chance", "end", "->",
                                 "==", "!=", "<", ">", "<=", ">="};

// Returns 0..15, or -1 for anything else; parseInteger also uses it in base 10 and rejects digits
// of 10 or more, so "1a" fails there.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A Windows-1250 byte that reads back from its UTF-8 form and is printable.
bool plainByte(unsigned char b) {
    // Control characters and DEL always need an escape.
    if (b < 0x20 || b == 0x7F) return false;
    if (b < 0x80) return true;
    // A byte counts as plain only if it survives a round trip: byte to UTF-8 and back to the same
    // single byte.
    const std::string utf8 = platform::codePageToUtf8(std::string(1, static_cast<char>(b)), 1250);
    if (utf8 == "\xEF\xBF\xBD") return false;  // U+FFFD: undefined in the code page
    // Non-breaking and soft hyphen look like nothing in a source; keep them visible.
    if (b == 0xA0 || b == 0xAD) return false;
    // Any byte that fails the round trip is written as \xNN by formatName.
    return platform::utf8ToCodePage(utf8, 1250) == std::string(1, static_cast<char>(b));
}

}  // namespace

// Exact, case-sensitive match, so "And" is not reserved.
bool isReservedWord(const std::string& text) {
    for (const char* w : kReserved)
        if (text == w) return true;
    return false;
}

// Clears `tokens` first, so on an error they hold only the tokens read so far. Space, tab and CR
// separate tokens, so CRLF lines need no extra handling. '#' starts a comment only where a token
// would begin: "ab#c" stays one bare token.
bool tokenizeLine(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            // Escaped bytes go straight into the name, so plain text is converted in runs between
            // escapes. A '?' in the converted bytes that was not in the UTF-8 text is taken as a
            // character the code page cannot hold, and marks the token invalid.
            std::string pending;  // UTF-8 text not yet converted to the name
            auto flush = [&]() {
                if (pending.empty()) return;
                const std::string bytes = platform::utf8ToCodePage(pending, 1250);
                if (!platform::isValidUtf8(pending) ||
                    (bytes.find('?') != std::string::npos && pending.find('?') == std::string::npos))
                    t.valid = false;
                t.name += bytes;
                pending.clear();
            };
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    pending += d;
                    continue;
                }
                // A backslash at the very end of the line leaves `closed` false and is reported as
                // an unclosed quote.
                if (i >= line.size()) break;
                const char e = line[i++];
                if (e == '"' || e == '\\') {
                    t.text += e;
                    pending += e;
                } else if (e == 'x' && i + 1 < line.size() && hexDigit(line[i]) >= 0 && hexDigit(line[i + 1]) >= 0) {
                    const char b = static_cast<char>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
                    i += 2;
                    flush();
                    // For example, \xA0 puts the byte 0xA0 in the name even though plainByte
                    // rejects it as a bare character.
                    t.name += b;
                    t.text += b;
                } else {
                    error = std::string("unknown escape \\") + e + " in a quoted text (use \\\", \\\\ or \\xNN)";
                    return false;
                }
            }
            if (!closed) {
                error = "a quoted text is not closed";
                return false;
            }
            // Converts the text after the last escape; an empty quoted "" still yields a token,
            // with empty text and name.
            flush();
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
            t.name = platform::utf8ToCodePage(t.text, 1250);
            if (!platform::isValidUtf8(t.text) ||
                (t.name.find('?') != std::string::npos && t.text.find('?') == std::string::npos))
                t.valid = false;
        }
        // Every token is pushed, including invalid ones; callers decide whether `valid` matters.
        tokens.push_back(std::move(t));
    }
    return true;
}

// An empty name is never bare, so it is written as "" and stays a token. '#' only matters at the
// start, since inside a bare token the tokenizer keeps it.
std::string formatName(const std::string& bytes) {
    bool bare = !bytes.empty() && !isReservedWord(bytes) && bytes[0] != '"' && bytes[0] != '#';
    for (unsigned char b : bytes)
        if (!plainByte(b) || b == ' ' || b == '"' || b == '\\' || b == '=') bare = false;
    // A bare name that looks like a number would be read as an index.
    int64_t ignored;
    // Names such as "12", "-5" or "0x1F" would read back as numbers, so they are quoted.
    // parseInteger caps values at 40 bits, so a digit string above that limit does not count as a
    // number here.
    if (bare && parseInteger(bytes, INT64_MIN, INT64_MAX, ignored)) bare = false;
    if (bare) return platform::codePageToUtf8(bytes, 1250);
    // In the quoted form, space is plain and stays as is, and quote and backslash are escaped.
    // Bytes without a round trip become uppercase \xNN, for example 0x0A becomes \x0A.
    std::string out = "\"";
    for (unsigned char b : bytes) {
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (plainByte(b)) {
            out += platform::codePageToUtf8(std::string(1, static_cast<char>(b)), 1250);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    return out + "\"";
}

// Escapes only the quote and backslash, so "a\b" becomes "a\\b" and tokenizeLine decodes it back.
// Other bytes pass through unchanged.
std::string formatPath(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// NaNs keep their exact sign and payload through the hexadecimal bit form.
std::string formatFloat(float value) {
    char buf[48];
    if (std::isnan(value)) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        std::snprintf(buf, sizeof buf, "bits:0x%08X", bits);
        return buf;
    }
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Plain decimals where they are short, exponent form otherwise.
    if (std::fabs(value) < 1e9f) {
        for (int decimals = 0; decimals <= 9; ++decimals) {
            std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
            const float back = std::strtof(buf, nullptr);
            if (std::memcmp(&back, &value, 4) == 0) return buf;
        }
    }
    // Nine significant digits always identify an f32 exactly, so the loop ends at the latest with
    // `digits` at 9.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        float back = std::strtof(buf, nullptr);
        if (std::memcmp(&back, &value, 4) == 0) break;
    }
    return buf;
}

// Accepts any 32-bit pattern written in decimal or 0x form, not only NaNs. parseInteger also takes
// a sign, but the range 0..0xFFFFFFFF rejects negative values.
bool parseFloat(const std::string& text, float& value) {
    if (text.rfind("bits:", 0) == 0) {
        int64_t bits;
        if (!parseInteger(text.substr(5), 0, 0xFFFFFFFFll, bits)) return false;
        const uint32_t b = static_cast<uint32_t>(bits);
        std::memcpy(&value, &b, 4);
        return true;
    }
    // Needed because strtof on "" leaves `end` at the terminator and would otherwise give 0.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    // Rejects trailing text such as "1.5x". strtof also accepts "inf", "infinity" and hex floats,
    // and errno is not checked, so "1e50" reads as inf.
    if (*end != '\0') return false;
    // "nan" is only accepted in its exact bit form, so every value reads back the same.
    if (std::isnan(value)) return false;
    return true;
}

// Values are limited to 40 bits, so the accumulator never overflows however wide `lo` and `hi`
// are.
bool parseInteger(const std::string& text, int64_t lo, int64_t hi, int64_t& value) {
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    int base = 10;
    // "0x" counts as a prefix only when a digit follows it. "0x" alone stays decimal and then
    // fails on 'x'. "-0x10" gives -16.
    if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    unsigned long long acc = 0;
    for (; i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0 || d >= base) return false;
        acc = acc * base + d;
        if (acc > 0xFFFFFFFFFFull) return false;
    }
    // `acc` is at most 2^40 - 1 here, so both the cast and the negation fit in int64_t; "-0" gives
    // 0.
    const int64_t v = negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc);
    if (v < lo || v > hi) return false;
    value = v;
    return true;
}

}  // namespace scenec
