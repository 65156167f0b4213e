// The datapack program: create, list and extract round-trip files byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sys/wait.h>

#include "tests/render/fixtures.h"

using fixtures::Bytes;

namespace {

std::string tool() {
    // PIRKEL_BIN_DIR chooses the folder of the program; without it the relative folder "bin" is
    // used.
    const char* bin = std::getenv("PIRKEL_BIN_DIR");
    return std::string(bin ? bin : "bin") + "/datapack";
}

// Runs a shell command; returns its exit status and standard output.
int run(const std::string& command, std::string* output = nullptr) {
    // Standard error is thrown away; only standard output is collected.
    std::FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return -1;
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    const int status = ::pclose(p);
    if (output) *output = text;
    // -1 also covers a process ended by a signal, so only a normal exit gives a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DatapackTool, CreateListExtractRoundTrip) {
    fixtures::TempDir dir;
    // Fixed seed, so the contents are the same on every run.
    std::mt19937 random(7);
    // Names as given on the command line (relative, in a subfolder, with an
    // accented Windows-1250 byte); contents with zero bytes, empty, and large.
    const std::vector<std::pair<std::string, size_t>> files = {
        {"MenuBk00.tga", 3000}, {"empty.wav", 0}, {"sub/font_a.tga", 70000}, {"\xE1" "b.bin", 1}};
    std::filesystem::create_directory(dir.file("sub"));
    std::string names;
    std::map<std::string, Bytes> contents;
    for (const auto& [name, size] : files) {
        Bytes data(size);
        // About one byte in four is zero; a nonzero draw takes a second random value as the byte.
        for (uint8_t& b : data) b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
        fixtures::writeFile(dir.file(name), data);
        contents[name] = data;
        // Each name is single-quoted so the shell passes it as one argument.
        names += " '" + name + "'";
    }
    const std::string pack = dir.file("menu.dat");
    // Run inside the temporary folder so the names reach the pack as given, "sub/" prefix
    // included.
    ASSERT_EQ(run("cd '" + dir.file("") + "' && " + tool() + " create menu.dat" + names), 0);

    std::string listing;
    ASSERT_EQ(run(tool() + " list '" + pack + "'", &listing), 0);
    std::string expected;
    // One line per file in the order given to create: name, a tab, the size in bytes.
    for (const auto& [name, size] : files) expected += name + "\t" + std::to_string(size) + "\n";
    EXPECT_EQ(listing, expected);

    for (const auto& [name, size] : files) {
        // The same output file is reused, so each extract has to overwrite what the last one left.
        const std::string out = dir.file("out.bin");
        ASSERT_EQ(run(tool() + " extract '" + pack + "' '" + name + "' '" + out + "'"), 0) << name;
        EXPECT_EQ(fixtures::readFile(out), contents[name]) << name;
    }
}

TEST(DatapackTool, ReportsFailuresWithAnExitStatus) {
    fixtures::TempDir dir;
    const std::string pack = dir.file("p.dat");
    fixtures::writePack(pack, {{"a", {1}}});
    Bytes damaged = fixtures::readFile(pack);
    // Dropping the last byte cuts off the data of "a".
    damaged.pop_back();
    fixtures::writeFile(dir.file("cut.dat"), damaged);
    struct Case {
        const char* what;
        std::string args;
    };
    const Case cases[] = {
        {"extracting a missing entry", "extract '" + pack + "' b '" + dir.file("o") + "'"},
        {"extracting with another letter case", "extract '" + pack + "' A '" + dir.file("o") + "'"},
        {"listing a damaged pack", "list '" + dir.file("cut.dat") + "'"},
        {"listing a missing pack", "list '" + dir.file("none.dat") + "'"},
        {"packing a missing file", "create '" + dir.file("q.dat") + "' '" + dir.file("none") + "'"},
        {"an unknown command", "shuffle '" + pack + "'"},
    };
    for (const Case& c : cases) EXPECT_NE(run(tool() + " " + c.args), 0) << c.what;
    // The create with a missing input must not leave a partial pack behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.dat"))) << "a failed create left a pack";
}

}  // namespace
