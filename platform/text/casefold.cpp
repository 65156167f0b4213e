/*
 * Builds and caches, for each Windows code page, a pair of 256-byte tables giving each byte's
 * upper and lower case. ASCII letters are mapped by arithmetic. Every byte from 0x80 up is decoded
 * through codePageToUtf8, case-mapped as a Unicode code point by upperCodePoint or lowerCodePoint,
 * and encoded back with utf8ToCodePage; the mapping is kept only when the result is again one byte
 * of that page. caseTable builds each page's tables once under a mutex and keeps them for the life
 * of the process. The active page's table pointer is published through an atomic, so
 * activeCaseTable needs no lock once it is set.
 */
#include "platform/text/casefold.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/text/codepage.h"

namespace platform {

namespace {

// Decodes one UTF-8 character that makes up the whole text; 0 otherwise.
uint32_t soleCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    // Sequence length from the lead byte, e.g. 0xC3 has c>>5 == 6, so 2 bytes; continuation bytes
    // are not checked.
    const size_t need = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (need == 0 || need != s.size()) return 0;
    // The lead byte keeps 7-need payload bits, e.g. need 2 gives mask 0x1F; C3 A9 becomes
    // (0x03<<6)|0x29 = 0xE9.
    uint32_t cp = need == 1 ? c : c & (0x7F >> need);
    for (size_t i = 1; i < need; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

std::string encodeUtf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The byte of `cp` in the code page, or -1 when it has none.
int byteOf(uint32_t cp, int codePage) {
    const std::string bytes = utf8ToCodePage(encodeUtf8(cp), codePage);
    // utf8ToCodePage writes '?' for a character the page cannot hold, so a '?' for any code point
    // other than '?' itself means there is no byte.
    if (bytes.size() != 1 || (bytes[0] == '?' && cp != '?')) return -1;
    return static_cast<unsigned char>(bytes[0]);
}

std::unique_ptr<CaseTable> buildTable(int codePage) {
    auto table = std::make_unique<CaseTable>();
    for (int b = 0; b < 256; ++b) {
        table->upper[b] = table->lower[b] = static_cast<unsigned char>(b);
        // ASCII bytes map only between a-z and A-Z; all other bytes below 0x80 keep the identity
        // set just above.
        if (b < 0x80) {
            if (b >= 'a' && b <= 'z') table->upper[b] = static_cast<unsigned char>(b - 32);
            if (b >= 'A' && b <= 'Z') table->lower[b] = static_cast<unsigned char>(b + 32);
            continue;
        }
        const char byte = static_cast<char>(b);
        const uint32_t cp = soleCodePoint(codePageToUtf8(std::string_view(&byte, 1), codePage));
        // 0 means the byte did not decode to exactly one character, and U+FFFD marks a byte the
        // page leaves undefined; both keep the identity mapping.
        if (cp == 0 || cp == 0xFFFD) continue;
        const int up = byteOf(upperCodePoint(cp), codePage);
        const int low = byteOf(lowerCodePoint(cp), codePage);
        // A partner outside the page leaves the byte as it is; in 1252, byte 0xE9 decodes to
        // U+00E9, whose upper U+00C9 is byte 0xC9.
        if (up >= 0) table->upper[b] = static_cast<unsigned char>(up);
        if (low >= 0) table->lower[b] = static_cast<unsigned char>(low);
    }
    return table;
}

// Null until the first activeCaseTable or setActiveCodePage call; afterwards it points into
// caseTable's cache, so it never dangles.
std::atomic<const CaseTable*> active{nullptr};
std::atomic<int> activePage{1252};

}  // namespace

uint32_t lowerCodePoint(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Latin-1 capitals sit 32 below their small letters; 0xD7 is the multiplication sign and has
    // no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x130) return c;  // dotted capital I has no single lower case here
    // In these Latin Extended-A runs the capital is even and the small letter odd, e.g. 0x104
    // becomes 0x105.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    // Here the capital is odd and the small letter follows it, e.g. 0x139 becomes 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c == 0x191) return 0x192;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;    // Greek capitals
    if (c == 0x386) return 0x3AC;
    // 0x388..0x38A map to 0x3AD..0x3AF, e.g. 0x388+37 = 0x3AD.
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x410 && c <= 0x42F) return c + 32;                  // Cyrillic capitals
    // 0x400..0x40F map to 0x450..0x45F, e.g. 0x400+80 = 0x450.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c == 0x490) return 0x491;
    return c;
}

uint32_t upperCodePoint(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return c;  // dotless small i has no single upper case here
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
    // In these runs the small letter is even, so it steps back one, e.g. 0x13A becomes 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c == 0x192) return 0x191;
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
    if (c == 0x3C2) return 0x3A3;                                 // final sigma
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 37;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 63;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if (c == 0x491) return 0x490;
    return c;
}

const CaseTable& caseTable(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CaseTable>> tables;
    std::lock_guard<std::mutex> guard(mutex);
    // operator[] inserts an empty slot for a new page; std::map nodes never move, so returned
    // references stay valid as other pages are added.
    auto& table = tables[codePage];
    if (!table) table = buildTable(codePage);
    return *table;
}

const CaseTable& activeCaseTable() {
    // Acquire pairs with the release stores, so a non-null pointer is seen only after its table is
    // filled.
    const CaseTable* table = active.load(std::memory_order_acquire);
    if (table) return *table;
    const CaseTable& built = caseTable(activePage.load());
    // Two threads racing here both get the same object from caseTable, so both store the same
    // pointer.
    active.store(&built, std::memory_order_release);
    return built;
}

int activeCodePage() { return activePage.load(); }

void setActiveCodePage(int codePage) {
    // Skips the work only when this page's table is already published.
    if (codePage == activePage.load() && active.load()) return;
    // The table is built before either atomic changes, so the pointer stored below always refers
    // to a finished table.
    const CaseTable& table = caseTable(codePage);
    activePage.store(codePage);
    active.store(&table, std::memory_order_release);
}

}  // namespace platform
