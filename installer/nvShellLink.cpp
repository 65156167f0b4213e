/*
 * Writes and reads shell link files byte by byte in little-endian order. SaveShellLink builds the
 * header, a link-information block holding a fixed volume and the target path, and the counted
 * UTF-16 strings of the fields that are set. It then replaces the file through
 * HostReplaceFileContent. LoadShellLink checks the header and class identifier, skips an item id
 * list, and takes the target from the link information. It then reads the strings in the same
 * order as SaveShellLink writes them, and fills Link only when every part parsed.
 */
#include "installer/nvShellLink.h"

#include <fcntl.h>
#include <unistd.h>

#include "installer_common/nvUtils.h"
#include "platform/text/codepage.h"

namespace {

// Header fields and flags of the shell link format.
const uint32_t kHeaderSize = 0x4C;
// Written right after the header size and compared byte for byte on load.
const uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const uint32_t kHasLinkInfo = 0x02;
const uint32_t kHasName = 0x04;
const uint32_t kHasWorkingDir = 0x10;
const uint32_t kHasArguments = 0x20;
const uint32_t kHasIconLocation = 0x40;
const uint32_t kIsUnicode = 0x80;
const uint32_t kVolumeIdAndLocalBasePath = 0x01;
const uint32_t kDriveFixed = 3;

// Low byte first.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A counted UTF-16 string of the string data, from text in the ANSI code page.
void putString(std::string& out, const std::string& ansi) {
    // The count written is in UTF-16 units, not bytes.
    const std::u16string wide = platform::codePageToUtf16(ansi, 1252);
    put16(out, static_cast<uint16_t>(wide.size()));
    for (char16_t w : wide) put16(out, w);
}

// Returns false when the data ends before all counted units are read. In that case ansi is left
// unchanged.
bool getString(TByteReader& in, std::string& ansi) {
    uint16_t count;
    if (!in.U16(count)) return false;
    std::u16string wide;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t w;
        if (!in.U16(w)) return false;
        wide += static_cast<char16_t>(w);
    }
    ansi = platform::utf16ToCodePage(wide, 1252);
    return true;
}

}  // namespace

bool SaveShellLink(const TShellLink& Link, const std::string& FileName) {
    // Link information and Unicode strings are always present. Each other flag is set only for a
    // non-empty field, and that decides which strings follow.
    uint32_t flags = kHasLinkInfo | kIsUnicode;
    if (!Link.Description.empty()) flags |= kHasName;
    if (!Link.WorkingDir.empty()) flags |= kHasWorkingDir;
    if (!Link.Arguments.empty()) flags |= kHasArguments;
    if (!Link.IconFile.empty()) flags |= kHasIconLocation;

    std::string out;
    put32(out, kHeaderSize);
    out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
    put32(out, flags);
    put32(out, 0x20);                             // target attributes: archive
    for (int i = 0; i < 6; ++i) put32(out, 0);    // creation, access, write times
    put32(out, 0);                                // target size
    // A negative index is stored as its two's-complement bit pattern, and LoadShellLink's cast
    // restores it.
    put32(out, static_cast<uint32_t>(Link.IconIndex));
    put32(out, Link.ShowCommand);
    put16(out, Link.HotKey);
    // These reserved zeros complete the header: 4+16+4+4+24+4+4+4+2+2+4+4 = 76 bytes =
    // kHeaderSize.
    put16(out, 0);
    put32(out, 0);
    put32(out, 0);

    // Link information: a fixed volume and the target's local path.
    std::string volume;
    // The size counts the four 32-bit fields plus the one-byte empty label: 16+1 = 17. The label
    // offset 0x10 points at that null byte.
    put32(volume, 0x11);         // volume id size
    put32(volume, kDriveFixed);
    put32(volume, 0);            // serial number
    put32(volume, 0x10);         // label offset
    volume += '\0';
    // The block header is seven 32-bit fields, 28 bytes.
    const uint32_t infoHeader = 0x1C;
    const uint32_t volumeOffset = infoHeader;
    const uint32_t baseOffset = volumeOffset + static_cast<uint32_t>(volume.size());
    // For the target "C:\\A.EXE" (8 bytes), the volume is at 28, the path at 45, the suffix at 54,
    // and the block size is 55. The path is written as its bytes are given, without conversion.
    const uint32_t suffixOffset = baseOffset + static_cast<uint32_t>(Link.Target.size()) + 1;
    const uint32_t infoSize = suffixOffset + 1;
    put32(out, infoSize);
    put32(out, infoHeader);
    put32(out, kVolumeIdAndLocalBasePath);
    put32(out, volumeOffset);
    put32(out, baseOffset);
    put32(out, 0);  // no network path
    put32(out, suffixOffset);
    out += volume;
    out += Link.Target;
    out += '\0';
    out += '\0';  // empty common path suffix

    // This order must match the order in which LoadShellLink reads the strings back.
    if (flags & kHasName) putString(out, Link.Description);
    if (flags & kHasWorkingDir) putString(out, Link.WorkingDir);
    if (flags & kHasArguments) putString(out, Link.Arguments);
    if (flags & kHasIconLocation) putString(out, Link.IconFile);
    put32(out, 0);  // terminal block

    // The name is resolved following a final link, as the trailing comment notes.
    const std::string host = HostPathForChange(FileName, true);  // written through a link
    if (host.empty()) return false;
    return HostReplaceFileContent(host, out, HostWriteBlock);
}

bool LoadShellLink(const std::string& FileName, TShellLink& Link) {
    const std::string host = HostPath(FileName);
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string data;
    char buffer[4096];
    // Reading stops once 1 MiB has been collected. A read error ends the loop like end of file,
    // and the parse below rejects what is incomplete.
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && data.size() < (1u << 20)) data.append(buffer, n);
    ::close(fd);
    TByteReader in(data.data(), data.size());
    uint32_t size, flags, attributes, iconIndex, show, infoSize;
    std::string clsid;
    uint16_t hotKey;
    // Skip(28) passes the six time words and the target size. Seek then moves past the reserved
    // fields to offset 0x4C.
    if (!in.U32(size) || size != kHeaderSize || !in.Bytes(clsid, 16) ||
        clsid != std::string(reinterpret_cast<const char*>(kLinkClsid), 16) || !in.U32(flags) ||
        !in.U32(attributes) || !in.Skip(28) || !in.U32(iconIndex) || !in.U32(show) || !in.U16(hotKey) ||
        !in.Seek(kHeaderSize))
        return false;
    TShellLink link;
    link.IconIndex = static_cast<int32_t>(iconIndex);
    link.ShowCommand = show;
    link.HotKey = hotKey;
    // An item id list carries its own 16-bit size and is passed over unread.
    if (flags & 0x01) {  // an item id list: skipped
        uint16_t listSize;
        if (!in.U16(listSize) || !in.Skip(listSize)) return false;
    }
    if (flags & kHasLinkInfo) {
        const size_t start = in.Position();
        uint32_t headerSize, infoFlags, volumeOffset, baseOffset;
        // Twenty bytes of the block are already consumed, so Remaining()+20 is what is left from
        // the block's start. A block claiming more than that is rejected.
        if (!in.U32(infoSize) || !in.U32(headerSize) || !in.U32(infoFlags) || !in.U32(volumeOffset) ||
            !in.U32(baseOffset) || infoSize > in.Remaining() + 20)
            return false;
        // The path is taken only when its offset lies inside the block and its terminating null
        // also falls inside the block.
        if ((infoFlags & kVolumeIdAndLocalBasePath) && baseOffset < infoSize) {
            const size_t at = start + baseOffset;
            const size_t end = data.find('\0', at);
            if (end == std::string::npos || end > start + infoSize) return false;
            link.Target = data.substr(at, end - at);
        }
        // Parsing continues at the block's stated end, whatever the block contained.
        if (!in.Seek(start + infoSize)) return false;
    }
    // Links with ANSI string data are not read.
    if (!(flags & kIsUnicode)) return false;
    if ((flags & kHasName) && !getString(in, link.Description)) return false;
    // The relative path is read into clsid only to move past it, and is then dropped.
    if ((flags & 0x08) && !getString(in, clsid)) return false;  // relative path, not kept
    if ((flags & kHasWorkingDir) && !getString(in, link.WorkingDir)) return false;
    if ((flags & kHasArguments) && !getString(in, link.Arguments)) return false;
    if ((flags & kHasIconLocation) && !getString(in, link.IconFile)) return false;
    // Link changes only here, so any false return leaves the caller's value as it was.
    Link = link;
    return true;
}
