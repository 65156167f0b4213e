/*
 * Writes 8-bit grey, RGB or RGBA images to PNG files with libpng. writePngFile checks the
 * arguments, works out the stride for packed rows and opens the file. It then hands the file to
 * encode, which holds every libpng call. If encoding or closing fails, the partly written file is
 * removed.
 */
#include "platform/png/png_file.h"

#include <png.h>

#include <cstdio>

namespace platform {

namespace {

// Maps 1, 3 or 4 channels to a libpng colour type. Any other count gives -1, which writePngFile
// rejects before encode is ever called.
int colourType(int channels) {
    switch (channels) {
        case 1: return PNG_COLOR_TYPE_GRAY;
        case 3: return PNG_COLOR_TYPE_RGB;
        case 4: return PNG_COLOR_TYPE_RGB_ALPHA;
        default: return -1;
    }
}

// The libpng calls live in a frame of their own, holding nothing but its
// arguments, so the error jump cannot clobber a local.
bool encode(std::FILE* file, const uint8_t* pixels, int width, int height, int channels, size_t rowBytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // setjmp returns non-zero when a later libpng call in this function fails. Control then lands
    // here, where both structs are freed and false is returned.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colourType(channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Row y starts y*rowBytes bytes into `pixels`. libpng takes a non-const pointer, but it
        // only reads the row.
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * rowBytes));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePngFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
                  size_t rowBytes) {
    if (pixels == nullptr || width <= 0 || height <= 0 || colourType(channels) < 0) return false;
    // For packed rows, a width of 10 with 3 channels gives 30 bytes per row.
    if (rowBytes == 0) rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool encoded = encode(file, pixels, width, height, channels, rowBytes);
    // fclose flushes buffered bytes, so a failed close also counts as a failed write.
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
