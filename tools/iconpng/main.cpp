// iconpng SIZE OUT.png: writes the program icon (the ant on its badge, as the
// settings tool shows it) at SIZE x SIZE pixels, for the desktop's icon theme.
#include <cstdio>
#include <cstdlib>

#include "platform/png/png_file.h"
#include "setup_tool/program_icon.h"

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 512) {
        std::fprintf(stderr, "usage: iconpng SIZE OUT.png   (SIZE 16 to 512)\n");
        return 2;
    }
    const platform::DialogImage icon = setup_tool::programIcon(size);
    if (!platform::writePngFile(argv[2], icon.rgba.data(), icon.width, icon.height, 4)) {
        std::fprintf(stderr, "iconpng: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
