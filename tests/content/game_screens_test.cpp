// Runs the game headless on the bundled data through the main menu, the
// settings and volume screens, the level choice, the intro, the outro and the
// credits, and checks that it finds every picture and its font on the way.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "platform/registry/registry.h"
#include "platform/sysroot/sysroot.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// "FRAME down KEY" and its release four frames later.
std::string press(int frame, const char* key) {
  std::ostringstream s;
  s << frame << " down " << key << "\n" << frame + 4 << " up " << key << "\n";
  return s.str();
}

TEST(GameScreens, FindEveryPictureAndTheFont) {
  const std::string bin = env("PIRKEL_BIN_DIR"), data = env("PIRKEL_DATA_DIR");
  ASSERT_FALSE(bin.empty() || data.empty()) << "run through ctest";
  char pattern[] = "/tmp/pirkel-content-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  // All three levels open, so the level choice offers the outro.
  {
    platform::SystemRoot root((dir / "system").string());
    ASSERT_TRUE(root.ok()) << root.error();
    ASSERT_TRUE(root.openRegistry()->writeDword(platform::RegRoot::LocalMachine, "Software\\Pirkel", "availlevel", 3));
  }
  std::ofstream((dir / "keys.txt").string())
      << press(100, "Down") << press(110, "Enter")                     // settings
      << press(180, "Enter")                                           // volume screen
      << press(270, "Down") << press(280, "Down") << press(290, "Enter")  // back to settings
      << press(300, "Down") << press(310, "Down") << press(320, "Enter")  // back to the main menu
      << press(400, "Enter")                                           // level choice
      << press(480, "Up") << press(490, "Enter")                       // intro
      << press(700, "Escape")                                          // back to the level choice
      << press(780, "Down") << press(790, "Down") << press(800, "Down") << press(810, "Enter")  // outro
      << press(1000, "Escape")                                         // level choice
      << press(1080, "Down") << press(1090, "Down") << press(1100, "Down") << press(1110, "Down")
      << press(1120, "Enter")                                          // main menu
      << press(1200, "Down") << press(1210, "Down") << press(1220, "Enter");  // exit: the credits
  const std::string command = "PIRKEL_SYSTEM_ROOT='" + (dir / "system").string() + "' '" + bin + "/pirkel' --data '" +
                              data + "' --frames 1500 --dt 0.016 --input '" + (dir / "keys.txt").string() +
                              "' --trace '" + (dir / "trace.jsonl").string() + "' >'" + (dir / "out.txt").string() +
                              "' 2>'" + (dir / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 0) << command;

  std::ifstream err((dir / "err.txt").string());
  std::string line, problems;
  while (std::getline(err, line))
    if (line.find("not found") != std::string::npos) problems += line + "\n";
  EXPECT_TRUE(problems.empty()) << problems;

  // The run really went through every screen: main menu 2, settings 4,
  // volume 5, level choice 9, intro 1, outro 13, credits 8.
  std::ifstream trace((dir / "trace.jsonl").string());
  std::set<int> modes;
  while (std::getline(trace, line)) {
    const size_t at = line.find("\"mode\":");
    if (at != std::string::npos) modes.insert(std::atoi(line.c_str() + at + 7));
  }
  for (int mode : {2, 4, 5, 9, 1, 13, 8}) EXPECT_TRUE(modes.count(mode)) << "mode " << mode << " never reached";
  std::filesystem::remove_all(dir);
}

}  // namespace
