// Conversion between the 8-bit Windows code pages the programs keep their texts
// in and the UTF-8 the host (SDL, FLTK, file names) speaks. Conversion happens
// only at that boundary; the programs themselves keep the 8-bit bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Bytes in the Windows code page `codePage` (1250, 1251, 1252, 1253, 1254,
// 1257, ...) to UTF-8. A byte the code page leaves undefined becomes U+FFFD.
std::string codePageToUtf8(std::string_view bytes, int codePage);

// UTF-8 to the Windows code page; a character it cannot hold becomes '?'.
// Invalid UTF-8 sequences also become '?'.
std::string utf8ToCodePage(std::string_view utf8, int codePage);

// Bytes in the code page to UTF-16, the system's wide strings (shell links
// keep theirs so). A byte the code page leaves undefined becomes U+FFFD.
std::u16string codePageToUtf16(std::string_view bytes, int codePage);

// UTF-16 to the code page; a character it cannot hold, or a surrogate without
// its pair, becomes '?'.
std::string utf16ToCodePage(std::u16string_view text, int codePage);

// True when `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

}  // namespace platform
