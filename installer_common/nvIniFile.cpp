/*
 * Loads an INI file into TSectionList, a list of section names, each with its own list of lines,
 * then lets callers read and change keys and write the result back. In the normal mode, lines are
 * cleaned up on load according to the constructor's flags and rendered afresh with CR LF. In the
 * preserving mode, every line is kept byte for byte with its own line end, and the flags apply
 * only when a value is read. Each change is recorded so that UpdateFile, holding a lock on the
 * folder, can reparse a file that another program changed since it was read and replay the changes
 * onto it. A cache keyed by the upper-cased full path gives the Ini* functions one shared object
 * per file.
 */
#include "installer_common/nvIniFile.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <map>
#include <unordered_map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>


// ---------------------------------------------------------------------------
// TSectionList

int TSectionList::IndexOf(const std::string& name) {
    const uint32_t count = static_cast<uint32_t>(names_.size());
    // The search starts at the last hit, so a run of lookups of the same section finds it at once.
    // A LastFound left out of range after deletions restarts the search at 0.
    const uint32_t start = LastFound < count ? LastFound : 0;
    for (uint32_t i = start; i < count; ++i)
        if (SameText(names_[i], name)) return static_cast<int>(LastFound = i);
    // Wraps around to the sections before the starting point, so every name is still checked once.
    for (uint32_t i = 0; i < start; ++i)
        if (SameText(names_[i], name)) return static_cast<int>(LastFound = i);
    return -1;
}

// Names and line lists are parallel vectors, kept in step by every member. Duplicate names are
// accepted here and only MergeDuplicates removes them.
int TSectionList::Add(const std::string& name) {
    names_.push_back(name);
    lines_.push_back(std::make_unique<TStrings>());
    return Count() - 1;
}

// The index must be valid: it is not checked.
void TSectionList::Delete(int index) {
    names_.erase(names_.begin() + index);
    lines_.erase(lines_.begin() + index);
}

void TSectionList::Clear() {
    names_.clear();
    lines_.clear();
    LastFound = 0;
}

// Keeps the first section of each name and drops every later one along with its lines. For
// example, "Files", "Setup", "FILES" sort to (FILES,0), (FILES,2), (SETUP,1); entry 2 is dropped,
// leaving "Files" and "Setup". Returns true when anything was dropped.
bool TSectionList::MergeDuplicates() {
    if (names_.size() < 2) return false;
    // Sort a copy of the names with their file positions; equal names end up
    // next to each other and the earliest position of each name survives.
    std::vector<std::pair<std::string, size_t>> sorted;
    sorted.reserve(names_.size());
    // Upper-cased, so names that differ only in case count as equal.
    for (size_t i = 0; i < names_.size(); ++i) sorted.emplace_back(AnsiUpperCase(names_[i]), i);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    bool dropped = false;
    size_t survivor = 0;
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].first != sorted[survivor].first) {
            survivor = i;
            continue;
        }
        // stable_sort keeps file order among equal names, so the survivor is earlier
        lines_[sorted[i].second].reset();
        dropped = true;
    }
    if (!dropped) return false;
    // Compacts in place and keeps file order. A null line list marks a dropped entry.
    size_t out = 0;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (!lines_[i]) continue;
        if (out != i) {
            names_[out] = std::move(names_[i]);
            lines_[out] = std::move(lines_[i]);
        }
        ++out;
    }
    names_.resize(out);
    lines_.resize(out);
    // Indexes have shifted, so the cached hit is no longer valid.
    LastFound = 0;
    return true;
}

// ---------------------------------------------------------------------------
// TnvIniFile

TnvIniFile::TnvIniFile(const std::string& FileName, bool ReadOnly, bool StripComments, bool RequireEquals,
                       bool TrimAroundEquals, bool StripQuotes, bool TrimTrailing, bool Preserving)
    : readOnly_(ReadOnly),
      stripComments_(StripComments),
      requireEquals_(RequireEquals),
      trimAroundEquals_(TrimAroundEquals),
      stripQuotes_(StripQuotes),
      trimTrailing_(TrimTrailing),
      preserving_(Preserving) {
    // Rename loads the file, so the object is filled as soon as it is built.
    Rename(FileName);
}

TnvIniFile::~TnvIniFile() {
    try {
        // Writes back any pending changes before the contents are discarded.
        UpdateFile();
    } catch (const ENvError&) {
        // A destructor cannot report it; callers that must know call UpdateFile.
    }
    Clear();
}

void TnvIniFile::Rename(const std::string& FileName) {
    // Pending changes go to the old name before the object switches to the new one. An empty
    // FileName leaves an empty object that is never loaded or written.
    UpdateFile();
    fileOpened_ = false;
    Clear();
    fileName_ = FileName;
    modified_ = false;
    changes_.clear();
    fileSeen_ = false;
    fileText_.clear();
    // Load sets Modified again when it merged duplicate sections, so that the
    // cleaned file is written back later.
    if (!fileName_.empty()) Load();
}

void TnvIniFile::Clear() {
    sections_.Clear();
    prelude_.clear();
    currentSection_ = 0;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a whole file; false with errno set when it cannot be opened or read.
bool readWholeFile(const std::string& path, bool writable, std::string& data, bool& exists) {
    exists = true;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            exists = false;
            return true;
        }
        return false;
    }
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    data.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // An interrupted read is retried, not treated as an error.
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        data.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

// Length of the line end at the end of a preserved line (0, 1 or 2).
size_t lineEndLength(const std::string& line) {
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return 2;
    if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) return 1;
    return 0;
}

// A preserved line without its line end.
std::string withoutLineEnd(const std::string& line) { return line.substr(0, line.size() - lineEndLength(line)); }

// The section name of a preserved header line ("  [Name]  ; note"); false
// when the line is no header.
bool headerName(const std::string& text, std::string& name) {
    // Leading blanks are skipped and text after ']' is ignored. The name itself is not trimmed, so
    // "[ a ]" gives " a ".
    size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    if (start >= text.size() || text[start] != '[') return false;
    const size_t close = text.find(']', start + 1);
    if (close == std::string::npos) return false;
    name = text.substr(start + 1, close - start - 1);
    return true;
}

// An exclusive lock on a folder, shared by every program writing a file in
// it back; waits at most kIniLockWaitMs for another holder.
class FolderLock {
public:
    // Polls a non-blocking flock every 5 ms. Only sleep time is counted against kIniLockWaitMs. If
    // the folder cannot be opened or flock fails with any other error, locked_ stays false.
    explicit FolderLock(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        for (int waited = 0;; waited += 5) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= kIniLockWaitMs) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

}  // namespace

void TnvIniFile::Load() {
    currentSection_ = 0;
    std::string data;
    bool exists = false;
    const std::string host = HostPath(fileName_);
    // A failed read raises. A missing file leaves the object empty with fileSeen_ false, so
    // UpdateFile can tell if the file appears later.
    if (!readWholeFile(host, !readOnly_, data, exists)) RaiseCannotOpen();
    if (!exists) return;
    // Records that the file exists and was opened for writing, which lets UpdateFile skip creating
    // the folders.
    fileOpened_ = !readOnly_;
    fileSeen_ = true;
    // A snapshot of the bytes on disk, which UpdateFile compares against to detect changes by
    // other programs.
    fileText_ = data;
    Parse(data);
}

void TnvIniFile::Parse(const std::string& data) {
    Clear();
    TStrings* current = nullptr;
    if (preserving_) {
        // Lines end at CR LF, LF or a lone CR, and keep their own line end.
        bool sawLineEnd = false;
        size_t pos = 0;
        while (pos < data.size()) {
            size_t end = data.find_first_of("\r\n", pos);
            if (end == std::string::npos) {
                end = data.size();
            } else {
                const size_t length = data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? 2 : 1;
                // The first line end in the file becomes the one used for new lines. A file with
                // no line end keeps the lineEnd_ already set.
                if (!sawLineEnd) lineEnd_ = data.substr(end, length);
                sawLineEnd = true;
                end += length;
            }
            // Each line is stored with its own line end, so Render can reproduce the file exactly.
            AddPreservedLine(data.substr(pos, end - pos), current);
            pos = end;
        }
        return;
    }
    // Lines end at a carriage return; every line feed is deleted wherever it
    // stands, so CR LF and a lone CR end a line while a lone LF does not (a
    // file with bare LF line ends reads as one line). Intended.
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\r', pos);
        const size_t stop = end == std::string::npos ? data.size() : end;
        std::string line;
        line.reserve(stop - pos);
        for (size_t i = pos; i < stop; ++i)
            if (data[i] != '\n') line.push_back(data[i]);
        // Text after the last CR still forms a final line.
        pos = end == std::string::npos ? data.size() : end + 1;
        AddLine(std::move(line), current);
    }
    // Only the normal mode merges duplicate sections. Setting modified_ makes sure the merged file
    // is written back.
    if (sections_.MergeDuplicates()) modified_ = true;
}

void TnvIniFile::AddPreservedLine(std::string line, TStrings*& current) {
    std::string name;
    // A header starts a new section whose first stored line is the header itself. Lines before any
    // header go to prelude_.
    if (headerName(withoutLineEnd(line), name)) current = sections_.GetSection(sections_.Add(name));
    (current ? *current : prelude_).push_back(std::move(line));
}

void TnvIniFile::AddLine(std::string line, TStrings*& current) {
    // A line holding only the end-of-file character (0x1A) is treated as empty.
    if (line.size() == 1 && line[0] == '\x1A') line.clear();
    // Only a ';' in the first column marks a comment.
    if (stripComments_ && !line.empty() && line[0] == ';') line.clear();
    if (line.empty()) return;
    // The header test is exact, with no trimming: "[Setup]" names Setup, but " [Setup]" is an
    // ordinary line. "[]" names the empty section.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        current = sections_.GetSection(sections_.Add(line.substr(1, line.size() - 2)));
        return;
    }
    if (trimAroundEquals_) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            // Each run of blanks goes in one erase, so a long run costs no
            // more than one pass over the line.
            size_t nameEnd = eq;
            while (nameEnd > 0 && isBlank(line[nameEnd - 1])) --nameEnd;
            size_t valueStart = eq + 1;
            // A line that now starts with '=' keeps the blanks after it (intended).
            if (nameEnd > 0)
                while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
            // The blanks after '=' are erased first, so eq and nameEnd stay valid for the second
            // erase. For example, "Key  =  v" becomes "Key=v".
            line.erase(eq + 1, valueStart - (eq + 1));
            line.erase(nameEnd, eq - nameEnd);
        }
    }
    if (trimTrailing_) {
        size_t end = line.size();
        while (end > 0 && static_cast<unsigned char>(line[end - 1]) < 0x21) --end;
        line.resize(end);
    }
    if (stripQuotes_) {
        const size_t eq = line.find('=');
        // Needs a non-empty name and a value of at least two characters: a="x" becomes a=x, while
        // a=" stays as it is.
        if (eq != std::string::npos && eq > 0 && line.size() - eq - 1 >= 2) {
            const char q = line[eq + 1];
            if ((q == '"' || q == '\'') && line.back() == q) {
                line.pop_back();
                line.erase(eq + 1, 1);
            }
        }
    }
    if (requireEquals_ && line.find('=') == std::string::npos) return;
    // In this mode, lines before the first section have no section and are dropped.
    if (current) current->push_back(std::move(line));
}

int TnvIniFile::FindSection(const std::string& Section, bool create) {
    const int count = sections_.Count();
    if (preserving_) {
        // A plain scan from the start, so when names are duplicated (they are not merged in this
        // mode) the first one wins.
        for (int i = 0; i < count; ++i) {
            if (SameText(sections_.Name(i), Section)) return currentSection_ = i;
        }
    } else if (count > 0) {
        // Starts at the last section used and wraps around, like TSectionList::IndexOf.
        const int start = currentSection_ >= 0 && currentSection_ < count ? currentSection_ : 0;
        int i = start;
        do {
            if (SameText(sections_.Name(i), Section)) {
                currentSection_ = i;
                return i;
            }
            i = i + 1 == count ? 0 : i + 1;
        } while (i != start);
    }
    if (!create) return -1;
    currentSection_ = sections_.Add(Section);
    if (preserving_) {
        // A new section goes at the end, after a blank line, with a header
        // of its own.
        TStrings* previous = currentSection_ > 0 ? sections_.GetSection(currentSection_ - 1) : &prelude_;
        // A section that is first in an empty file gets no blank line before it.
        if (currentSection_ > 0 || !prelude_.empty()) {
            std::string& last = previous->back();
            // For example, a previous section ending in "b=2" with no line end gets "b=2\r\n",
            // then a blank "\r\n", then "[New]\r\n".
            if (lineEndLength(last) == 0) last += lineEnd_;
            if (!withoutLineEnd(last).empty()) previous->push_back(lineEnd_);
        }
        sections_.GetSection(currentSection_)->push_back("[" + Section + "]" + lineEnd_);
    }
    return currentSection_;
}

// In the normal mode every line has a key, taken by LineName. In the preserving mode a line needs
// '=' and must not start (after blanks) with ';' or '['; the key is trimmed of blanks, so "  Path
// = x" gives "Path" and "=x" gives "".
bool TnvIniFile::KeyOfLine(const std::string& line, std::string& key) const {
    if (!preserving_) {
        key = LineName(line);
        return true;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    size_t start = 0;
    while (start < eq && isBlank(line[start])) ++start;
    if (start < eq && (line[start] == ';' || line[start] == '[')) return false;  // a comment or the header
    size_t end = eq;
    while (end > start && isBlank(line[end - 1])) --end;
    key = line.substr(start, end - start);
    return true;
}

// Preserved lines are stored raw, so the trimming and quote flags are applied here, when the value
// is read.
std::string TnvIniFile::ValueOfLine(const std::string& line) const {
    if (!preserving_) return LineValue(line);
    std::string value = withoutLineEnd(line);
    const size_t eq = value.find('=');
    value = eq == std::string::npos ? std::string() : value.substr(eq + 1);
    if (trimAroundEquals_) {
        size_t start = 0;
        while (start < value.size() && isBlank(value[start])) ++start;
        value.erase(0, start);
    }
    if (trimTrailing_) {
        size_t end = value.size();
        while (end > 0 && static_cast<unsigned char>(value[end - 1]) < 0x21) --end;
        value.resize(end);
    } else if (trimAroundEquals_) {
        size_t end = value.size();
        while (end > 0 && isBlank(value[end - 1])) --end;
        value.resize(end);
    }
    if (stripQuotes_ && value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

int TnvIniFile::FindKey(const TStrings& lines, const std::string& Key) const {
    if (!preserving_) return IndexOfName(lines, Key);
    std::string key;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (KeyOfLine(lines[i], key) && SameText(key, Key)) return static_cast<int>(i);
    }
    return -1;
}

void TnvIniFile::Record(Change::Kind kind, const std::string& Section, const std::string& Key,
                        const std::string& Value) {
    // Nothing is recorded during a replay, which would record the same changes again, or for files
    // that are never written.
    if (!replaying_ && !readOnly_ && !fileName_.empty()) changes_.push_back({kind, Section, Key, Value});
}

std::string TnvIniFile::ReadString(const std::string& Section, const std::string& Key,
                                   const std::string& Default) {
    const int s = FindSection(Section, false);
    if (s < 0) return Default;
    const TStrings& lines = *sections_.GetSection(s);
    const int k = FindKey(lines, Key);
    if (k < 0) return Default;
    // A key that exists with an empty value gives "", not Default.
    return ValueOfLine(lines[k]);
}

void TnvIniFile::InsertPreserved(TStrings& lines, std::string line) {
    size_t at = lines.size();
    while (at > 1 && withoutLineEnd(lines[at - 1]).find_first_not_of(" \t") == std::string::npos) --at;
    // The line before gets a line end, so the new key starts on a line of its own.
    if (lineEndLength(lines[at - 1]) == 0) lines[at - 1] += lineEnd_;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void TnvIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
    // An empty Key with an empty Section and Value flushes the file. Any other empty Key erases
    // the whole Section, whatever Value holds.
    if (Key.empty()) {
        if (Section.empty() && Value.empty()) UpdateFile();
        else EraseSection(Section);
        return;
    }
    Record(Change::Write, Section, Key, Value);
    std::string line = Key + "=" + Value;
    TStrings& lines = *sections_.GetSection(FindSection(Section, true));
    const int k = FindKey(lines, Key);
    if (preserving_) {
        if (k >= 0) {
            const std::string& old = lines[k];
            // The line is rebuilt as Key=Value, with the caller's spelling of Key; only the old
            // line end is kept.
            line += old.substr(old.size() - lineEndLength(old));
            // modified_ is set only when the text actually differs, so writing the same value
            // again causes no rewrite.
            if (lines[k] != line) {
                lines[k] = std::move(line);
                modified_ = true;
            }
        } else {
            InsertPreserved(lines, line + lineEnd_);
            modified_ = true;
        }
        return;
    }
    if (k < 0) {
        // In the normal mode a new key is added at the end of its section.
        lines.push_back(std::move(line));
        modified_ = true;
    } else if (lines[k] != line) {
        lines[k] = std::move(line);
        modified_ = true;
    }
}

int32_t TnvIniFile::ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) {
    std::string text = ReadString(Section, Key, "");
    // A "0x" prefix is changed to "$" for StrToIntDef, and at most 255 digits after it are kept.
    // For example, "0x1F" becomes "$1F".
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = "$" + text.substr(2, 255);
    return StrToIntDef(text, Default);
}

void TnvIniFile::WriteInteger(const std::string& Section, const std::string& Key, int32_t Value) {
    WriteString(Section, Key, IntToStr(Value));
}

bool TnvIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) {
    // Any nonzero integer is true. IniReadBool instead accepts only the text "1".
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void TnvIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
    WriteString(Section, Key, Value ? "1" : "0");
}

void TnvIniFile::ReadSection(const std::string& Section, TStrings& Strings) {
    const int s = FindSection(Section, false);
    if (s < 0) return;
    std::string key;
    // Appends to Strings without clearing it, unlike ReadSections.
    for (const std::string& line : *sections_.GetSection(s))
        if (KeyOfLine(line, key)) Strings.push_back(key);
}

void TnvIniFile::ReadSections(TStrings& Strings) {
    Strings.clear();
    for (int i = 0; i < sections_.Count(); ++i) Strings.push_back(sections_.Name(i));
}

void TnvIniFile::ReadSectionValues(const std::string& Section, TStrings& Strings) {
    const int s = FindSection(Section, false);
    if (s < 0) return;
    // Names already in Strings, upper-cased, so long sections (an install
    // log lists thousands of files) merge in linear time.
    std::unordered_map<std::string, size_t> index;
    // Each existing entry is indexed by its name. A key already in Strings is overwritten as
    // name=value, so "A=1" plus a section line "a=2" gives "a=2". A key repeated in the section
    // keeps its last value.
    for (size_t i = 0; i < Strings.size(); ++i) index.emplace(AnsiUpperCase(LineName(Strings[i])), i);
    std::string name;
    for (const std::string& line : *sections_.GetSection(s)) {
        if (!KeyOfLine(line, name)) continue;
        auto found = index.emplace(AnsiUpperCase(name), Strings.size());
        if (!found.second) Strings[found.first->second] = name + "=" + ValueOfLine(line);
        else Strings.push_back(preserving_ ? name + "=" + ValueOfLine(line) : line);
    }
}

void TnvIniFile::EraseSection(const std::string& Section) {
    const int s = FindSection(Section, false);
    // Recorded even when the section is missing here, so the replay in UpdateFile also erases a
    // section that another program added.
    Record(Change::Erase, Section, std::string(), std::string());
    if (s < 0) return;
    sections_.Delete(s);
    // Indexes shifted, so both cached positions go back to 0.
    sections_.LastFound = 0;
    currentSection_ = 0;
    modified_ = true;
}

void TnvIniFile::DeleteKey(const std::string& Section, const std::string& Key) {
    Record(Change::Delete, Section, Key, std::string());
    // In the normal mode a missing section is created empty. Render and GetStrings skip empty
    // sections.
    const int s = FindSection(Section, !preserving_);
    if (s < 0) return;
    TStrings& lines = *sections_.GetSection(s);
    const int k = FindKey(lines, Key);
    if (k < 0) return;
    lines.erase(lines.begin() + k);
    modified_ = true;
}

void TnvIniFile::GetStrings(TStrings& Strings) {
    if (preserving_) {
        // Appends every preserved line, including the headers, without line ends.
        for (const std::string& line : prelude_) Strings.push_back(withoutLineEnd(line));
        for (int i = 0; i < sections_.Count(); ++i)
            for (const std::string& line : *sections_.GetSection(i)) Strings.push_back(withoutLineEnd(line));
        return;
    }
    for (int i = 0; i < sections_.Count(); ++i) {
        const TStrings& lines = *sections_.GetSection(i);
        // Empty sections are skipped, and a blank line follows each section.
        if (lines.empty()) continue;
        Strings.push_back("[" + sections_.Name(i) + "]");
        Strings.insert(Strings.end(), lines.begin(), lines.end());
        Strings.push_back("");
    }
}

std::string TnvIniFile::Render() const {
    std::string text;
    if (preserving_) {
        // Plain concatenation, so a file that has not been changed renders byte for byte as it was
        // read.
        for (const std::string& line : prelude_) text += line;
        for (int i = 0; i < sections_.Count(); ++i)
            for (const std::string& line : *sections_.GetSection(i)) text += line;
        return text;
    }
    for (int i = 0; i < sections_.Count(); ++i) {
        const TStrings& lines = *sections_.GetSection(i);
        if (lines.empty()) continue;
        // The normal mode builds the text afresh. Only the contents of each section survive, and
        // every line ends in CR LF.
        text += "[" + sections_.Name(i) + "]\r\n";
        for (const std::string& line : lines) {
            text += line;
            text += "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

bool TnvIniFile::WriteBytes(int fd, const char* data, size_t size) {
    return HostWriteBlock(fd, data, size);
}

void TnvIniFile::RaiseCannotOpen() const { throw EInOutError(ReplaceFirstS("Cannot open file %s", fileName_)); }

void TnvIniFile::UpdateFile() {
    if (!modified_) return;
    // Because the flag is cleared first, a failed write is not retried later unless further
    // changes set it again.
    modified_ = false;  // cleared in all cases, also when nothing could be written
    if (fileName_.empty() || readOnly_) return;
    std::vector<Change> changes;
    // The recorded changes are taken out, so they are used up even if this call raises.
    changes.swap(changes_);

    // A path whose folders (or the file itself, a link) lead out of the
    // system root is not written.
    const std::string host = HostPathForChange(fileName_, true);
    if (host.empty()) RaiseCannotOpen();
    const size_t slash = host.rfind('/');
    // For example, "/a/b.ini" gives "/a", "/b.ini" gives "/", and "b.ini" gives ".".
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : host.substr(0, slash);
    if (!fileOpened_) HostForceDirectories(folder);

    // The lock covers both the re-read and the write, so two programs cannot interleave them.
    FolderLock lock(folder);
    if (!lock.locked()) RaiseCannotOpen();
    // Another program may have changed the file since it was read: this
    // object's changes go onto what is there now.
    std::string data;
    bool exists = false;
    if (!readWholeFile(host, false, data, exists)) RaiseCannotOpen();
    // If the disk no longer matches the snapshot, the current contents are parsed and this
    // object's recorded changes are replayed on top of them.
    if (exists != fileSeen_ || data != fileText_) {
        const int32_t current = currentSection_;
        replaying_ = true;
        try {
            Parse(exists ? data : std::string());
            for (const Change& c : changes) {
                if (c.kind == Change::Write) WriteString(c.section, c.key, c.value);
                else if (c.kind == Change::Delete) DeleteKey(c.section, c.key);
                else EraseSection(c.section);
            }
        } catch (...) {
            replaying_ = false;
            throw;
        }
        replaying_ = false;
        // The replayed writes set modified_ again. The result is written just below, so the flag
        // is cleared here.
        modified_ = false;
        currentSection_ = current;
        sections_.LastFound = 0;
    }
    const std::string text = Render();
    // Nothing is written when the rendered text already matches the disk, for example after a
    // replay of changes that another program had already made.
    if (exists && text == data) {
        fileSeen_ = true;
        fileText_ = data;
        return;
    }
    if (!HostReplaceFileContent(host, text, [this](int fd, const char* bytes, size_t size) {
            return WriteBytes(fd, bytes, size);
        }))
        RaiseCannotOpen();
    // The snapshot now matches what was written, ready for the next comparison.
    fileOpened_ = true;
    fileSeen_ = true;
    fileText_ = text;
}

// ---------------------------------------------------------------------------
// The by-name cache

namespace {

// State shared by the Ini* functions, held for the life of the process.
struct IniCache {
    std::map<std::string, std::unique_ptr<TnvIniFile>> files;  // upper-cased full path -> object
    bool keepQuotes = false;                                   // create new objects without StripQuotes
    bool preserving = false;                                   // create new objects that keep every line
    bool flushAtExit = false;                                  // the exit handler is registered
};

IniCache& cache() {
    static IniCache instance;
    return instance;
}

// Relative paths and differences in case map to the same object.
std::string cacheKey(const std::string& FileName) { return AnsiUpperCase(FullPathName(FileName)); }

TnvIniFile& openCached(const std::string& FileName, bool writable) {
    const std::string key = cacheKey(FileName);
    IniCache& c = cache();
    // Files of the system root are written back at exit by a handler
    // registered after the root was first used, so it runs while the root
    // is still there (handlers and statics end in reverse order).
    if (!c.flushAtExit && IsWindowsPath(FileName)) {
        c.flushAtExit = true;
        std::atexit([] {
            try {
                IniCloseAll();
            } catch (const ENvError&) {
                // Nobody is left to tell at exit.
            }
        });
    }
    auto it = c.files.find(key);
    if (it != c.files.end()) {
        // A read request reuses any object. A write request reuses only a writable one.
        if (!writable || !it->second->ReadOnly()) return *it->second;
        // A read-only object is replaced by a writable one.
        std::unique_ptr<TnvIniFile> old = std::move(it->second);
        c.files.erase(it);
        // The read-only object is destroyed; its UpdateFile writes nothing, and the new object
        // reads the file again.
        old.reset();
    }
    auto file =
        std::make_unique<TnvIniFile>(FileName, !writable, true, true, true, !c.keepQuotes, true, c.preserving);
    TnvIniFile& result = *file;
    c.files[key] = std::move(file);
    return result;
}

}  // namespace

std::string IniReadString(const std::string& FileName, const std::string& Section, const std::string& Key,
                          const std::string& Default) {
    return openCached(FileName, false).ReadString(Section, Key, Default);
}

int32_t IniReadInteger(const std::string& FileName, const std::string& Section, const std::string& Key,
                       int32_t Default) {
    // The default goes through text and back. Unlike ReadInteger, "0x" values are not converted
    // here.
    return StrToIntDef(IniReadString(FileName, Section, Key, IntToStr(Default)), Default);
}

bool IniReadBool(const std::string& FileName, const std::string& Section, const std::string& Key,
                 bool Default) {
    // Only the exact text "1" is true, so "2" or "true" read as false.
    return IniReadString(FileName, Section, Key, Default ? "1" : "0") == "1";
}

void IniReadSections(const std::string& FileName, TStrings& Strings) {
    openCached(FileName, false).ReadSections(Strings);
}

void IniReadSection(const std::string& FileName, const std::string& Section, TStrings& Strings) {
    openCached(FileName, false).ReadSection(Section, Strings);
}

void IniReadSectionValues(const std::string& FileName, const std::string& Section, TStrings& Strings) {
    openCached(FileName, false).ReadSectionValues(Section, Strings);
}

bool IniWriteString(const std::string& FileName, const std::string& Section, const std::string& Key,
                    const std::string& Value) {
    openCached(FileName, true).WriteString(Section, Key, Value);
    // Failures surface as exceptions from opening the file, never as false.
    return true;
}

void IniDeleteKey(const std::string& FileName, const std::string& Section, const std::string& Key) {
    openCached(FileName, true).DeleteKey(Section, Key);
}

void IniClose(const std::string& FileName) {
    IniCache& c = cache();
    auto it = c.files.find(cacheKey(FileName));
    if (it == c.files.end()) return;
    std::unique_ptr<TnvIniFile> file = std::move(it->second);
    // The entry is removed before the write, so the cache drops it even if UpdateFile raises. The
    // object's destructor then finds nothing left to write.
    c.files.erase(it);
    file->UpdateFile();
}

void IniCloseAll() {
    IniCache& c = cache();
    // Take the objects out first so that the cache is empty even if a
    // write-back fails; every file is tried, the first failure is raised.
    std::map<std::string, std::unique_ptr<TnvIniFile>> files;
    files.swap(c.files);
    std::string failure;
    for (auto& entry : files) {
        try {
            entry.second->UpdateFile();
        } catch (const ENvError& e) {
            if (failure.empty()) failure = e.what();
        }
    }
    files.clear();
    if (!failure.empty()) throw EInOutError(failure);
}

// Writes back every modified writable file but keeps them all cached. Returns false if any write
// fails, after trying every file.
bool IniFlushAll() {
    bool ok = true;
    for (auto& entry : cache().files) {
        TnvIniFile& file = *entry.second;
        if (file.ReadOnly() || !file.Modified()) continue;
        try {
            file.UpdateFile();
        } catch (const ENvError&) {
            ok = false;
        }
    }
    return ok;
}

// Affects only objects created afterwards.
void IniSetKeepQuotes(bool keep) { cache().keepQuotes = keep; }

void IniSetPreserving(bool preserve) { cache().preserving = preserve; }
