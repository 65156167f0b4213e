// Entry of the installer. The set-up flow, its pages and the install script
// are not part of the program yet: it says so and ends.
#include <cstdio>

int main() {
    std::fprintf(stderr, "Narvi: the installer's set-up flow is not built yet.\n");
    return 1;
}
