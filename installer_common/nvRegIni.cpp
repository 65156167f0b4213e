/*
 * Carries out the path-based registry operations. Each call splits its text path with SplitRegPath
 * and returns its failure value at once when the root token is unsupported. Otherwise it opens a
 * fresh registry object of the current system root for one query, write, delete or enumeration.
 * Key-only operations append a '\' first, so the whole path becomes the key and the value name is
 * empty.
 */
#include "installer_common/nvRegIni.h"

#include <memory>

#include "platform/sysroot/sysroot.h"

namespace {

constexpr size_t kStringBufferSize = 1024;
constexpr size_t kMaxEnumNameLength = 1024;

std::unique_ptr<platform::Registry> openRegistry() { return platform::currentSystemRoot().openRegistry(); }

// Position of the last '\' outside quotes, scanning from the end, or npos.
size_t lastSeparator(const std::string& path) {
    // open holds the quote character of the run being crossed. Because the scan runs backwards, a
    // closing quote is met first, and the other quote kind inside that run is plain text. Example:
    // "HKCU\Soft\'a\b'" opens at the final ', skips the '\' before b, closes at the ' after
    // "Soft\", and returns the '\' at index 9.
    char open = 0;
    for (size_t i = path.size(); i-- > 0;) {
        char c = path[i];
        if (c == '"' || c == '\'') {
            if (open == 0) {
                open = c;
            } else if (open == c) {
                open = 0;
            }
        } else if (c == '\\' && open == 0) {
            return i;
        }
    }
    return std::string::npos;
}

std::string unquoteValueName(const std::string& name) {
    if (name.size() < 2 || name.front() != '\'' || name.back() != '\'') return name;
    std::string out;
    // Only the characters between the outer quotes are copied, and a doubled quote collapses to
    // one. The i + 2 test keeps the closing quote from pairing with an inner one. Example: 'it''s'
    // gives it's, and a lone inner quote is kept as it is.
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        if (name[i] == '\'' && i + 2 < name.size() && name[i + 1] == '\'') ++i;
    }
    return out;
}

// root is written only on success; on failure it keeps its previous value (TRegPath's default).
bool parseRoot(const std::string& token, platform::RegRoot& root) {
    if (token == "HKCR") {
        root = platform::RegRoot::ClassesRoot;
    } else if (token == "HKCU") {
        root = platform::RegRoot::CurrentUser;
    } else if (token == "HKLM") {
        root = platform::RegRoot::LocalMachine;
    } else if (token == "HKU") {
        root = platform::RegRoot::Users;
    } else {
        return false;
    }
    return true;
}

}  // namespace

TRegPath SplitRegPath(const std::string& Path) {
    TRegPath result;
    size_t sep = lastSeparator(Path);
    // With no separator the whole path is the value name and keyPath is empty, so the empty root
    // token makes the result unsupported.
    std::string keyPath = sep == std::string::npos ? std::string() : Path.substr(0, sep);
    result.ValueName = unquoteValueName(sep == std::string::npos ? Path : Path.substr(sep + 1));
    // The first '\' of the key part ends the root token. "HKLM\Val" gives token "HKLM", Key "" and
    // ValueName "Val", which names a value directly under the root key.
    size_t first = keyPath.find('\\');
    std::string token = keyPath.substr(0, first);
    result.Key = first == std::string::npos ? std::string() : keyPath.substr(first + 1);
    result.Supported = parseRoot(token, result.Root);
    return result;
}

std::string RegQuoteValueName(const std::string& Name) {
    // Quoting happens only when it is needed. "a\b" becomes 'a\b' and it's becomes 'it''s', and
    // unquoteValueName turns both back.
    if (Name.find_first_of("\\\"'") == std::string::npos) return Name;
    std::string out = "'";
    for (char c : Name) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string RegReadString(const std::string& Path, const std::string& Default) {
    TRegPath p = SplitRegPath(Path);
    if (!p.Supported) return Default;
    char buffer[kStringBufferSize];
    uint32_t type = 0;
    uint32_t size = sizeof buffer;
    if (openRegistry()->queryValue(p.Root, p.Key, p.ValueName, &type, buffer, &size) != platform::RegStatus::Ok) {
        return Default;
    }
    // The text is cut at the first zero byte, so a stored terminator and anything after it never
    // reach the caller.
    std::string text(buffer, size);
    size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

int32_t RegReadInteger(const std::string& Path, int32_t Default) {
    TRegPath p = SplitRegPath(Path);
    if (!p.Supported) return Default;
    uint8_t bytes[4];
    uint32_t type = 0;
    uint32_t size = sizeof bytes;
    if (openRegistry()->queryValue(p.Root, p.Key, p.ValueName, &type, bytes, &size) != platform::RegStatus::Ok ||
        size != 4) {
        return Default;
    }
    // The bytes are assembled little-endian. The top byte is widened to unsigned before the 24-bit
    // shift, so FF FF FF FF yields -1 and 01 00 00 00 yields 1.
    return static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

bool RegWriteString(const std::string& Path, const std::string& Text) {
    TRegPath p = SplitRegPath(Path);
    return p.Supported && openRegistry()->writeValue(p.Root, p.Key, p.ValueName, platform::makeStringValue(Text));
}

bool RegWriteInteger(const std::string& Path, int32_t Number) {
    TRegPath p = SplitRegPath(Path);
    return p.Supported &&
           openRegistry()->writeValue(p.Root, p.Key, p.ValueName, platform::makeDwordValue(static_cast<uint32_t>(Number)));
}

bool RegKeyExists(const std::string& Path) {
    // The appended '\' makes the split fall after the full path: "HKLM\SOFTWARE" gives Key
    // "SOFTWARE" with an empty value name.
    TRegPath p = SplitRegPath(Path + "\\");
    return p.Supported && openRegistry()->openKey(p.Root, p.Key) == platform::RegStatus::Ok;
}

bool RegValueExists(const std::string& Path) {
    TRegPath p = SplitRegPath(Path);
    platform::RegValue value;
    return p.Supported && openRegistry()->queryValue(p.Root, p.Key, p.ValueName, value) == platform::RegStatus::Ok;
}

bool RegDeleteValue(const std::string& Path) {
    TRegPath p = SplitRegPath(Path);
    return p.Supported && openRegistry()->deleteValue(p.Root, p.Key, p.ValueName) == platform::RegStatus::Ok;
}

bool RegDeleteKey(const std::string& Path) {
    // The parent key and the last element, as the path splits; the store
    // removes the key with everything below it in one change.
    TRegPath p = SplitRegPath(Path);
    if (!p.Supported) return false;
    // The last element is joined back onto the key. "HKCU\A\B" deletes "A\B", "HKCU\A" deletes
    // "A", and "HKCU\A\" (empty value name) also deletes "A".
    std::string key = p.ValueName.empty() ? p.Key : (p.Key.empty() ? p.ValueName : p.Key + "\\" + p.ValueName);
    return openRegistry()->deleteKey(p.Root, key, true) == platform::RegStatus::Ok;
}

bool RegDelete(const std::string& Path) {
    // The value is tried first, so when a value and a subkey share one name, only the value goes.
    if (RegValueExists(Path)) return RegDeleteValue(Path);
    if (RegKeyExists(Path)) return RegDeleteKey(Path);
    return false;
}

void RegEnumKeys(const std::string& Path, TStrings& Strings) {
    // Strings is cleared before the root check, so an unsupported path leaves it empty instead of
    // unchanged.
    Strings.clear();
    TRegPath p = SplitRegPath(Path + "\\");
    if (!p.Supported) return;
    std::vector<std::string> names;
    openRegistry()->enumSubkeys(p.Root, p.Key, names);
    for (const auto& n : names) {
        if (n.size() <= kMaxEnumNameLength) Strings.push_back(n);
    }
}

void RegEnumValues(const std::string& Path, TStrings& Strings) {
    Strings.clear();
    TRegPath p = SplitRegPath(Path + "\\");
    if (!p.Supported) return;
    std::vector<std::string> names;
    openRegistry()->enumValues(p.Root, p.Key, names);
    for (const auto& n : names) {
        if (n.size() <= kMaxEnumNameLength) Strings.push_back(n);
    }
}
