// The INI engine of the installer and the uninstaller.
//
// `TnvIniFile` holds one INI file in memory as sections of raw lines, parsed
// with a fixed set of normalisations and written back whole. Lines are kept
// exactly as they will be written: key '=' value, or other text when
// `RequireEquals` is off. Both lookups start where the previous one succeeded
// (`LastFound`, `CurrentSection`) because callers read long runs of keys from
// one section.
//
// The Ini* functions reach files by name through a process-wide cache that owns
// one object per file until `IniClose`/`IniCloseAll`; the rest of the programs
// use only them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installer_common/nvStrUtils.h"
#include "installer_common/nvUtils.h"

// Raised when an existing INI file cannot be opened or read:
// "Cannot open file %s" with the path.
class EInOutError : public ENvError {
public:
    explicit EInOutError(const std::string& message) : ENvError(message) {}
};

// Section names in file order, each with the line list of its section.
class TSectionList {
public:
    uint32_t LastFound = 0;  // index of the last successful IndexOf; the next search starts there

    int Count() const { return static_cast<int>(names_.size()); }
    const std::string& Name(int index) const { return names_[index]; }
    // The line list of entry `index` (never null for a listed section).
    TStrings* GetSection(int index) const { return lines_[index].get(); }
    // Case-insensitive search from LastFound to the end, then from 0; -1 if missing.
    int IndexOf(const std::string& name);
    // Appends a section with a new empty line list; returns its index.
    int Add(const std::string& name);
    void Delete(int index);
    void Clear();
    // Keeps only the first section of each name (in file order); true when
    // anything was dropped.
    bool MergeDuplicates();

private:
    std::vector<std::string> names_;                 // section names
    std::vector<std::unique_ptr<TStrings>> lines_;   // line list per section
};

class TnvIniFile {
public:
    // Loads FileName (empty: memory only). Raises EInOutError when an existing
    // file cannot be opened.
    TnvIniFile(const std::string& FileName, bool ReadOnly, bool StripComments, bool RequireEquals,
               bool TrimAroundEquals, bool StripQuotes, bool TrimTrailing);
    // Writes the model back when modified.
    virtual ~TnvIniFile();

    TnvIniFile(const TnvIniFile&) = delete;
    TnvIniFile& operator=(const TnvIniFile&) = delete;

    virtual std::string ReadString(const std::string& Section, const std::string& Key,
                                   const std::string& Default);
    virtual void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    virtual int32_t ReadInteger(const std::string& Section, const std::string& Key, int32_t Default);
    virtual void WriteInteger(const std::string& Section, const std::string& Key, int32_t Value);
    virtual bool ReadBool(const std::string& Section, const std::string& Key, bool Default);
    virtual void WriteBool(const std::string& Section, const std::string& Key, bool Value);
    // Appends the key part of every line of Section.
    virtual void ReadSection(const std::string& Section, TStrings& Strings);
    // Replaces Strings with the section names in file order.
    virtual void ReadSections(TStrings& Strings);
    // Merges the Name=Value lines of Section into Strings.
    virtual void ReadSectionValues(const std::string& Section, TStrings& Strings);
    virtual void EraseSection(const std::string& Section);
    virtual void DeleteKey(const std::string& Section, const std::string& Key);
    // Appends the whole file in its write-back form.
    virtual void GetStrings(TStrings& Strings);
    // Writes the model back when modified (a new file renamed over the old one).
    virtual void UpdateFile();

    // Writes back the previous file, then loads FileName into this object.
    void Rename(const std::string& FileName);
    // Frees every section.
    void Clear();

    const std::string& FileName() const { return fileName_; }
    bool Modified() const { return modified_; }
    // The last write-back could not write the file.
    bool WriteFailed() const { return writeFailed_; }
    bool ReadOnly() const { return readOnly_; }
    bool StripQuotes() const { return stripQuotes_; }
    TSectionList& Sections() { return sections_; }

protected:
    // Writes `size` bytes of the new file; false on failure. Tests override it
    // to fail part-way and show that the old file survives.
    virtual bool WriteBytes(int fd, const char* data, size_t size);

private:
    void Load();
    void AddLine(std::string line, TStrings*& current);
    // Index of Section (circular search from CurrentSection), -1 if missing;
    // with `create` a missing section is appended.
    int FindSection(const std::string& Section, bool create);
    static int FindKey(const TStrings& lines, const std::string& Key);

    std::string fileName_;         // path of the file; empty = memory only
    bool fileOpened_ = false;      // the file existed and was read at load (it is written back in place)
    bool modified_ = false;        // set by every change; cleared by load and UpdateFile
    bool writeFailed_ = false;     // the last UpdateFile could not write the file
    TSectionList sections_;        // sections in file order
    int32_t currentSection_ = 0;   // start of the next circular section search
    bool readOnly_;                // opened for reading only
    bool stripComments_;           // drop lines starting with ';'
    bool requireEquals_;           // drop lines without '='
    bool trimAroundEquals_;        // remove blanks and tabs around the first '='
    bool stripQuotes_;             // remove one pair of matching quotes around a value
    bool trimTrailing_;            // remove trailing characters 0x00 to 0x20
};

// Access by file name through the process-wide cache. Reads open the file
// read-only (or use whatever object is cached); writes need a writable object
// and reopen a read-only one. Objects are created with every normalisation on,
// except StripQuotes while IniSetKeepQuotes(true) is in force.
std::string IniReadString(const std::string& FileName, const std::string& Section, const std::string& Key,
                          const std::string& Default);
int32_t IniReadInteger(const std::string& FileName, const std::string& Section, const std::string& Key,
                       int32_t Default);
bool IniReadBool(const std::string& FileName, const std::string& Section, const std::string& Key,
                 bool Default);
void IniReadSections(const std::string& FileName, TStrings& Strings);
void IniReadSection(const std::string& FileName, const std::string& Section, TStrings& Strings);
void IniReadSectionValues(const std::string& FileName, const std::string& Section, TStrings& Strings);
bool IniWriteString(const std::string& FileName, const std::string& Section, const std::string& Key,
                    const std::string& Value);
void IniDeleteKey(const std::string& FileName, const std::string& Section, const std::string& Key);
// Removes the file's object from the cache and destroys it (writing it back).
void IniClose(const std::string& FileName);
// Destroys every cached object (each writes back) and empties the cache.
void IniCloseAll();
// Writes back every changed cached file now; false when one could not be
// written (the objects stay cached).
bool IniFlushAll();

// Objects created from now on keep the quotes around values (the installer's
// install-script and log-copy steps); objects already cached keep their options.
void IniSetKeepQuotes(bool keep);
