// The installer's set-up files as shipped in content/setup: both language
// files carry every text the installer and the uninstaller ask for, the
// Hungarian one in Windows-1250, and every file the configuration and the
// script name is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "installer_common/nvIniFile.h"
#include "tests/common/test_support.h"

using testing_support::readFileText;

namespace {

using Sections = std::map<std::string, std::map<std::string, std::string>>;

std::string setupFolder() {
    const char* source = std::getenv("PIRKEL_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/content/setup/";
}

// The sections of a set-up file and their keys, read as the installer reads
// its own files (every normalisation on).
Sections readIni(const std::string& path) {
    TnvIniFile ini(path, true, true, true, true, true, true);
    TStrings names;
    ini.ReadSections(names);
    Sections sections;
    for (const std::string& name : names) {
        TStrings lines;
        ini.ReadSectionValues(name, lines);
        auto& keys = sections[name];
        for (const std::string& line : lines) {
            const size_t eq = line.find('=');
            keys[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
        }
    }
    return sections;
}

TEST(SetupFiles, BothLanguagesCarryTheSameTextsAndEveryTextTheProgramsAsk) {
    const Sections english = readIni(setupFolder() + "Enu.lng");
    const Sections hungarian = readIni(setupFolder() + "Hun.lng");
    ASSERT_FALSE(english.empty());
    for (const auto& [name, keys] : english) {
        ASSERT_TRUE(hungarian.count(name)) << "Hun.lng lacks [" << name << "]";
        for (const auto& [key, text] : keys) {
            const auto found = hungarian.at(name).find(key);
            EXPECT_TRUE(found != hungarian.at(name).end() && !found->second.empty())
                << "Hun.lng lacks [" << name << "] " << key;
        }
    }
    for (const auto& [name, keys] : hungarian)
        for (const auto& [key, text] : keys)
            EXPECT_TRUE(english.count(name) && english.at(name).count(key)) << "Enu.lng lacks [" << name << "] " << key;

    struct Needed {
        const char* section;
        int first, last;
    } needed[] = {{"Strings", 1, 11}, {"Strings", 13, 13}, {"Uninstall.Strings", 1, 22}, {"DLG_PROGRESS", 200, 202}};
    for (const Needed& n : needed)
        for (int key = n.first; key <= n.last; ++key)
            EXPECT_TRUE(english.count(n.section) && english.at(n.section).count(std::to_string(key)))
                << "Enu.lng lacks [" << n.section << "] " << key;
    // The formats keep their one "%s" in both languages.
    for (const auto& [section, key] : {std::pair<const char*, const char*>{"Strings", "11"},
                                       {"Uninstall.Strings", "3"},
                                       {"DLG_PROGRESS", "200"},
                                       {"DLG_PROGRESS", "201"},
                                       {"DLG_PROGRESS", "202"}}) {
        EXPECT_NE(hungarian.at(section).at(key).find("%s"), std::string::npos) << section << " " << key;
    }
}

TEST(SetupFiles, HungarianTextsAreWindows1250) {
    for (const char* name : {"Hun.lng", "License.Hun", "Readme.Hun"}) {
        const std::string text = readFileText(setupFolder() + name);
        ASSERT_FALSE(text.empty()) << name;
        // UTF-8 would show as a lead byte 0xC3 or 0xC5 before a continuation byte.
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            const unsigned char a = text[i], b = text[i + 1];
            ASSERT_FALSE((a == 0xC3 || a == 0xC5) && b >= 0x80 && b <= 0xBF) << name << " holds UTF-8 at " << i;
        }
        // The long o and u with double acute of Hungarian are 0xF5 and 0xFB in Windows-1250.
        EXPECT_TRUE(text.find('\xF5') != std::string::npos || text.find('\xFB') != std::string::npos) << name;
    }
}

TEST(SetupFiles, ConfigurationNamesOnlyFilesThatShip) {
    const Sections config = readIni(setupFolder() + "Narvi.ini");
    const std::string languages = config.at("Config").at("Languages");
    std::istringstream codes(languages);
    std::string code;
    while (std::getline(codes, code, ','))
        EXPECT_FALSE(readFileText(setupFolder() + code + ".lng").empty()) << code << ".lng is missing";
    EXPECT_FALSE(readFileText(setupFolder() + config.at("Config").at("InsFiles")).empty());
    EXPECT_FALSE(readFileText(setupFolder() + "License.txt").empty());
    EXPECT_FALSE(readFileText(setupFolder() + "Readme.txt").empty());
}

}  // namespace
