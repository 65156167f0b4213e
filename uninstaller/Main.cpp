// Entry of the uninstaller. Undoing an install log is not part of the program
// yet: it says so and ends.
#include <cstdio>

int main() {
    std::fprintf(stderr, "UnNarvi: removing an installation is not built yet.\n");
    return 1;
}
