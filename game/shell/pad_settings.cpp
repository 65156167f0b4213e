/*
 * Loads the player's gamepad mapping from a text file under the system root and lays it over the
 * default layout. Whenever the file cannot be sized, read or parsed, a warning message box is
 * shown and the whole default layout is used instead. A missing file falls back to the defaults
 * without any message.
 */
#include "game/shell/pad_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/msgbox/msgbox.h"
#include "platform/sysroot/sysroot.h"

namespace {

// A mapping has a few dozen short lines; anything far longer is not one.
constexpr std::uintmax_t kMaxMappingBytes = 64 * 1024;

void reportBrokenMapping(const std::string& path, const std::string& reason) {
    platform::showMessage("ERROR",
                          "Gamepad mapping file " + path + ": " + reason + "\nThe default gamepad mapping is used.",
                          platform::MsgIcon::Warning);
}

}  // namespace

std::string padMappingPath() { return platform::SystemRoot::defaultHostPath() + "/gamepad.txt"; }

platform::PadMapping loadPadMapping() {
    const platform::PadMapping defaults = platform::defaultPadMapping();
    const std::string path = padMappingPath();
    std::error_code ec;
    // An error while checking whether the file exists also counts as no file, with no message.
    if (!std::filesystem::exists(path, ec)) return defaults;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        reportBrokenMapping(path, "cannot be read");
        return defaults;
    }
    if (size > kMaxMappingBytes) {
        reportBrokenMapping(path, "too large to be a mapping");
        return defaults;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        reportBrokenMapping(path, "cannot be read");
        return defaults;
    }
    // Parsing starts from the defaults, so entries the file leaves out keep them; on failure this
    // partly filled copy is thrown away.
    platform::PadMapping mapping = defaults;
    std::string error;
    if (!platform::parsePadMapping(text.str(), mapping, error)) {
        reportBrokenMapping(path, error);
        return defaults;
    }
    return mapping;
}
