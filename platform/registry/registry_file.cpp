/*
 * Reads and writes the REGEDIT4 text form of a RegTree and keeps each RegKeyNode's case-folded
 * lookup indexes in step with its ordered lists. parseRegistryText walks the text line by line: a
 * "[root\path]" line selects or creates a key through addSubkey, and each value line after it is
 * decoded by parseValueData and stored with setValue. formatRegistryText walks the tree
 * depth-first and writes it back in the same syntax, using the quoted or dword forms only where
 * they keep every byte. Hex data longer than one line is split with trailing backslashes, which
 * the parser joins again before decoding.
 */
#include "platform/registry/registry_file.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// Limits of the registry the programs were made for: 255 characters per key
// name, 512 levels of keys. They also keep the recursive walks shallow.
constexpr size_t kMaxKeyNameLength = 255;
// splitKeyPath enforces both limits, so any tree built by the parser is at most 512 levels deep
// for formatKey's recursion.
constexpr size_t kMaxKeyDepth = 512;
// appendHex breaks the line before every 24th byte, so 50 bytes become three lines: bytes 0-23,
// 24-47 and 48-49.
constexpr size_t kHexBytesPerLine = 24;

// Only A-Z are lowered; bytes of 0x80 and above pass through unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// DEL (0x7F) counts as a control character, as do the bytes below space.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Callers treat -1 as rejection of the whole number or byte.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Also strips '\r', so a CRLF header line still compares equal to "REGEDIT4".
std::string trimRight(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
    return s.substr(0, end);
}

std::string trimLeft(const std::string& s) {
    size_t begin = 0;
    while (begin < s.size() && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
    return s.substr(begin);
}

// Reads a quoted text with \\ and \" escapes starting at s[pos] == '"'.
// On success pos is just past the closing quote.
bool readQuoted(const std::string& s, size_t& pos, std::string& out, std::string& why) {
    if (pos >= s.size() || s[pos] != '"') {
        why = "expected '\"'";
        return false;
    }
    ++pos;
    out.clear();
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"') return true;
        if (c == '\\') {
            if (pos >= s.size() || (s[pos] != '\\' && s[pos] != '"')) {
                why = "bad escape in quoted text";
                return false;
            }
            out += s[pos++];
        } else {
            out += c;
        }
    }
    why = "unterminated quoted text";
    return false;
}

// The inverse of readQuoted: escaping only backslash and quote means readQuoted returns the
// original text.
void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// True when a string value can be written in the "text" form: exactly one
// zero byte, at the end, and no line breaks or other control characters that
// the line-based format cannot hold.
bool fitsQuotedForm(const std::vector<uint8_t>& data) {
    // For example, {'h','i',0} fits and is written as "hi", and {0} fits as "". A string with an
    // inner zero, a newline or no final zero goes to the hex(type) form instead.
    if (data.empty() || data.back() != 0) return false;
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0 || (isControl(data[i]) && data[i] != '\t')) return false;
    }
    return true;
}

// Blank or empty text gives zero bytes. Each byte must be exactly two hex digits, so "0a, ff"
// gives {0x0a,0xff} while "a,ff" fails.
bool parseHexBytes(const std::string& text, std::vector<uint8_t>& out, std::string& why) {
    out.clear();
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    };
    skipBlanks();
    if (pos == text.size()) return true;
    for (;;) {
        skipBlanks();
        if (pos + 2 > text.size() || hexDigit(text[pos]) < 0 || hexDigit(text[pos + 1]) < 0) {
            why = "bad hex byte";
            return false;
        }
        out.push_back(static_cast<uint8_t>(hexDigit(text[pos]) * 16 + hexDigit(text[pos + 1])));
        pos += 2;
        skipBlanks();
        if (pos == text.size()) return true;
        if (text[pos] != ',') {
            why = "expected ',' between hex bytes";
            return false;
        }
        ++pos;
        skipBlanks();
        if (pos == text.size()) return true;  // a trailing comma is harmless
    }
}

// Parses the part after '=' of a value line (continuations already joined).
bool parseValueData(const std::string& text, RegValue& value, std::string& why) {
    // Only blanks may follow the closing quote; the caller has already trimmed the line's right
    // end.
    if (!text.empty() && text[0] == '"') {
        size_t pos = 0;
        std::string s;
        if (!readQuoted(text, pos, s, why)) return false;
        if (!trimLeft(text.substr(pos)).empty()) {
            why = "text after the quoted value";
            return false;
        }
        value = makeStringValue(s);
        return true;
    }
    // At most eight hex digits, so n cannot overflow 32 bits. For example, "dword:ff" gives 255.
    if (text.compare(0, 6, "dword:") == 0) {
        std::string digits = trimRight(text.substr(6));
        if (digits.empty() || digits.size() > 8) {
            why = "bad dword";
            return false;
        }
        uint32_t n = 0;
        for (char c : digits) {
            int d = hexDigit(c);
            if (d < 0) {
                why = "bad dword";
                return false;
            }
            n = n * 16 + static_cast<uint32_t>(d);
        }
        value = makeDwordValue(n);
        return true;
    }
    // "hex:" gives binary and "hex(N):" gives type N, read as up to eight hex digits. For example,
    // "hex(1f):41,00" gives type 0x1f with bytes {0x41,0x00}, and "hexx" fails at the ':' check.
    if (text.compare(0, 3, "hex") == 0) {
        size_t pos = 3;
        uint32_t type = kRegBinary;
        if (pos < text.size() && text[pos] == '(') {
            ++pos;
            size_t digits = 0;
            type = 0;
            while (pos < text.size() && hexDigit(text[pos]) >= 0 && digits < 8) {
                type = type * 16 + static_cast<uint32_t>(hexDigit(text[pos]));
                ++pos;
                ++digits;
            }
            if (digits == 0 || pos >= text.size() || text[pos] != ')') {
                why = "bad hex type";
                return false;
            }
            ++pos;
        }
        if (pos >= text.size() || text[pos] != ':') {
            why = "expected ':' after hex";
            return false;
        }
        // The type is set here and the bytes are filled in by parseHexBytes, so on failure value
        // may hold a partial result.
        value.type = type;
        return parseHexBytes(text.substr(pos + 1), value.data, why);
    }
    why = "unknown value form";
    return false;
}

void appendHex(std::string& out, const std::vector<uint8_t>& data) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0) {
            out += ',';
            if (i % kHexBytesPerLine == 0) out += "\\\n  ";
        }
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
}

// The name "" is written as '@', matching the parser's default-value form.
void formatValue(std::string& out, const std::string& name, const RegValue& value) {
    if (name.empty()) {
        out += '@';
    } else {
        appendQuoted(out, name);
    }
    out += '=';
    if (value.type == kRegSz && fitsQuotedForm(value.data)) {
        appendQuoted(out, std::string(value.data.begin(), value.data.end() - 1));
    } else if (value.type == kRegDword && value.data.size() == 4) {
        char buf[16];
        // The four bytes are read little-endian: {0x78,0x56,0x34,0x12} prints as "dword:12345678".
        // A dword of any other length goes to the hex form.
        uint32_t n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                     (static_cast<uint32_t>(value.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        out += buf;
    } else {
        if (value.type == kRegBinary) {
            out += "hex:";
        } else {
            // Large enough for the widest header, "hex(ffffffff):" plus its terminator.
            char buf[24];
            std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
            out += buf;
        }
        appendHex(out, value.data);
    }
    out += '\n';
}

// A key gets a section of its own when it holds values or is a leaf; keys
// that only hold subkeys are implied by their children's sections.
void formatKey(std::string& out, const std::string& path, const RegKeyNode& node) {
    if (!node.values.empty() || node.subkeys.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& v : node.values) formatValue(out, v.first, v.second);
        out += '\n';
    }
    for (const auto& sub : node.subkeys) formatKey(out, path + "\\" + sub->name, *sub);
}

void formatRoot(std::string& out, const char* rootName, const RegKeyNode& node) {
    // A root with only subkeys still gets no section of its own, because formatKey skips it and
    // writes only its children.
    if (node.values.empty() && node.subkeys.empty()) return;  // an empty root needs no section
    formatKey(out, rootName, node);
}

}  // namespace

bool regNamesEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

// An empty path gives zero elements, meaning the root itself. "A\\B" (a doubled backslash), a
// leading or trailing backslash, an element over 255 characters, or a 513th element all make the
// result false.
bool splitKeyPath(const std::string& path, std::vector<std::string>& elements) {
    elements.clear();
    if (path.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t end = path.find('\\', start);
        std::string element = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (element.empty() || element.size() > kMaxKeyNameLength) return false;
        for (unsigned char c : element) {
            if (isControl(c)) return false;
        }
        elements.push_back(element);
        if (elements.size() > kMaxKeyDepth) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

const CaseTable& RegKeyNode::caseTable1252() { return caseTable(1252); }

// Each byte is mapped independently through the node's lower-case table, so the folded text has
// the same length as the original.
std::string RegKeyNode::folded(const std::string& text) const {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(cases->lower[static_cast<unsigned char>(c)]);
    return out;
}

RegKeyNode* RegKeyNode::findSubkey(const std::string& keyName) const {
    auto it = subkeyIndex_.find(folded(keyName));
    return it == subkeyIndex_.end() ? nullptr : it->second;
}

// operator[] inserts an empty slot for a new name. A later call differing only in case returns the
// existing node and keeps the first spelling of the name. Node addresses stay stable when subkeys
// grows because each node is held by a unique_ptr.
RegKeyNode* RegKeyNode::addSubkey(const std::string& keyName) {
    RegKeyNode*& slot = subkeyIndex_[folded(keyName)];
    if (slot) return slot;
    subkeys.push_back(std::make_unique<RegKeyNode>(*cases));
    subkeys.back()->name = keyName;
    slot = subkeys.back().get();
    return slot;
}

// Erasing the unique_ptr destroys the whole subtree, so pointers into it become dangling. The scan
// to find the node is linear in the number of subkeys.
bool RegKeyNode::removeSubkey(const std::string& keyName) {
    auto it = subkeyIndex_.find(folded(keyName));
    if (it == subkeyIndex_.end()) return false;
    RegKeyNode* node = it->second;
    subkeyIndex_.erase(it);
    for (auto sub = subkeys.begin(); sub != subkeys.end(); ++sub) {
        if (sub->get() == node) {
            subkeys.erase(sub);
            break;
        }
    }
    return true;
}

// The pointer goes into the values vector; a later setValue that appends, or any removeValue, may
// invalidate it.
RegValue* RegKeyNode::findValue(const std::string& valueName) {
    auto it = valueIndex_.find(folded(valueName));
    return it == valueIndex_.end() ? nullptr : &values[it->second].second;
}

void RegKeyNode::setValue(const std::string& valueName, const RegValue& value) {
    // values.size() is the position the value would take if new. For an existing name, only the
    // data is replaced, keeping the first spelling and the position.
    auto inserted = valueIndex_.emplace(folded(valueName), values.size());
    if (!inserted.second) {
        values[inserted.first->second].second = value;
        return;
    }
    values.emplace_back(valueName, value);
}

bool RegKeyNode::removeValue(const std::string& valueName) {
    auto it = valueIndex_.find(folded(valueName));
    if (it == valueIndex_.end()) return false;
    const size_t position = it->second;
    valueIndex_.erase(it);
    // Positions after the removed one shift down. For example, with values at 0, 1 and 2, removing
    // 1 makes the index entry for 2 read 1.
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(position));
    for (auto& entry : valueIndex_) {
        if (entry.second > position) --entry.second;
    }
    return true;
}

// lineNumber counts physical lines, continuation lines included, so error messages point at the
// line that failed.
bool parseRegistryText(const std::string& text, RegTree& tree, std::string& error) {
    size_t pos = 0;
    int lineNumber = 0;
    auto nextLine = [&](std::string& line) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // At the last line pos can pass text.size(); the next call then reports no more lines.
        pos = end + 1;
        ++lineNumber;
        return true;
    };
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };

    std::string line;
    if (!nextLine(line) || trimRight(line) != "REGEDIT4") {
        // Empty text reads no line, so the number is forced to 1 for the message.
        lineNumber = 1;
        return fail("missing REGEDIT4 header");
    }

    RegKeyNode* current = nullptr;
    while (nextLine(line)) {
        std::string trimmed = trimLeft(trimRight(line));
        // A ';' starts a comment only as the first non-blank character of a line.
        if (trimmed.empty() || trimmed[0] == ';') continue;
        if (trimmed[0] == '[') {
            size_t close = trimmed.rfind(']');
            // The ']' must end the trimmed line. "[HKEY_LOCAL_MACHINE]" gives an empty rest, which
            // selects the root itself.
            if (close == std::string::npos || close != trimmed.size() - 1) return fail("bad key line");
            std::string full = trimmed.substr(1, close - 1);
            size_t slash = full.find('\\');
            std::string rootText = full.substr(0, slash);
            std::string rest = slash == std::string::npos ? std::string() : full.substr(slash + 1);
            RegRoot root;
            if (!parseRegRoot(rootText, root)) return fail("unknown root \"" + rootText + "\"");
            std::vector<std::string> elements;
            if (!splitKeyPath(rest, elements)) return fail("bad key name");
            switch (root) {
                case RegRoot::LocalMachine: current = &tree.localMachine; break;
                case RegRoot::CurrentUser: current = &tree.currentUser; break;
                case RegRoot::Users: current = &tree.users; break;
                // Class keys are created on demand under HKLM\Software\Classes, so formatting
                // writes them back under HKEY_LOCAL_MACHINE.
                case RegRoot::ClassesRoot:
                    current = tree.localMachine.addSubkey("Software")->addSubkey("Classes");
                    break;
            }
            // Missing keys along the path are created, and a repeated section merges into the key
            // already there.
            for (const auto& e : elements) current = current->addSubkey(e);
            continue;
        }
        if (current == nullptr) return fail("value outside any key");
        std::string name;
        size_t p = 0;
        if (trimmed[0] == '@') {
            p = 1;
        } else {
            std::string why;
            if (!readQuoted(trimmed, p, name, why)) return fail(why);
            // An empty quoted name is refused because "" is the name reserved for the '@' default
            // value.
            if (name.empty()) return fail("empty value name");
            for (unsigned char c : name) {
                if (c == 0 || c == '\n' || c == '\r') return fail("bad value name");
            }
        }
        while (p < trimmed.size() && (trimmed[p] == ' ' || trimmed[p] == '\t')) ++p;
        if (p >= trimmed.size() || trimmed[p] != '=') return fail("expected '='");
        std::string data = trimLeft(trimmed.substr(p + 1));
        // Hex data may continue on the next lines after a trailing backslash.
        if (data.compare(0, 3, "hex") == 0) {
            while (!data.empty() && data.back() == '\\') {
                data.pop_back();
                std::string more;
                if (!nextLine(more)) return fail("hex data ends after a continuation");
                data += trimLeft(trimRight(more));
            }
        }
        RegValue value;
        std::string why;
        if (!parseValueData(data, value, why)) return fail(why);
        // A name repeated later in the file replaces the earlier data in place.
        current->setValue(name, value);
    }
    return true;
}

// Only the three stored roots are written; a blank line follows the header, as each section is
// also followed by one.
std::string formatRegistryText(const RegTree& tree) {
    std::string out = "REGEDIT4\n\n";
    formatRoot(out, "HKEY_LOCAL_MACHINE", tree.localMachine);
    formatRoot(out, "HKEY_CURRENT_USER", tree.currentUser);
    formatRoot(out, "HKEY_USERS", tree.users);
    return out;
}

}  // namespace platform
