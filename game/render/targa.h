// Image readers: the abstract flsImageClass and its Targa reader flsTargaClass.
//
// flsImageClass keeps the operation table of the original reader family: an
// operation a reader does not provide prints a "null pointered virtual
// function called" line to standard output and returns 0. flsTargaClass only
// opens, reads whole images and closes; it cannot write and has no
// line-by-line reading.
//
// Pixels come out in file order (rows as stored, usually bottom row first; the
// origin bit is kept but not looked at), with the byte order per image kind:
//   type 2, 24 bits   red, green, blue, 255   (stored blue, green, red reversed)
//   type 2, 32 bits   blue, green, red, alpha as stored
//   type 1, 8 bits    red, green, blue of the palette entry, 255
//   type 3, 8 bits    the grey value (one byte per pixel)
//   type 10, 24 bits  blue, green, red as stored, 255
//   type 10, 32 bits  blue, green, red, alpha as stored
//   type 9, 8 bits    red, green, blue of the palette entry, 255
// The byte orders are intended: the menu colour keys rely on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class flsImageClass {
public:
    flsImageClass() = default;
    virtual ~flsImageClass() = default;
    flsImageClass(const flsImageClass&) = delete;
    flsImageClass& operator=(const flsImageClass&) = delete;

    virtual int open(const char* name, int mode);
    virtual void close();
    virtual int isOpen() { return openFlag; }
    virtual int read_image(uint8_t* buffer);
    virtual int read_line(uint8_t* buffer);
    virtual int write_image(const uint8_t* buffer);
    virtual int write_line(const uint8_t* buffer);

    int32_t width = 0;         // pixels per row
    int32_t height = 0;        // rows
    int32_t bitsPerPixel = 0;  // bits of one stored pixel
    int32_t openFlag = 0;      // 1 while an image is open
};

class flsTargaClass : public flsImageClass {
public:
    // Refused sizes: more pixels than this are treated as a damaged header.
    static constexpr uint64_t kMaxPixels = 8192ull * 8192ull;

    flsTargaClass() = default;
    ~flsTargaClass() override;

    using flsImageClass::open;
    // Opens the image `name` inside the resource pack `container`, or the file
    // `name` itself when container is null or empty. mode must be 0 (reading).
    // Returns 1 when the image is open and its header understood; prints the
    // header line "width, height, bits\n" to standard output on success and
    // "error\n" when the file cannot be opened.
    int open(const char* container, const char* name, int mode);
    void close() override;
    // Fills `buffer` (imageBufferSize() bytes) as tabled above; 1 on success.
    int read_image(uint8_t* buffer) override;

    // Bytes read_image writes: width × height × 4, or width × height for type 3.
    size_t imageBufferSize() const;
    int imageType() const { return header[2]; }

    std::FILE* file = nullptr;    // the open file (the container or the image file)
    uint8_t header[18] = {};      // the Targa header as read
    int32_t runLength = 0;        // image types 9 and 10
    uint8_t palette[256 * 3] = {};  // colour map entries as stored (blue, green, red)
    int32_t colourMapped = 0;     // image types 1 and 9
    int32_t topOrigin = 0;        // descriptor bit 0x20; kept, not used by any reader or drawer
    uint64_t dataBytes = 0;       // bytes of the image (file or pack entry) left after the header

private:
    int readHeader();
};
