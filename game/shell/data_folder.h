// Where the game's files are: the working folder the game reads its data
// files from, for each way the game is laid out.
//
//   installed by Narvi   pirkel.exe beside its data    C:\Program Files\Pirkel
//   build tree           build/bin/pirkel              build/data
//   package (FHS)        /usr/games/pirkel             /usr/share/pirkel
//
// The first candidate that holds "menu.dat" wins; paths are relative to the
// program's own folder, so a package unpacked anywhere finds its data.
#pragma once

#include <string>

// The game's data folder for a program in `programFolder`; "" when no
// candidate holds the game's files.
std::string findGameDataFolder(const std::string& programFolder);

// The data folder of the running program (findGameDataFolder of its folder).
std::string gameDataFolder();
