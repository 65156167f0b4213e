// The lexical rules of the scene source format, shared by the compiler and the
// decompiler so that what one writes the other reads back exactly: tokens,
// quoted names with byte escapes, numbers that keep every bit of an f32.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scenec {

// One token of a source line.
struct Token {
    std::string text;    // as written (UTF-8), quotes removed and escapes decoded
    std::string name;    // the same as a Windows-1250 name (escaped bytes kept as they are)
    bool quoted = false; // written in double quotes
    bool valid = true;   // false: a character has no Windows-1250 form (only matters for names)
};

// Splits one line into tokens; a '#' outside quotes starts a comment. Returns
// false with `error` set for an unterminated quote or a bad escape.
bool tokenizeLine(const std::string& line, std::vector<Token>& tokens, std::string& error);

// A Windows-1250 name as a token: bare when that reads back the same,
// otherwise quoted, with \xNN for bytes that have no printable form.
std::string formatName(const std::string& bytes);
// A file name (UTF-8) as a token, quoted.
std::string formatPath(const std::string& path);

// The shortest decimal form that reads back to the same f32 bits; "bits:0x...."
// for NaNs. parseFloat reads either form (and "inf", "-inf").
std::string formatFloat(float value);
bool parseFloat(const std::string& text, float& value);

// Whole numbers within [lo, hi] (decimal, or hexadecimal with 0x).
bool parseInteger(const std::string& text, int64_t lo, int64_t hi, int64_t& value);

// True for the words that would be read as syntax where a name is expected.
bool isReservedWord(const std::string& text);

// Small codes of the file that the source spells as words, indexed by the
// code (null: the code has no word).
inline constexpr std::array<const char*, 4> kAnchorTypeWords = {"auto", "straight", "given", "given3"};
inline constexpr std::array<const char*, 4> kMirrorWords = {"none", "lr", "tb", "both"};
inline constexpr std::array<const char*, 7> kOperatorWords = {nullptr, "==", ">", "<", ">=", "<=", "!="};

// `code` as its word, or as `prefix` and its number when it has none.
template <size_t N>
std::string codeWord(unsigned code, const std::array<const char*, N>& words, const char* prefix = "") {
    return code < N && words[code] ? std::string(words[code]) : prefix + std::to_string(code);
}
// The code that `word` spells; -1 for a word of none.
template <size_t N>
int wordCode(const std::string& word, const std::array<const char*, N>& words) {
    for (size_t i = 0; i < N; ++i)
        if (words[i] && word == words[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace scenec
