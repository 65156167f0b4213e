/*
 * Keeps one system root's registry tree in memory and keeps it in step with the REGEDIT4 file. The
 * key and value operations check names first, then run a lambda through transact. transact takes
 * the object mutex and refreshes the tree via loadIfChanged; for writes it also holds the file
 * lock from before the reload until after the save. loadIfChanged compares the file's inode,
 * nanosecond mtime and size with those recorded at the last load or save, and parses again only
 * when they differ. baseNode and findKey turn a root and path into a node.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/msgbox/msgbox.h"
#include "platform/registry/atomic_file.h"
#include "platform/registry/registry_file.h"

namespace platform {

namespace {

// No registry the programs make comes near this; a larger file is not read
// into memory but treated as damaged.
constexpr int64_t kMaxRegistryFileSize = 64LL << 20;

// Holds both spellings of a root, so parseRegRoot accepts either and the name functions can return
// either one.
struct RootName {
    RegRoot root;
    const char* shortName;
    const char* longName;
};

// The three name functions search this table; a root not found in it yields false or an empty
// string.
const RootName kRootNames[] = {
    {RegRoot::ClassesRoot, "HKCR", "HKEY_CLASSES_ROOT"},
    {RegRoot::CurrentUser, "HKCU", "HKEY_CURRENT_USER"},
    {RegRoot::LocalMachine, "HKLM", "HKEY_LOCAL_MACHINE"},
    {RegRoot::Users, "HKU", "HKEY_USERS"},
};

// The stored node a root starts from, and the key elements leading to the
// caller's key (HKCR is a view of HKLM\Software\Classes).
RegKeyNode& baseNode(RegTree& tree, RegRoot root, std::vector<std::string>& elements) {
    // ClassesRoot breaks out of the switch so that two elements are prepended. For example,
    // HKCR\.txt is looked up as HKLM\Software\Classes\.txt.
    switch (root) {
        case RegRoot::CurrentUser: return tree.currentUser;
        case RegRoot::Users: return tree.users;
        case RegRoot::LocalMachine: return tree.localMachine;
        case RegRoot::ClassesRoot: break;
    }
    elements.insert(elements.begin(), {"Software", "Classes"});
    return tree.localMachine;
}

// Walks a copy of the path, because baseNode may prepend elements to it. It returns null at the
// first missing subkey. An empty path yields the base node, but an empty HKCR path still needs
// HKLM\Software\Classes to exist.
RegKeyNode* findKey(RegTree& tree, RegRoot root, const std::vector<std::string>& path) {
    std::vector<std::string> elements = path;
    RegKeyNode* node = &baseNode(tree, root, elements);
    for (const auto& e : elements) {
        node = node->findSubkey(e);
        if (node == nullptr) return nullptr;
    }
    return node;
}

// Refuses zero bytes, CR and LF. An empty name passes, and it stands for the default value.
bool validValueName(const std::string& name) {
    for (unsigned char c : name) {
        if (c == 0 || c == '\n' || c == '\r') return false;
    }
    return true;
}

// Records enough about the file to notice a replacement. A rename over the file gives a new inode,
// and an in-place edit changes the mtime or the size.
struct FileIdentity {
    bool exists = false;
    uint64_t inode = 0;
    int64_t mtimeNs = 0;
    int64_t size = 0;
};

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.inode = static_cast<uint64_t>(st.st_ino);
    // The mtime in nanoseconds; for example, 2 s and 5 ns give 2000000005.
    id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.size = static_cast<int64_t>(st.st_size);
    return id;
}

}  // namespace

// A value outside the enum falls past the switch and gets "Unknown error.".
const char* regStatusText(RegStatus status) {
    switch (status) {
        case RegStatus::Ok: return "The operation completed successfully.";
        case RegStatus::NotFound: return "The system was unable to find the specified registry key or value.";
        case RegStatus::AccessDenied: return "Access is denied.";
        case RegStatus::InvalidName: return "The parameter is incorrect.";
        case RegStatus::MoreData: return "More data is available.";
        case RegStatus::IoError: return "The registry file could not be read or written.";
    }
    return "Unknown error.";
}

// When no table entry matches, returns false and leaves `root` unchanged.
bool parseRegRoot(const std::string& text, RegRoot& root) {
    for (const auto& r : kRootNames) {
        if (regNamesEqual(text, r.shortName) || regNamesEqual(text, r.longName)) {
            root = r.root;
            return true;
        }
    }
    return false;
}

const char* regRootLongName(RegRoot root) {
    for (const auto& r : kRootNames) {
        if (r.root == root) return r.longName;
    }
    return "";
}

const char* regRootShortName(RegRoot root) {
    for (const auto& r : kRootNames) {
        if (r.root == root) return r.shortName;
    }
    return "";
}

// Stores the text's bytes followed by one zero byte, whatever `type` is passed. For example, "ab"
// gives the 3 bytes 'a', 'b', 0.
RegValue makeStringValue(const std::string& text, uint32_t type) {
    RegValue v;
    v.type = type;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    return v;
}

// Low byte first: 0x00000400 gives the bytes 00 04 00 00.
RegValue makeDwordValue(uint32_t number) {
    RegValue v;
    v.type = kRegDword;
    v.data = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
              static_cast<uint8_t>(number >> 24)};
    return v;
}

// Cuts the text at the first zero byte. Data without a zero byte is returned whole, and empty data
// gives "".
std::string regValueText(const RegValue& value) {
    std::string s(value.data.begin(), value.data.end());
    size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
}

// filePath_ is built from systemRoot_ rather than the parameter, which has already been moved
// from. This works because members are initialised in declaration order: systemRoot_ before
// filePath_, and codePage_ before tree_.
Registry::Registry(std::string systemRoot, int codePage)
    : systemRoot_(std::move(systemRoot)),
      filePath_(systemRoot_ + "/registry.reg"),
      codePage_(codePage),
      tree_(std::make_unique<RegTree>(codePage_)) {}

// The code page is read once, here. Later changes to system.ini do not reach this object.
Registry::Registry(const std::string& systemRoot) : Registry(systemRoot, systemRootCodePage(systemRoot)) {}

// Returns the number from the first line, in any section, whose key before '=' is CodePage once
// trimmed of spaces and tabs. The number is read with atoi, so "CodePage = 1251" gives 1251, while
// a zero, negative or non-numeric value falls back to 1252.
int systemRootCodePage(const std::string& systemRoot) {
    std::string text;
    if (!readWholeFile(systemRoot + "/system.ini", text)) return 1252;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        size_t b = line.find_first_not_of(" \t");
        size_t e = line.find_last_not_of(" \t", eq - 1);
        // Requiring b < eq guarantees a non-blank character before '=', so e >= b and the
        // substring is the trimmed key.
        if (b == std::string::npos || b >= eq || !regNamesEqual(line.substr(b, e - b + 1), "CodePage")) continue;
        const int page = std::atoi(line.c_str() + eq + 1);
        return page > 0 ? page : 1252;
    }
    return 1252;
}

Registry::~Registry() = default;

// Brings the tree up to date with the file when another program (or another
// Registry object) has replaced it since it was read. A damaged file is moved
// aside under the lock and the store continues empty.
RegStatus Registry::loadIfChanged(bool underLock) {
    int fd = ::open(filePath_.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file means an empty store. The tree is replaced only on the first load or when a
    // file had existed, so repeated reads of an absent file keep the same tree. Any other open
    // error gives IoError and leaves the tree untouched.
    if (fd < 0) {
        if (errno != ENOENT) return RegStatus::IoError;
        if (!loaded_ || fileExisted_) {
            tree_ = std::make_unique<RegTree>(codePage_);
            loaded_ = true;
            fileExisted_ = false;
        }
        return RegStatus::Ok;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return RegStatus::IoError;
    }
    FileIdentity id = identityOf(st);
    // If the identity is unchanged, the current tree is kept and the file is not read.
    if (loaded_ && fileExisted_ && id.inode == fileInode_ && id.mtimeNs == fileMtimeNs_ && id.size == fileSize_) {
        ::close(fd);
        return RegStatus::Ok;
    }
    std::string text;
    std::string error;
    // A file over the limit is not read. The non-empty error sends it down the damaged path below.
    if (id.size > kMaxRegistryFileSize) {
        error = "larger than " + std::to_string(kMaxRegistryFileSize >> 20) + " MB";
    } else if (!readRemaining(fd, text)) {
        ::close(fd);
        return RegStatus::IoError;
    }
    ::close(fd);

    // Parses into a fresh tree, so a failed parse leaves tree_ as it was until the damaged path
    // replaces it.
    auto tree = std::make_unique<RegTree>(codePage_);
    if (error.empty() && parseRegistryText(text, *tree, error)) {
        tree_ = std::move(tree);
        loaded_ = true;
        fileExisted_ = true;
        fileInode_ = id.inode;
        fileMtimeNs_ = id.mtimeNs;
        fileSize_ = id.size;
        return RegStatus::Ok;
    }

    // Damaged: keep it aside, never overwrite or empty it.
    std::unique_ptr<FileLock> lock;
    // A write already holds the lock taken in transact. Taking it again would block, because each
    // FileLock opens its own descriptor; underLock avoids that.
    if (!underLock) {
        lock = std::make_unique<FileLock>(filePath_ + ".lock");
        if (!lock->locked()) return RegStatus::IoError;
        // Another program may have moved it aside (or mended it) meanwhile.
        struct stat again;
        // If the file is gone, or a different file now holds the name, the load starts over
        // without the lock, as an unlocked read would.
        if (::stat(filePath_.c_str(), &again) != 0 || identityOf(again).inode != id.inode) {
            lock.reset();
            return loadIfChanged(false);
        }
    }
    std::string aside;
    // Picks the first damaged-<n> name for which lstat reports no such entry, so earlier damaged
    // copies are never overwritten. For example, with .damaged-1 and .damaged-2 present, it uses
    // .damaged-3. Any other lstat outcome moves on to the next n.
    for (int n = 1;; ++n) {
        aside = filePath_ + ".damaged-" + std::to_string(n);
        struct stat probe;
        if (::lstat(aside.c_str(), &probe) != 0 && errno == ENOENT) break;
    }
    // If the move fails, the tree is left as it was and nothing is reported.
    if (::rename(filePath_.c_str(), aside.c_str()) != 0) return RegStatus::IoError;
    showMessage("ERROR",
                "The registry file \"" + filePath_ + "\" is damaged (" + error + "). It has been kept as \"" + aside +
                    "\" and an empty registry is used.",
                MsgIcon::Error);
    // With fileExisted_ false, matching the now missing file, the next load that finds no file
    // keeps this tree.
    tree_ = std::make_unique<RegTree>(codePage_);
    loaded_ = true;
    fileExisted_ = false;
    return RegStatus::Ok;
}

RegStatus Registry::save() {
    bool failHalfway = false;
    // The countdown reaches zero on the nth save. For example, failNthWrite(2) lets one save
    // through and makes the second fail half-way; after that the countdown stays at 0.
    if (failWriteCountdown_ > 0 && --failWriteCountdown_ == 0) failHalfway = true;
    if (!replaceFileAtomically(filePath_, formatRegistryText(*tree_), failHalfway)) {
        loaded_ = false;  // drop the unsaved change: the next operation reads the file again
        return RegStatus::IoError;
    }
    struct stat st;
    // Records the new file's identity, so this object's next load sees its own write as unchanged.
    // If stat fails, setting loaded_ to false forces a fresh read.
    if (::stat(filePath_.c_str(), &st) == 0) {
        FileIdentity id = identityOf(st);
        fileExisted_ = true;
        fileInode_ = id.inode;
        fileMtimeNs_ = id.mtimeNs;
        fileSize_ = id.size;
    } else {
        loaded_ = false;
    }
    return RegStatus::Ok;
}

// Runs `fn(tree, changed)` on an up-to-date tree; a change is saved before the
// lock is released.
template <class Fn>
RegStatus Registry::transact(Access access, RegRoot root, Fn&& fn) {
    // The mutex serialises this object's threads; the file lock below serialises other objects and
    // other programs.
    std::lock_guard<std::mutex> guard(mutex_);
    if (access == Access::Write) {
        // Checked before any file access, so a forbidden write takes no lock and triggers no
        // reload.
        if (!machineWritable_ && (root == RegRoot::LocalMachine || root == RegRoot::ClassesRoot)) {
            return RegStatus::AccessDenied;
        }
        // The lock is taken before the reload. fn therefore changes the latest file's tree, and no
        // other writer can save between this reload and the save below.
        FileLock lock(filePath_ + ".lock");
        if (!lock.locked()) return RegStatus::IoError;
        RegStatus status = loadIfChanged(true);
        if (status != RegStatus::Ok) return status;
        bool changed = false;
        // fn's status is returned even when it changed the tree, unless saving fails. A lambda
        // that sets `changed` and also returns an error still saves.
        status = fn(*tree_, changed);
        if (changed) {
            RegStatus saved = save();
            if (saved != RegStatus::Ok) return saved;
        }
        return status;
    }
    // Reads take no file lock. Writers replace the file by rename, so an open sees either the old
    // file or the new one, whole.
    RegStatus status = loadIfChanged(false);
    if (status != RegStatus::Ok) return status;
    bool changed = false;
    return fn(*tree_, changed);
}

RegStatus Registry::openKey(RegRoot root, const std::string& key) {
    std::vector<std::string> path;
    if (!splitKeyPath(key, path)) return RegStatus::InvalidName;
    return transact(Access::Read, root, [&](RegTree& tree, bool&) {
        return findKey(tree, root, path) ? RegStatus::Ok : RegStatus::NotFound;
    });
}

RegStatus Registry::createKey(RegRoot root, const std::string& key, bool* created) {
    std::vector<std::string> path;
    if (!splitKeyPath(key, path)) return RegStatus::InvalidName;
    if (created) *created = false;
    return transact(Access::Write, root, [&](RegTree& tree, bool& changed) {
        // An existing key leaves `changed` false, so nothing is saved and *created stays false.
        if (findKey(tree, root, path)) return RegStatus::Ok;
        std::vector<std::string> elements = path;
        RegKeyNode* node = &baseNode(tree, root, elements);
        for (const auto& e : elements) node = node->addSubkey(e);
        changed = true;
        if (created) *created = true;
        return RegStatus::Ok;
    });
}

RegStatus Registry::queryValue(RegRoot root, const std::string& key, const std::string& name, RegValue& value) {
    std::vector<std::string> path;
    if (!splitKeyPath(key, path)) return RegStatus::InvalidName;
    return transact(Access::Read, root, [&](RegTree& tree, bool&) {
        RegKeyNode* node = findKey(tree, root, path);
        if (!node) return RegStatus::NotFound;
        RegValue* found = node->findValue(name);
        if (!found) return RegStatus::NotFound;
        value = *found;
        return RegStatus::Ok;
    });
}

RegStatus Registry::queryValue(RegRoot root, const std::string& key, const std::string& name, uint32_t* type,
                               void* data, uint32_t* size) {
    RegValue value;
    RegStatus status = queryValue(root, key, name, value);
    if (status != RegStatus::Ok) return status;
    if (type) *type = value.type;
    // The number of bytes needed; for a REG_SZ of "ab" it is 3.
    uint32_t needed = static_cast<uint32_t>(value.data.size());
    if (data != nullptr) {
        // A buffer given without a size pointer is refused as InvalidName.
        if (size == nullptr) return RegStatus::InvalidName;
        // When the buffer is short, nothing is copied. For example, *size 2 for a 3-byte value
        // returns MoreData and sets *size to 3.
        if (*size < needed) {
            *size = needed;
            return RegStatus::MoreData;
        }
        if (needed) std::memcpy(data, value.data.data(), needed);
    }
    // With `data` null this is the size query: *size is set and Ok is returned.
    if (size) *size = needed;
    return RegStatus::Ok;
}

RegStatus Registry::setValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value) {
    std::vector<std::string> path;
    if (!splitKeyPath(key, path) || !validValueName(name)) return RegStatus::InvalidName;
    return transact(Access::Write, root, [&](RegTree& tree, bool& changed) {
        RegKeyNode* node = findKey(tree, root, path);
        if (!node) return RegStatus::NotFound;
        node->setValue(name, value);
        changed = true;
        return RegStatus::Ok;
    });
}

RegStatus Registry::deleteValue(RegRoot root, const std::string& key, const std::string& name) {
    std::vector<std::string> path;
    if (!splitKeyPath(key, path)) return RegStatus::InvalidName;
    return transact(Access::Write, root, [&](RegTree& tree, bool& changed) {
        RegKeyNode* node = findKey(tree, root, path);
        if (!node || !node->removeValue(name)) return RegStatus::NotFound;
        changed = true;
        return RegStatus::Ok;
    });
}

RegStatus Registry::deleteKey(RegRoot root, const std::string& key, bool withSubkeys) {
    std::vector<std::string> path;
    if (!splitKeyPath(key, path)) return RegStatus::InvalidName;
    if (path.empty()) return RegStatus::AccessDenied;  // a root is never deleted
    return transact(Access::Write, root, [&](RegTree& tree, bool& changed) {
        // The parent's path: for "A\B" it is "A", and for a single element it is empty, meaning
        // the root's base node.
        std::vector<std::string> parentPath(path.begin(), path.end() - 1);
        RegKeyNode* parent = findKey(tree, root, parentPath);
        RegKeyNode* node = parent ? parent->findSubkey(path.back()) : nullptr;
        if (!node) return RegStatus::NotFound;
        // Without withSubkeys, only a key with no subkeys may be deleted.
        if (!withSubkeys && !node->subkeys.empty()) return RegStatus::AccessDenied;
        parent->removeSubkey(path.back());
        changed = true;
        return RegStatus::Ok;
    });
}

RegStatus Registry::enumSubkeys(RegRoot root, const std::string& key, std::vector<std::string>& names) {
    std::vector<std::string> path;
    names.clear();
    if (!splitKeyPath(key, path)) return RegStatus::InvalidName;
    return transact(Access::Read, root, [&](RegTree& tree, bool&) {
        RegKeyNode* node = findKey(tree, root, path);
        if (!node) return RegStatus::NotFound;
        for (const auto& sub : node->subkeys) names.push_back(sub->name);
        return RegStatus::Ok;
    });
}

RegStatus Registry::enumValues(RegRoot root, const std::string& key, std::vector<std::string>& names) {
    std::vector<std::pair<std::string, RegValue>> values;
    names.clear();
    // The names are taken from the pair form even when that call fails, in which case `values` is
    // empty.
    RegStatus status = enumValues(root, key, values);
    for (const auto& v : values) names.push_back(v.first);
    return status;
}

RegStatus Registry::enumValues(RegRoot root, const std::string& key,
                               std::vector<std::pair<std::string, RegValue>>& values) {
    std::vector<std::string> path;
    values.clear();
    if (!splitKeyPath(key, path)) return RegStatus::InvalidName;
    return transact(Access::Read, root, [&](RegTree& tree, bool&) {
        RegKeyNode* node = findKey(tree, root, path);
        if (!node) return RegStatus::NotFound;
        values = node->values;
        return RegStatus::Ok;
    });
}

bool Registry::readDword(RegRoot root, const std::string& key, const std::string& name, int32_t& number) {
    RegValue value;
    if (queryValue(root, key, name, value) != RegStatus::Ok || value.data.size() != 4) return false;
    // Assembled little-endian, so bytes 00 04 00 00 give 1024, and a top byte of 0xFF makes the
    // number negative. Any value of exactly four bytes is read, whatever its type.
    number = static_cast<int32_t>(value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                  (static_cast<uint32_t>(value.data[3]) << 24));
    return true;
}

bool Registry::readString(RegRoot root, const std::string& key, const std::string& name, std::string& text) {
    RegValue value;
    if (queryValue(root, key, name, value) != RegStatus::Ok) return false;
    // Only REG_SZ and REG_EXPAND_SZ are read as text; any other type gives false.
    if (value.type != kRegSz && value.type != kRegExpandSz) return false;
    text = regValueText(value);
    return true;
}

bool Registry::writeValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value) {
    std::vector<std::string> path;
    if (!splitKeyPath(key, path) || !validValueName(name)) return false;
    // One transaction: create the key and set the value under the same lock.
    return transact(Access::Write, root, [&](RegTree& tree, bool& changed) {
               std::vector<std::string> elements = path;
               RegKeyNode* node = &baseNode(tree, root, elements);
               for (const auto& e : elements) node = node->addSubkey(e);
               node->setValue(name, value);
               changed = true;
               return RegStatus::Ok;
           }) == RegStatus::Ok;
}

RegStatus Registry::writeMany(const std::vector<Write>& writes) {
    std::vector<std::vector<std::string>> paths(writes.size());
    // transact checks access for a single root. A batch with any HKLM or HKCR entry is therefore
    // checked as that root; otherwise CurrentUser stands in, which transact never refuses.
    RegRoot guarded = RegRoot::CurrentUser;
    for (size_t i = 0; i < writes.size(); ++i) {
        // Every entry is checked before the transaction starts, so one bad name rejects the whole
        // batch and nothing is written.
        if (!splitKeyPath(writes[i].key, paths[i]) || !validValueName(writes[i].name)) return RegStatus::InvalidName;
        if (writes[i].root == RegRoot::LocalMachine || writes[i].root == RegRoot::ClassesRoot) {
            guarded = writes[i].root;
        }
    }
    return transact(Access::Write, guarded, [&](RegTree& tree, bool& changed) {
        for (size_t i = 0; i < writes.size(); ++i) {
            std::vector<std::string> elements = paths[i];
            RegKeyNode* node = &baseNode(tree, writes[i].root, elements);
            for (const auto& e : elements) node = node->addSubkey(e);
            if (!writes[i].keyOnly) node->setValue(writes[i].name, writes[i].value);
            changed = true;
        }
        return RegStatus::Ok;
    });
}

RegStatus Registry::updateValue(RegRoot root, const std::string& key, const std::string& name, bool create,
                                ValueUpdate fn, void* context) {
    std::vector<std::string> path;
    if (!splitKeyPath(key, path) || !validValueName(name)) return RegStatus::InvalidName;
    return transact(Access::Write, root, [&](RegTree& tree, bool& changed) {
        RegKeyNode* node = findKey(tree, root, path);
        if (!node && !create) return RegStatus::NotFound;
        RegValue* old = node ? node->findValue(name) : nullptr;
        RegValue value;
        // When fn returns false, the transaction ends with Ok and `changed` false. Nothing is
        // saved, and a missing key is not created.
        if (!fn(old, value, context)) return RegStatus::Ok;
        // The key is created only after fn has agreed to write.
        if (!node) {
            std::vector<std::string> elements = path;
            node = &baseNode(tree, root, elements);
            for (const auto& e : elements) node = node->addSubkey(e);
        }
        node->setValue(name, value);
        changed = true;
        return RegStatus::Ok;
    });
}

// Goes through writeValue, so the key is created when it is missing.
bool Registry::writeDword(RegRoot root, const std::string& key, const std::string& name, uint32_t number) {
    return writeValue(root, key, name, makeDwordValue(number));
}

bool Registry::writeString(RegRoot root, const std::string& key, const std::string& name, const std::string& text,
                           uint32_t type) {
    return writeValue(root, key, name, makeStringValue(text, type));
}

}  // namespace platform
