/*
 * Finds the game's data folder by testing fixed folders around the program's folder, in order, for
 * a regular file named menu.dat. gameDataFolder passes in the folder of the running executable,
 * resolved through /proc/self/exe.
 */
#include "game/shell/data_folder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string findGameDataFolder(const std::string& programFolder) {
    if (programFolder.empty()) return "";
    const fs::path program(programFolder);
    // Order matters: a copy with its data beside it wins over any shared tree.
    const fs::path candidates[] = {
        program,
        program.parent_path() / "data",
        program.parent_path() / "share" / "pirkel",
    };
    for (const fs::path& folder : candidates) {
        // The error_code overload turns a missing or unreadable path into false instead of an
        // exception.
        std::error_code ec;
        if (fs::is_regular_file(folder / "menu.dat", ec)) return folder.lexically_normal().string();
    }
    return "";
}

std::string gameDataFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    return findGameDataFolder(exe.parent_path().string());
}
