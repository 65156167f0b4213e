// sysreg: lists, reads, writes and deletes registry keys and values of the
// system root named by PIRKEL_SYSTEM_ROOT, with the commands and output of the
// Windows registry tool:
//
//   sysreg query KEY [/v NAME | /ve] [/s]
//   sysreg add KEY [/v NAME | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_DWORD|REG_BINARY|REG_MULTI_SZ] [/d DATA] [/f]
//   sysreg delete KEY [/v NAME | /ve | /va] [/f]
//
// KEY starts with a root (HKLM, HKCU, HKCR, HKU or the long names). Texts on
// the command line and on the screen are UTF-8; the registry keeps them in the
// root's ANSI code page. The tool never asks before overwriting or deleting
// (it must not block), so /f is accepted and changes nothing. Exit status 0 on
// success; 1 with "ERROR: ..." on standard error otherwise.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sysroot/sysroot.h"
#include "platform/text/codepage.h"
#include "tools/common/usage.h"

using namespace platform;

namespace {

// Settings gathered by main from the command line before the registry is opened; parseData reads
// only type and data.
struct Options {
    std::string command;
    std::string key;          // the key argument as given
    bool hasName = false;     // /v or /ve given
    std::string name;         // value name ("" with /ve)
    bool allValues = false;   // /va
    bool recursive = false;   // /s
    std::string type = "REG_SZ";
    bool hasData = false;
    std::string data;
};

// Returns exit status 1 so callers can return its result directly.
int fail(const std::string& message) {
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    return 1;
}

// Type names for the second column of query output.
const char* typeName(uint32_t type) {
    switch (type) {
        case kRegNone: return "REG_NONE";
        case kRegSz: return "REG_SZ";
        case kRegExpandSz: return "REG_EXPAND_SZ";
        case kRegBinary: return "REG_BINARY";
        case kRegDword: return "REG_DWORD";
        case kRegMultiSz: return "REG_MULTI_SZ";
        default: return "REG_UNKNOWN";
    }
}

// Formats a value's data for the third column of query output.
std::string valueText(const RegValue& v, int codePage) {
    char buf[16];
    // A DWORD is read little-endian only when it has exactly four bytes, e.g. 2A 00 00 00 prints
    // as 0x2a; other sizes fall through to the hex dump below.
    if (v.type == kRegDword && v.data.size() == 4) {
        uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "0x%x", n);
        return buf;
    }
    if (v.type == kRegSz || v.type == kRegExpandSz) return codePageToUtf8(regValueText(v), codePage);
    // Trailing NULs are dropped and inner NULs shown as \0, so the bytes "a", NUL, "b", NUL, NUL
    // print as a\0b, the form add accepts back.
    if (v.type == kRegMultiSz) {
        std::string out;
        std::string data(v.data.begin(), v.data.end());
        while (!data.empty() && data.back() == '\0') data.pop_back();
        for (char c : data) out += c == '\0' ? std::string("\\0") : std::string(1, c);
        return codePageToUtf8(out, codePage);
    }
    // Any other type is shown as uppercase hex pairs with no separator, e.g. bytes 01 AB print as
    // 01AB.
    std::string out;
    for (uint8_t b : v.data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

// An empty name is the key's default value and prints as (Default).
void printValue(const std::string& name, const RegValue& v, int codePage) {
    std::printf("    %s    %s    %s\n", name.empty() ? "(Default)" : codePageToUtf8(name, codePage).c_str(),
                typeName(v.type), valueText(v, codePage).c_str());
}

// Prints the key's full path, then its values; with recursive set it descends into each subkey
// depth first, otherwise it lists the subkeys' full paths after a blank line. Returns false only
// when this key's own values or subkeys cannot be listed.
bool printKey(Registry& reg, RegRoot root, const std::string& key, bool recursive, int codePage) {
    std::vector<std::pair<std::string, RegValue>> values;
    std::vector<std::string> subkeys;
    if (reg.enumValues(root, key, values) != RegStatus::Ok || reg.enumSubkeys(root, key, subkeys) != RegStatus::Ok) {
        return false;
    }
    // The long root name alone for an empty key, otherwise e.g. HKEY_LOCAL_MACHINE\Software.
    std::string full = std::string(regRootLongName(root)) + (key.empty() ? "" : "\\" + key);
    std::printf("\n%s\n", codePageToUtf8(full, codePage).c_str());
    for (const auto& v : values) printValue(v.first, v.second, codePage);
    if (recursive) {
        for (const auto& s : subkeys) printKey(reg, root, key.empty() ? s : key + "\\" + s, true, codePage);
    } else {
        if (!subkeys.empty()) std::printf("\n");
        for (const auto& s : subkeys) std::printf("%s\\%s\n", codePageToUtf8(full, codePage).c_str(),
                                                  codePageToUtf8(s, codePage).c_str());
    }
    return true;
}

// Converts the /d text to the root's code page first, then builds the value for the type
// upper-cased by main. Without /d the text is empty, which gives an empty string or binary value
// but is refused for REG_DWORD.
bool parseData(const Options& o, int codePage, RegValue& value, std::string& error) {
    std::string data = utf8ToCodePage(o.data, codePage);
    if (o.type == "REG_SZ" || o.type == "REG_EXPAND_SZ") {
        value = makeStringValue(data, o.type == "REG_SZ" ? kRegSz : kRegExpandSz);
        return true;
    }
    if (o.type == "REG_DWORD") {
        // Decimal unless "0x" says hexadecimal: a leading zero is no octal mark.
        const bool hex = data.size() > 2 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X');
        const char* text = data.c_str() + (hex ? 2 : 0);
        char* end = nullptr;
        errno = 0;
        unsigned long long n = std::strtoull(text, &end, hex ? 16 : 10);
        // The first-character test rejects empty text and the leading space or sign strtoull would
        // skip or accept; errno catches 64-bit overflow and the comparison catches values above 32
        // bits, e.g. 4294967296.
        if (!std::isxdigit(static_cast<unsigned char>(text[0])) || *end != '\0' || errno != 0 || n > 0xFFFFFFFFull) {
            error = "Invalid syntax. The data of a REG_DWORD must be a number from 0 to 0xFFFFFFFF.";
            return false;
        }
        value = makeDwordValue(static_cast<uint32_t>(n));
        return true;
    }
    if (o.type == "REG_BINARY") {
        // An odd length such as "0A1" cannot form whole bytes.
        if (data.size() % 2) {
            error = "Invalid syntax. REG_BINARY data must be pairs of hex digits.";
            return false;
        }
        value.type = kRegBinary;
        for (size_t i = 0; i < data.size(); i += 2) {
            char pair[3] = {data[i], data[i + 1], 0};
            char* end = nullptr;
            long b = std::strtol(pair, &end, 16);
            // Rejects pairs strtol would still parse, such as "+1", " 1" or "1 ".
            if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0]))) {
                error = "Invalid syntax. REG_BINARY data must be pairs of hex digits.";
                return false;
            }
            value.data.push_back(static_cast<uint8_t>(b));
        }
        return true;
    }
    if (o.type == "REG_MULTI_SZ") {
        value.type = kRegMultiSz;
        std::string s = data;
        // Each literal backslash-zero becomes a NUL separator, and the two NULs pushed after it
        // end the list, so "a\0b" is stored as "a", NUL, "b", NUL, NUL.
        for (size_t at; (at = s.find("\\0")) != std::string::npos;) s.replace(at, 2, std::string(1, '\0'));
        value.data.assign(s.begin(), s.end());
        value.data.push_back(0);
        value.data.push_back(0);
        return true;
    }
    error = "Invalid syntax. Unknown type " + o.type + ".";
    return false;
}

const char kUsage[] =
    "Usage: sysreg query KEY [/v NAME | /ve] [/s]\n"
    "       sysreg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "       sysreg delete KEY [/v NAME | /ve | /va] [/f]\n";

// Reports a syntax error before printing the usage text.
int usage() {
    std::fputs("ERROR: Invalid syntax.\n", stderr);
    return tools::printUsage(kUsage, false, 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Also accepts the Windows-style "/?" as the only argument.
    if (tools::asksForHelp(argc, argv) || (argc == 2 && std::strcmp(argv[1], "/?") == 0)) {
        return tools::printUsage(kUsage, true);
    }
    if (argc < 3) return usage();
    Options o;
    o.command = argv[1];
    // Command and switches compare case-insensitively; KEY and the arguments of /v, /t and /d keep
    // their case here.
    for (char& c : o.command) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    o.key = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Takes the argument after a switch; false when the switch is the last argument.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "/v" || a == "-v") {
            // An empty /v name is refused; the default value is reached with /ve.
            if (!next(o.name) || o.name.empty()) return usage();
            o.hasName = true;
        } else if (a == "/ve" || a == "-ve") {
            // /v and /ve set the same fields, so whichever comes later wins.
            o.hasName = true;
            o.name.clear();
        } else if (a == "/va" || a == "-va") {
            o.allValues = true;
        } else if (a == "/s" || a == "-s") {
            o.recursive = true;
        } else if (a == "/t" || a == "-t") {
            if (!next(o.type)) return usage();
            for (char& c : o.type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (a == "/d" || a == "-d") {
            if (!next(o.data)) return usage();
            o.hasData = true;
        } else if (a == "/f" || a == "-f") {
            // never asks anyway
        } else {
            return usage();
        }
    }

    // The system root's ANSI code page is used for every conversion between command-line text and
    // registry text.
    SystemRoot& system = currentSystemRoot();
    if (!system.ok()) return fail(system.error());
    int codePage = system.ansiCodePage();
    std::string keyText = utf8ToCodePage(o.key, codePage);
    // "HKLM\Software\" gives root HKLM and key "Software" once trailing backslashes are dropped; a
    // KEY without a backslash addresses the root itself.
    size_t slash = keyText.find('\\');
    RegRoot root;
    if (!parseRegRoot(keyText.substr(0, slash), root)) return fail("Invalid key name.");
    std::string key = slash == std::string::npos ? "" : keyText.substr(slash + 1);
    while (!key.empty() && key.back() == '\\') key.pop_back();
    std::string name = utf8ToCodePage(o.name, codePage);
    auto reg = system.openRegistry();

    if (o.command == "query") {
        // With /v or /ve only that value is printed, under its key's path.
        if (o.hasName) {
            RegValue value;
            RegStatus status = reg->queryValue(root, key, name, value);
            if (status != RegStatus::Ok) return fail(regStatusText(status));
            std::printf("\n%s\n", codePageToUtf8(std::string(regRootLongName(root)) + (key.empty() ? "" : "\\" + key),
                                                 codePage).c_str());
            printValue(name, value, codePage);
            return 0;
        }
        // Checking that the key opens first reports a missing key as not found rather than as the
        // I/O error printKey's failure gives.
        if (reg->openKey(root, key) != RegStatus::Ok) return fail(regStatusText(RegStatus::NotFound));
        return printKey(*reg, root, key, o.recursive, codePage) ? 0 : fail(regStatusText(RegStatus::IoError));
    }
    if (o.command == "add") {
        RegStatus status;
        // Any of /v, /ve or /d writes a value; with only /d the name is empty, so the default
        // value is written. Without them the key is only created.
        if (o.hasName || o.hasData) {
            RegValue value;
            std::string error;
            if (!parseData(o, codePage, value, error)) return fail(error);
            std::vector<Registry::Write> writes = {{root, key, name, value}};
            status = reg->writeMany(writes);
        } else {
            status = reg->createKey(root, key);
        }
        if (status != RegStatus::Ok) return fail(regStatusText(status));
        std::printf("The operation completed successfully.\n");
        return 0;
    }
    if (o.command == "delete") {
        RegStatus status;
        // /va deletes the values one at a time and stops at the first failure, keeping earlier
        // deletions; the key and its subkeys stay. /va takes precedence over /v and /ve.
        if (o.allValues) {
            std::vector<std::string> names;
            status = reg->enumValues(root, key, names);
            for (size_t i = 0; status == RegStatus::Ok && i < names.size(); ++i) {
                status = reg->deleteValue(root, key, names[i]);
            }
        } else if (o.hasName) {
            status = reg->deleteValue(root, key, name);
        } else {
            // Without /v, /ve or /va the key itself is deleted.
            status = reg->deleteKey(root, key, true);
        }
        if (status != RegStatus::Ok) return fail(regStatusText(status));
        std::printf("The operation completed successfully.\n");
        return 0;
    }
    // Any other command is a syntax error.
    return usage();
}
