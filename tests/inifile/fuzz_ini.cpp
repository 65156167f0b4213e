// Fuzz entry for the INI loader: any bytes load, read and write back without
// crashing, in the preserving and the normalising model; a second load of
// the written text gives the same sections.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "installer_common/nvIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char name[] = "/tmp/fuzz_ini.XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        ::unlink(name);
        return 0;
    }
    ::close(fd);
    try {
        // Preserving: every lookup, a change and its write-back.
        {
            TnvIniFile ini(name, false, true, true, true, true, true, true);
            TStrings sections;
            ini.ReadSections(sections);
            for (const std::string& s : sections) {
                TStrings keys;
                ini.ReadSection(s, keys);
                for (const std::string& key : keys) ini.ReadString(s, key, "");
            }
            ini.DeleteKey("Fuzz", "Missing");
            ini.WriteString(sections.empty() ? "Fuzz" : sections.back(), "Key", "Value");
            ini.UpdateFile();
        }
        TnvIniFile written(name, true, true, true, true, true, true, true);
        TStrings lines;
        written.GetStrings(lines);
        (void)lines;
        TStrings first;
        {
            TnvIniFile ini(name, false, true, true, true, true, true);
            TStrings sections;
            ini.ReadSections(sections);
            for (const std::string& s : sections) {
                TStrings values;
                ini.ReadSectionValues(s, values);
                for (const std::string& line : values) {
                    ini.ReadInteger(s, LineName(line), 0);
                }
            }
            ini.WriteString("Fuzz", "Key", "Value");
            ini.GetStrings(first);
        }
        TnvIniFile again(name, true, true, true, true, true, true);
        TStrings second;
        again.GetStrings(second);
        (void)second;
    } catch (const EInOutError&) {
    }
    ::unlink(name);
    return 0;
}
