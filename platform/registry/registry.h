// The registry store: the keys and values the programs keep for the machine
// and the user, in one text file per system root.
//
// The file is "<system root>/registry.reg" in the REGEDIT4 format:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Pirkel]
//   "xres"=dword:00000400
//   "Name"="text with \\ and \" escaped"
//   @="the key's default value"
//   "Blob"=hex:01,02,03
//   "Path"=hex(2):25,00          (any other type: hex(<type>):)
//
// Every key is written as a section of its own (empty keys too), parents
// before children. Key and value names compare without regard to ASCII letter
// case and keep the case they were created with. Texts are the programs'
// 8-bit bytes, stored unchanged.
//
// Each operation is a whole transaction: the file is read again when another
// program has replaced it, and a change is made under an exclusive flock on
// "registry.reg.lock", written to a temporary file, flushed and renamed over
// the old file, so two programs running at once never lose each other's
// changes and a crash never leaves a half-written registry.
//
// A damaged file is never emptied: it is renamed to "registry.reg.damaged-<n>"
// (the first free n from 1), the fact is reported through a message box with
// caption "ERROR" (a "[msgbox] ERROR: ..." line on standard error in the
// non-interactive mode), and the store continues empty, so the next change
// writes a valid file. A file larger than 64 MB counts as damaged.
//
// HKEY_CLASSES_ROOT is the view of HKEY_LOCAL_MACHINE\Software\Classes, as on
// the machines the programs were made for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// Value types, numbered as the registry numbers them.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// Results, with the meaning of the registry's own error codes.
enum class RegStatus {
    Ok,             // the operation was done
    NotFound,       // key or value does not exist
    AccessDenied,   // the key may not be written (machine keys for a non-administrator,
                    // deleting a key that has subkeys without asking for the tree)
    InvalidName,    // empty or malformed key path or name
    MoreData,       // the caller's buffer is too small (size tells what is needed)
    IoError,        // the registry file could not be read or written
};

// Short text of a status for messages ("the system cannot find the file specified", ...).
const char* regStatusText(RegStatus status);

// "HKLM", "HKEY_LOCAL_MACHINE" (any letter case) and the other three roots.
bool parseRegRoot(const std::string& text, RegRoot& root);
// "HKEY_LOCAL_MACHINE" and so on.
const char* regRootLongName(RegRoot root);
// "HKLM" and so on.
const char* regRootShortName(RegRoot root);

struct RegValue {
    uint32_t type = kRegNone;    // one of the kReg* types (others kept as read)
    std::vector<uint8_t> data;   // raw bytes; a REG_SZ includes its terminating zero
};

// A REG_SZ value holding `text` and its terminating zero.
RegValue makeStringValue(const std::string& text, uint32_t type = kRegSz);
// A REG_DWORD value, 4 bytes little-endian.
RegValue makeDwordValue(uint32_t number);
// The text of a string value up to its first zero byte.
std::string regValueText(const RegValue& value);

struct RegKeyNode;  // one key of the in-memory tree (registry_file.h)

// The ANSI code page a system root records in its system.ini ("CodePage=");
// 1252 when it records none.
int systemRootCodePage(const std::string& systemRoot);
struct RegTree;

// One system root's store. Cheap to create; the file is read on first use.
// An object may be shared between threads (operations are serialised).
class Registry {
public:
    // `systemRoot` is the host folder of the system root; names fold by the
    // letter case of `codePage`, the root's ANSI code page.
    Registry(std::string systemRoot, int codePage);
    // The same with the code page the root's system.ini records.
    explicit Registry(const std::string& systemRoot);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Host path of the registry file.
    const std::string& filePath() const { return filePath_; }

    // When false, every change below HKLM (and HKCR) fails with AccessDenied,
    // as it does for a user without administrator rights. Default true.
    void setMachineWritable(bool writable) { machineWritable_ = writable; }

    // Key paths are '\'-separated, relative to the root ("Software\Pirkel");
    // an empty path is the root itself.

    // Ok when the key exists.
    RegStatus openKey(RegRoot root, const std::string& key);
    // Creates the key and its missing parents; `created` tells whether it was new.
    RegStatus createKey(RegRoot root, const std::string& key, bool* created = nullptr);
    // Reads a value; an empty name is the key's default value.
    RegStatus queryValue(RegRoot root, const std::string& key, const std::string& name, RegValue& value);
    // The registry's own form: copies at most *size bytes into data (may be null
    // to ask the size), sets *type and *size; MoreData when the buffer is short.
    RegStatus queryValue(RegRoot root, const std::string& key, const std::string& name,
                         uint32_t* type, void* data, uint32_t* size);
    // Writes a value into an existing key (NotFound when the key is missing).
    RegStatus setValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value);
    RegStatus deleteValue(RegRoot root, const std::string& key, const std::string& name);
    // Deletes a key. Without `withSubkeys` a key that has subkeys is refused
    // with AccessDenied; a root itself is never deleted.
    RegStatus deleteKey(RegRoot root, const std::string& key, bool withSubkeys);
    // Names of the subkeys / values of a key, in stored order.
    RegStatus enumSubkeys(RegRoot root, const std::string& key, std::vector<std::string>& names);
    RegStatus enumValues(RegRoot root, const std::string& key, std::vector<std::string>& names);
    // Values with their names, in stored order.
    RegStatus enumValues(RegRoot root, const std::string& key,
                         std::vector<std::pair<std::string, RegValue>>& values);

    // Convenience forms used by most callers.
    bool readDword(RegRoot root, const std::string& key, const std::string& name, int32_t& number);
    bool readString(RegRoot root, const std::string& key, const std::string& name, std::string& text);
    // Create the key when needed and write the value.
    bool writeDword(RegRoot root, const std::string& key, const std::string& name, uint32_t number);
    bool writeString(RegRoot root, const std::string& key, const std::string& name,
                     const std::string& text, uint32_t type = kRegSz);
    bool writeValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value);

    // Several keys and values written in one transaction (one file write):
    // each entry creates its key and, unless keyOnly, sets the value. All or
    // nothing: an invalid or forbidden entry writes none of them.
    struct Write {
        RegRoot root;            // root of the key
        std::string key;         // key path below the root
        std::string name;        // value name ("" = default value)
        RegValue value;          // the value to store
        bool keyOnly = false;    // only create the key
    };
    RegStatus writeMany(const std::vector<Write>& writes);

    // Read-modify-write of one value under one lock (lists that several
    // programs append to). `fn(old, value)` gets the stored value or nullptr
    // and fills `value`; it returns false to leave the store unchanged. With
    // `create` the key is created when missing, else a missing key is NotFound.
    using ValueUpdate = bool (*)(const RegValue* old, RegValue& value, void* context);
    RegStatus updateValue(RegRoot root, const std::string& key, const std::string& name, bool create,
                          ValueUpdate fn, void* context);

    // Fault injection for tests: the nth file write from now on (1 = the next
    // one) fails half-way, as a full disk would; 0 switches it off.
    void failNthWrite(int n) { failWriteCountdown_ = n; }

private:
    enum class Access { Read, Write };
    template <class Fn>
    RegStatus transact(Access access, RegRoot root, Fn&& fn);
    RegStatus loadIfChanged(bool underLock);
    RegStatus save();

    std::string systemRoot_;
    std::string filePath_;
    int codePage_;  // the root's ANSI code page: names compare by its letter case
    bool machineWritable_ = true;
    int failWriteCountdown_ = 0;
    std::mutex mutex_;
    std::unique_ptr<RegTree> tree_;
    // identity of the file the tree was read from, to notice replacements
    bool loaded_ = false;
    bool fileExisted_ = false;
    uint64_t fileInode_ = 0;
    int64_t fileMtimeNs_ = 0;
    int64_t fileSize_ = 0;
};

}  // namespace platform
