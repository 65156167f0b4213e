#include "installer_common/nvIniFile.h"

#include <unordered_map>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>


// ---------------------------------------------------------------------------
// TSectionList

int TSectionList::IndexOf(const std::string& name) {
    const uint32_t count = static_cast<uint32_t>(names_.size());
    const uint32_t start = LastFound < count ? LastFound : 0;
    for (uint32_t i = start; i < count; ++i)
        if (SameText(names_[i], name)) return static_cast<int>(LastFound = i);
    for (uint32_t i = 0; i < start; ++i)
        if (SameText(names_[i], name)) return static_cast<int>(LastFound = i);
    return -1;
}

int TSectionList::Add(const std::string& name) {
    names_.push_back(name);
    lines_.push_back(std::make_unique<TStrings>());
    return Count() - 1;
}

void TSectionList::Delete(int index) {
    names_.erase(names_.begin() + index);
    lines_.erase(lines_.begin() + index);
}

void TSectionList::Clear() {
    names_.clear();
    lines_.clear();
    LastFound = 0;
}

bool TSectionList::MergeDuplicates() {
    if (names_.size() < 2) return false;
    // Sort a copy of the names with their file positions; equal names end up
    // next to each other and the earliest position of each name survives.
    std::vector<std::pair<std::string, size_t>> sorted;
    sorted.reserve(names_.size());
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
    LastFound = 0;
    return true;
}

// ---------------------------------------------------------------------------
// TnvIniFile

TnvIniFile::TnvIniFile(const std::string& FileName, bool ReadOnly, bool StripComments, bool RequireEquals,
                       bool TrimAroundEquals, bool StripQuotes, bool TrimTrailing)
    : readOnly_(ReadOnly),
      stripComments_(StripComments),
      requireEquals_(RequireEquals),
      trimAroundEquals_(TrimAroundEquals),
      stripQuotes_(StripQuotes),
      trimTrailing_(TrimTrailing) {
    Rename(FileName);
}

TnvIniFile::~TnvIniFile() {
    UpdateFile();
    Clear();
}

void TnvIniFile::Rename(const std::string& FileName) {
    UpdateFile();
    fileOpened_ = false;
    Clear();
    fileName_ = FileName;
    modified_ = false;
    // Load sets Modified again when it merged duplicate sections, so that the
    // cleaned file is written back later.
    if (!fileName_.empty()) Load();
}

void TnvIniFile::Clear() {
    sections_.Clear();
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

}  // namespace

void TnvIniFile::Load() {
    currentSection_ = 0;
    std::string data;
    bool exists = false;
    const std::string host = HostPath(fileName_);
    if (!readWholeFile(host, !readOnly_, data, exists))
        throw EInOutError(ReplaceFirstS("Cannot open file %s", fileName_));
    if (!exists) return;
    fileOpened_ = !readOnly_;

    // Lines end at a carriage return; every line feed is deleted wherever it
    // stands, so CR LF and a lone CR end a line while a lone LF does not (a
    // file with bare LF line ends reads as one line). Intended.
    TStrings* current = nullptr;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\r', pos);
        const size_t stop = end == std::string::npos ? data.size() : end;
        std::string line;
        line.reserve(stop - pos);
        for (size_t i = pos; i < stop; ++i)
            if (data[i] != '\n') line.push_back(data[i]);
        pos = end == std::string::npos ? data.size() : end + 1;
        AddLine(std::move(line), current);
    }
    if (sections_.MergeDuplicates()) modified_ = true;
}

void TnvIniFile::AddLine(std::string line, TStrings*& current) {
    if (line.size() == 1 && line[0] == '\x1A') line.clear();
    if (stripComments_ && !line.empty() && line[0] == ';') line.clear();
    if (line.empty()) return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        current = sections_.GetSection(sections_.Add(line.substr(1, line.size() - 2)));
        return;
    }
    if (trimAroundEquals_) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            while (eq > 0 && isBlank(line[eq - 1])) {
                line.erase(eq - 1, 1);
                --eq;
            }
            // A line that now starts with '=' keeps the blanks after it (intended).
            if (eq > 0)
                while (eq + 1 < line.size() && isBlank(line[eq + 1])) line.erase(eq + 1, 1);
        }
    }
    if (trimTrailing_) {
        size_t end = line.size();
        while (end > 0 && static_cast<unsigned char>(line[end - 1]) < 0x21) --end;
        line.resize(end);
    }
    if (stripQuotes_) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0 && line.size() - eq - 1 >= 2) {
            const char q = line[eq + 1];
            if ((q == '"' || q == '\'') && line.back() == q) {
                line.pop_back();
                line.erase(eq + 1, 1);
            }
        }
    }
    if (requireEquals_ && line.find('=') == std::string::npos) return;
    if (current) current->push_back(std::move(line));
}

int TnvIniFile::FindSection(const std::string& Section, bool create) {
    const int count = sections_.Count();
    if (count > 0) {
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
    return currentSection_;
}

int TnvIniFile::FindKey(const TStrings& lines, const std::string& Key) {
    return IndexOfName(lines, Key);
}

std::string TnvIniFile::ReadString(const std::string& Section, const std::string& Key,
                                   const std::string& Default) {
    const int s = FindSection(Section, false);
    if (s < 0) return Default;
    const TStrings& lines = *sections_.GetSection(s);
    const int k = FindKey(lines, Key);
    if (k < 0) return Default;
    return LineValue(lines[k]);
}

void TnvIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
    if (Key.empty()) {
        if (Section.empty() && Value.empty()) UpdateFile();
        else EraseSection(Section);
        return;
    }
    std::string line = Key + "=" + Value;
    TStrings& lines = *sections_.GetSection(FindSection(Section, true));
    const int k = FindKey(lines, Key);
    if (k < 0) {
        lines.push_back(std::move(line));
        modified_ = true;
    } else if (lines[k] != line) {
        lines[k] = std::move(line);
        modified_ = true;
    }
}

int32_t TnvIniFile::ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) {
    std::string text = ReadString(Section, Key, "");
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = "$" + text.substr(2, 255);
    return StrToIntDef(text, Default);
}

void TnvIniFile::WriteInteger(const std::string& Section, const std::string& Key, int32_t Value) {
    WriteString(Section, Key, IntToStr(Value));
}

bool TnvIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void TnvIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
    WriteString(Section, Key, Value ? "1" : "0");
}

void TnvIniFile::ReadSection(const std::string& Section, TStrings& Strings) {
    const int s = FindSection(Section, false);
    if (s < 0) return;
    for (const std::string& line : *sections_.GetSection(s)) Strings.push_back(LineName(line));
}

void TnvIniFile::ReadSections(TStrings& Strings) {
    Strings.clear();
    for (int i = 0; i < sections_.Count(); ++i) Strings.push_back(sections_.Name(i));
}

void TnvIniFile::ReadSectionValues(const std::string& Section, TStrings& Strings) {
    const int s = FindSection(Section, false);
    if (s < 0) return;
    // Names already in Strings, upper-cased, so long sections merge in
    // linear time.
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < Strings.size(); ++i) index.emplace(AnsiUpperCase(LineName(Strings[i])), i);
    for (const std::string& line : *sections_.GetSection(s)) {
        const std::string name = LineName(line);
        auto found = index.emplace(AnsiUpperCase(name), Strings.size());
        if (!found.second) Strings[found.first->second] = name + "=" + LineValue(line);
        else Strings.push_back(line);
    }
}

void TnvIniFile::EraseSection(const std::string& Section) {
    const int s = FindSection(Section, false);
    if (s < 0) return;
    sections_.Delete(s);
    sections_.LastFound = 0;
    currentSection_ = 0;
    modified_ = true;
}

void TnvIniFile::DeleteKey(const std::string& Section, const std::string& Key) {
    TStrings& lines = *sections_.GetSection(FindSection(Section, true));
    const int k = FindKey(lines, Key);
    if (k < 0) return;
    lines.erase(lines.begin() + k);
    modified_ = true;
}

void TnvIniFile::GetStrings(TStrings& Strings) {
    for (int i = 0; i < sections_.Count(); ++i) {
        const TStrings& lines = *sections_.GetSection(i);
        if (lines.empty()) continue;
        Strings.push_back("[" + sections_.Name(i) + "]");
        Strings.insert(Strings.end(), lines.begin(), lines.end());
        Strings.push_back("");
    }
}

bool TnvIniFile::WriteBytes(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

void TnvIniFile::UpdateFile() {
    if (!modified_) return;
    modified_ = false;  // cleared in all cases, also when nothing could be written
    if (fileName_.empty() || readOnly_) return;

    TStrings lines;
    GetStrings(lines);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    const std::string host = HostPath(fileName_);
    writeFailed_ = true;
    if (host.empty()) return;  // a path the machine cannot hold
    if (!fileOpened_) {
        const size_t slash = host.rfind('/');
        if (slash != std::string::npos && slash > 0) HostForceDirectories(host.substr(0, slash));
    }
    // The new text goes to a fresh file that replaces the old one only when it
    // is complete, so a failing disk never leaves a half-written file.
    if (HostWriteFileAtomic(host, text, [this](int fd, const char* data, size_t size) {
            return WriteBytes(fd, data, size);
        })) {
        fileOpened_ = true;
        writeFailed_ = false;
    }
}

// ---------------------------------------------------------------------------
// The by-name cache

namespace {

struct IniCache {
    std::map<std::string, std::unique_ptr<TnvIniFile>> files;  // upper-cased full path -> object
    bool keepQuotes = false;                                   // create new objects without StripQuotes
    bool flushAtExit = false;                                  // the exit handler is registered
};

IniCache& cache() {
    static IniCache instance;
    return instance;
}

std::string cacheKey(const std::string& FileName) { return AnsiUpperCase(FullPathName(FileName)); }

TnvIniFile& openCached(const std::string& FileName, bool writable) {
    const std::string key = cacheKey(FileName);
    IniCache& c = cache();
    // Files of the system root are written back at exit by a handler
    // registered after the root was first used, so it runs while the root
    // is still there (handlers and statics end in reverse order).
    if (!c.flushAtExit && IsWindowsPath(FileName)) {
        c.flushAtExit = true;
        std::atexit([] { IniCloseAll(); });
    }
    auto it = c.files.find(key);
    if (it != c.files.end()) {
        if (!writable || !it->second->ReadOnly()) return *it->second;
        // A read-only object is replaced by a writable one.
        std::unique_ptr<TnvIniFile> old = std::move(it->second);
        c.files.erase(it);
        old.reset();
    }
    auto file = std::make_unique<TnvIniFile>(FileName, !writable, true, true, true, !c.keepQuotes, true);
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
    return StrToIntDef(IniReadString(FileName, Section, Key, IntToStr(Default)), Default);
}

bool IniReadBool(const std::string& FileName, const std::string& Section, const std::string& Key,
                 bool Default) {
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
    c.files.erase(it);
}

void IniCloseAll() {
    IniCache& c = cache();
    // Take the objects out first so that the cache is empty even if a
    // destructor's write-back fails.
    std::map<std::string, std::unique_ptr<TnvIniFile>> files;
    files.swap(c.files);
    files.clear();
}

bool IniFlushAll() {
    bool ok = true;
    for (auto& entry : cache().files) {
        TnvIniFile& file = *entry.second;
        if (file.ReadOnly() || !file.Modified()) continue;
        file.UpdateFile();
        if (file.WriteFailed()) ok = false;
    }
    return ok;
}

void IniSetKeepQuotes(bool keep) { cache().keepQuotes = keep; }
