/*
 * Converts text between Windows code pages and UTF-8 or UTF-16 with iconv, which names each page
 * "CP" plus its number. Each public conversion except utf16ToCodePage returns pure-ASCII input as
 * it is, widened where needed, without opening iconv. All other text goes through convert, which
 * feeds iconv one character at a time. The character length comes from a function for the source
 * encoding: one byte for a code page, a UTF-8 sequence, or a UTF-16LE unit or surrogate pair. A
 * failed character becomes a replacement string and the conversion goes on. isValidUtf8 reuses
 * utf8Length and adds the checks of a strict decoder.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace platform {

namespace {

// glibc's iconv knows every Windows code page by the name "CPnnnn".
std::string codePageName(int codePage) { return "CP" + std::to_string(codePage); }

// Converts one character at a time so that an unconvertible character
// turns into `replacement` instead of ending the whole conversion.
std::string convert(std::string_view in, const std::string& from, const std::string& to,
                    const std::string& replacement, size_t (*charLength)(std::string_view)) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // When iconv cannot open this pair of encodings, the input bytes are returned unconverted.
        return std::string(in);
    }
    std::string out;
    out.reserve(in.size() * 2);
    size_t pos = 0;
    while (pos < in.size()) {
        // Every length function returns at least 1 for non-empty text, so pos always advances.
        size_t len = charLength(in.substr(pos));
        char buffer[16];
        char* src = const_cast<char*>(in.data() + pos);
        size_t srcLeft = len;
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        // Resets iconv's state so that a failed character leaves nothing behind for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // srcLeft != 0 catches a character iconv only partly consumed; a lone 0xC3 with nothing
        // valid after it gets length 1, fails, and becomes the replacement.
        if (r == static_cast<size_t>(-1) || srcLeft != 0) {
            out += replacement;
        } else {
            out.append(buffer, static_cast<size_t>(dst - buffer));
        }
        pos += len;
    }
    iconv_close(cd);
    return out;
}

size_t singleByte(std::string_view) { return 1; }

// Length of the UTF-8 sequence starting the text; 1 for a byte that cannot start one.
size_t utf8Length(std::string_view s) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    size_t need = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut short by the end of the text counts as one byte, so it is replaced and
    // conversion resumes at the next byte.
    if (need > s.size()) return 1;
    for (size_t i = 1; i < need; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    }
    return need;
}

// Length of the UTF-16LE unit (or surrogate pair) starting the text.
size_t utf16Length(std::string_view s) {
    // Under four bytes no pair fits; a trailing odd byte has length 1 and fails in iconv.
    if (s.size() < 4) return s.size() < 2 ? s.size() : 2;
    const unsigned high = static_cast<unsigned char>(s[1]), nextHigh = static_cast<unsigned char>(s[3]);
    // Little-endian, so the high bytes are at index 1 and 3: 0xD8..0xDB starts a high surrogate
    // and 0xDC..0xDF a low one. A lone surrogate gets length 2 and is rejected by iconv.
    return (high & 0xFC) == 0xD8 && (nextHigh & 0xFC) == 0xDC ? 4 : 2;
}

}  // namespace

std::u16string codePageToUtf16(std::string_view bytes, int codePage) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::u16string(bytes.begin(), bytes.end());
    // "\xFD\xFF" is U+FFFD in UTF-16LE byte order.
    const std::string le = convert(bytes, codePageName(codePage), "UTF-16LE", "\xFD\xFF", singleByte);
    std::u16string out;
    out.reserve(le.size() / 2);
    // Rebuilds each unit from its low byte and its high byte, the high byte shifted left by 8.
    for (size_t i = 0; i + 1 < le.size(); i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(le[i]) | static_cast<unsigned char>(le[i + 1]) << 8);
    return out;
}

std::string utf16ToCodePage(std::u16string_view text, int codePage) {
    std::string le;
    le.reserve(text.size() * 2);
    for (char16_t unit : text) {
        le += static_cast<char>(unit & 0xFF);
        le += static_cast<char>(unit >> 8);
    }
    return convert(le, "UTF-16LE", codePageName(codePage), "?", utf16Length);
}

std::string codePageToUtf8(std::string_view bytes, int codePage) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(bytes);
    // "\xEF\xBF\xBD" is U+FFFD in UTF-8.
    return convert(bytes, codePageName(codePage), "UTF-8", "\xEF\xBF\xBD", singleByte);
}

std::string utf8ToCodePage(std::string_view utf8, int codePage) {
    bool ascii = true;
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(utf8);
    return convert(utf8, "UTF-8", codePageName(codePage), "?", utf8Length);
}

bool isValidUtf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            continue;
        }
        size_t len = utf8Length(text.substr(pos));
        if (len == 1) return false;
        // Reject overlong two-byte forms and surrogates, as a strict decoder does.
        if (len == 2 && c < 0xC2) return false;
        if (len == 3) {
            const unsigned char c1 = static_cast<unsigned char>(text[pos + 1]);
            // After 0xE0 a second byte below 0xA0 is overlong; after 0xED one of 0xA0 or more
            // encodes U+D800..U+DFFF.
            if (c == 0xE0 && c1 < 0xA0) return false;
            if (c == 0xED && c1 >= 0xA0) return false;
        }
        if (len == 4) {
            const unsigned char c1 = static_cast<unsigned char>(text[pos + 1]);
            if (c == 0xF0 && c1 < 0x90) return false;
            // After 0xF0 a second byte below 0x90 is overlong; lead bytes above 0xF4, or F4
            // followed by 0x90 or more, encode beyond U+10FFFF.
            if (c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return false;
        }
        pos += len;
    }
    return true;
}

}  // namespace platform
