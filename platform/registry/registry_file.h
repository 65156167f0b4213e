// The registry's in-memory tree and its REGEDIT4 text form (see registry.h).
// Parsing is a pure function of the text so that it can be fuzzed.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/text/casefold.h"

namespace platform {

// One key. Names compare without regard to letter case in the tree's code
// page; lookups go through an index by case-folded name, so a key with a
// hundred thousand subkeys or values costs no more per lookup than a small one.
// Change the lists only through the member functions, which keep the index.
struct RegKeyNode {
    explicit RegKeyNode(const CaseTable& caseTable = caseTable1252()) : cases(&caseTable) {}

    std::string name;                                         // as created (case kept)
    std::vector<std::pair<std::string, RegValue>> values;     // stored order; "" = default value
    std::vector<std::unique_ptr<RegKeyNode>> subkeys;         // stored order
    const CaseTable* cases;                                   // letter case of the tree's code page

    RegKeyNode* findSubkey(const std::string& keyName) const;
    RegKeyNode* addSubkey(const std::string& keyName);        // existing one or a new one
    bool removeSubkey(const std::string& keyName);
    RegValue* findValue(const std::string& valueName);
    void setValue(const std::string& valueName, const RegValue& value);
    bool removeValue(const std::string& valueName);

private:
    static const CaseTable& caseTable1252();
    std::string folded(const std::string& text) const;
    std::unordered_map<std::string, RegKeyNode*> subkeyIndex_;  // folded name -> subkey
    std::unordered_map<std::string, size_t> valueIndex_;        // folded name -> position in values
};

// The stored roots. HKEY_CLASSES_ROOT lives below HKLM\Software\Classes.
// Names fold by the code page the tree is made for (the root's ANSI code page).
struct RegTree {
    explicit RegTree(int codePage = 1252)
        : localMachine(caseTable(codePage)), currentUser(caseTable(codePage)), users(caseTable(codePage)) {}
    RegKeyNode localMachine;   // HKEY_LOCAL_MACHINE
    RegKeyNode currentUser;    // HKEY_CURRENT_USER
    RegKeyNode users;          // HKEY_USERS
};

// ASCII case-insensitive equality, for the registry's own keywords (root
// names, value types).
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
