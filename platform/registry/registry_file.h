// The registry's in-memory tree and its REGEDIT4 text form (see registry.h).
// Parsing is a pure function of the text so that it can be fuzzed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace platform {

struct RegKeyNode {
    std::string name;                                         // as created (case kept)
    std::vector<std::pair<std::string, RegValue>> values;     // stored order; "" = default value
    std::vector<std::unique_ptr<RegKeyNode>> subkeys;         // stored order

    RegKeyNode* findSubkey(const std::string& keyName) const;
    RegKeyNode* addSubkey(const std::string& keyName);        // existing one or a new one
    bool removeSubkey(const std::string& keyName);
    RegValue* findValue(const std::string& valueName);
    void setValue(const std::string& valueName, const RegValue& value);
    bool removeValue(const std::string& valueName);
};

// The stored roots. HKEY_CLASSES_ROOT lives below HKLM\Software\Classes.
struct RegTree {
    RegKeyNode localMachine;   // HKEY_LOCAL_MACHINE
    RegKeyNode currentUser;    // HKEY_CURRENT_USER
    RegKeyNode users;          // HKEY_USERS
};

// ASCII case-insensitive equality, the registry's name comparison.
bool regNamesEqual(const std::string& a, const std::string& b);

// Splits "A\B\C" into its elements; false for an empty element or a
// character that cannot be stored in a key name (control characters).
bool splitKeyPath(const std::string& path, std::vector<std::string>& elements);

// Reads REGEDIT4 text into `tree` (which must be empty). On failure returns
// false and sets `error` to "line N: reason".
bool parseRegistryText(const std::string& text, RegTree& tree, std::string& error);

// The REGEDIT4 text of the tree; parseRegistryText reads it back unchanged.
std::string formatRegistryText(const RegTree& tree);

}  // namespace platform
