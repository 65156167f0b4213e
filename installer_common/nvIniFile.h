// The INI engine of the installer and the uninstaller.
//
// `TnvIniFile` holds one INI file in memory as sections of lines and writes
// it back whole. It has two ways of keeping lines:
// - normalising (the installer's own files: configuration, scripts, language
//   files, log): lines are parsed with a fixed set of normalisations and kept
//   exactly as they will be written, key '=' value, or other text when
//   `RequireEquals` is off; duplicate sections merge into the first.
// - preserving (files the installer changes for the user: AddIni targets,
//   IniDeleteKey, wininit.ini): every line is kept byte for byte with its own
//   line end, including comments, lines without '=', text before the first
//   section, quotes and duplicate or empty sections; only lines written or
//   deleted change. Lookups still ignore blanks around '=' and apply the
//   read options to the value they return; the first of duplicate sections
//   is the one read and written.
// Both lookups start where the previous one succeeded (`LastFound`,
// `CurrentSection`) because callers read long runs of keys from one section.
//
// Writing back takes an exclusive lock (on the file's folder, waiting at most
// kIniLockWaitMs for another writer), reads the file again when it changed
// since this object read it, applies this object's own changes to what is
// there now and writes the result, so two programs changing one file keep
// each other's changes. A write-back that fails raises EInOutError.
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

// Longest wait for another program's write-back of the same folder.
const int kIniLockWaitMs = 10000;

class TnvIniFile {
public:
    // Loads FileName (empty: memory only). Raises EInOutError when an existing
    // file cannot be opened. With Preserving, lines are kept byte for byte
    // (see above): StripComments, RequireEquals and TrimTrailing then drop or
    // change no stored line, and TrimAroundEquals, StripQuotes and
    // TrimTrailing shape only the values that reads return.
    TnvIniFile(const std::string& FileName, bool ReadOnly, bool StripComments, bool RequireEquals,
               bool TrimAroundEquals, bool StripQuotes, bool TrimTrailing, bool Preserving = false);
    // Writes the model back when modified (a failure is not raised here: call
    // UpdateFile first to learn of it).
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
    // Appends the whole file in its write-back form, one line each (without
    // line ends).
    virtual void GetStrings(TStrings& Strings);
    // Writes the model back when modified, merged with changes other programs
    // made to the file meanwhile (see above). Raises EInOutError ("Cannot
    // open file %s") when the file cannot be locked, read or written.
    virtual void UpdateFile();

    // Writes back the previous file (raising EInOutError when that fails),
    // then loads FileName into this object.
    void Rename(const std::string& FileName);
    // Frees every section.
    void Clear();

    const std::string& FileName() const { return fileName_; }
    bool Modified() const { return modified_; }
    bool ReadOnly() const { return readOnly_; }
    bool StripQuotes() const { return stripQuotes_; }
    bool Preserving() const { return preserving_; }
    TSectionList& Sections() { return sections_; }

protected:
    // Writes `size` bytes of the new file; false on failure. Tests override it
    // to fail part-way and show that the old file survives.
    virtual bool WriteBytes(int fd, const char* data, size_t size);

private:
    // One change made through this object, applied again to a file that
    // another program changed after this object read it.
    struct Change {
        enum Kind { Write, Delete, Erase } kind;  // WriteString, DeleteKey or EraseSection
        std::string section;                      // its section
        std::string key;                          // its key (Write, Delete)
        std::string value;                        // its value (Write)
    };

    void Load();
    // Builds the model from the file's bytes.
    void Parse(const std::string& data);
    void AddLine(std::string line, TStrings*& current);
    void AddPreservedLine(std::string line, TStrings*& current);
    // Index of Section (circular search from CurrentSection; the first of
    // duplicates when preserving), -1 if missing; with `create` a missing
    // section is appended.
    int FindSection(const std::string& Section, bool create);
    // Index of the line of Key in a section's lines, -1 if missing.
    int FindKey(const TStrings& lines, const std::string& Key) const;
    // Key and value of a line as lookups see it; false for a line that holds
    // no key (preserving: the header, comments, lines without '=').
    bool KeyOfLine(const std::string& line, std::string& key) const;
    std::string ValueOfLine(const std::string& line) const;
    void Record(Change::Kind kind, const std::string& Section, const std::string& Key, const std::string& Value);
    // The text written back.
    std::string Render() const;
    // Appends a line to a preserved section after its last non-blank line.
    void InsertPreserved(TStrings& lines, std::string line);
    [[noreturn]] void RaiseCannotOpen() const;

    std::string fileName_;         // path of the file; empty = memory only
    bool fileOpened_ = false;      // the file existed and was read at load (it is written back in place)
    bool modified_ = false;        // set by every change; cleared by load and UpdateFile
    TSectionList sections_;        // sections in file order (preserving: each list starts with its header line)
    int32_t currentSection_ = 0;   // start of the next circular section search
    bool readOnly_;                // opened for reading only
    bool stripComments_;           // drop lines starting with ';'
    bool requireEquals_;           // drop lines without '='
    bool trimAroundEquals_;        // remove blanks and tabs around the first '='
    bool stripQuotes_;             // remove one pair of matching quotes around a value
    bool trimTrailing_;            // remove trailing characters 0x00 to 0x20
    bool preserving_;              // keep every line byte for byte
    TStrings prelude_;             // preserving: lines before the first section, with their line ends
    std::string lineEnd_ = "\r\n"; // preserving: line end of new lines (the file's first one)
    std::vector<Change> changes_;  // changes since the file was last read or written
    bool replaying_ = false;       // applying changes_ again: not recorded twice
    bool fileSeen_ = false;        // the file existed when last read or written
    std::string fileText_;         // its bytes then, to notice another program's change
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
// Removes the file's object from the cache and destroys it after writing it
// back; raises EInOutError when the write-back failed.
void IniClose(const std::string& FileName);
// Writes back and destroys every cached object and empties the cache; raises
// EInOutError for the first write-back that failed, after trying them all.
void IniCloseAll();
// Writes back every changed cached file now; false when one could not be
// written (the objects stay cached, failures are not raised).
bool IniFlushAll();

// Objects created from now on keep the quotes around values (the installer's
// install-script and log-copy steps); objects already cached keep their options.
void IniSetKeepQuotes(bool keep);
// Objects created from now on keep every line byte for byte (the files the
// installer changes for the user); objects already cached keep their options.
void IniSetPreserving(bool preserve);
