/*
 * Builds Targa files in memory from a TargaImage and can write them to disk. encodeTarga calls
 * encodeTargaHeader, which first runs validate and then emits the 18-byte header, the ID field and
 * the colour map. encodeTarga then appends the pixels, either unchanged or, for types 9 and 10, as
 * run-length packets made by encodeRuns. The two builder functions turn top-row-first RGBA or grey
 * buffers into bottom-row-first stored images ready for encoding. writeTarga is the one function
 * here that opens a file.
 */
#include "tools/targa/targa_writer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace targa {

namespace {

// Little-endian 16-bit field; higher bits are dropped, which validate rules out for the sizes and
// colour-map fields.
void putU16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Integer division; after validate the depth is 8, 16, 24 or 32, so this is 1 to 4 bytes.
int bytesPerPixel(const TargaImage& image) { return image.bitsPerPixel / 8; }

void validate(const TargaImage& image) {
    const int t = image.type;
    if (t != 1 && t != 2 && t != 3 && t != 9 && t != 10) throw std::invalid_argument("unsupported Targa type");
    if (image.width < 0 || image.width > 65535 || image.height < 0 || image.height > 65535)
        throw std::invalid_argument("Targa size out of range");
    // The depth is not checked against the type, so for example type 2 with 8 bits passes here.
    if (image.bitsPerPixel <= 0 || image.bitsPerPixel % 8 != 0 || image.bitsPerPixel > 32)
        throw std::invalid_argument("Targa depth must be 8, 16, 24 or 32 bits");
    if (image.id.size() > 255) throw std::invalid_argument("Targa ID field longer than 255 bytes");
    // Map entries are fixed at 3 bytes, matching the 24-bit entry size written into the header.
    if (image.colourMap.size() % 3 != 0) throw std::invalid_argument("colour map entries are 3 bytes each");
    const size_t entries = image.colourMap.size() / 3;
    if (image.colourMapFirst < 0 || image.colourMapFirst > 65535 || entries > 65535)
        throw std::invalid_argument("colour map out of range");
    // Computed in size_t so that 65535 × 65535 × 4 cannot overflow int. For example, a 4 × 3 image
    // at 24 bits needs exactly 36 bytes, and a zero width or height needs an empty vector.
    const size_t expected = static_cast<size_t>(image.width) * image.height * bytesPerPixel(image);
    if (image.pixels.size() != expected) throw std::invalid_argument("pixel data does not match the Targa size");
}

// Run-length packets over the whole pixel sequence: runs of 2 to 128 equal
// pixels become run packets, everything else raw packets of up to 128 pixels.
void encodeRuns(const TargaImage& image, std::vector<uint8_t>& out) {
    const size_t bpp = bytesPerPixel(image);
    const size_t count = image.pixels.size() / bpp;
    const uint8_t* px = image.pixels.data();
    // Compares whole pixels byte for byte, including the alpha channel when present.
    auto same = [&](size_t a, size_t b) { return std::memcmp(px + a * bpp, px + b * bpp, bpp) == 0; };
    size_t i = 0;
    while (i < count) {
        // Counts the pixels from i on that equal pixel i, capped at 128 per packet; the scan spans
        // the whole image, so a run can cross a row end.
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            // A run header has its top bit set and holds the count minus one in the low seven
            // bits: 127 + run equals 128 + (run - 1), so a run of 5 gives 132.
            out.push_back(static_cast<uint8_t>(127 + run));
            out.insert(out.end(), px + i * bpp, px + (i + 1) * bpp);
            i += run;
            continue;
        }
        // A raw packet grows until the next two pixels are equal, so that pair can open a run
        // packet. For pixels A B C C this gives a raw packet A B with header 1, then a run of two
        // C pixels with header 129.
        size_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        out.insert(out.end(), px + i * bpp, px + (i + raw) * bpp);
        i += raw;
    }
}

}  // namespace

std::vector<uint8_t> encodeTargaHeader(const TargaImage& image) {
    validate(image);
    std::vector<uint8_t> out;
    const bool hasMap = !image.colourMap.empty();
    // This fits in one byte because validate caps the ID at 255 bytes.
    out.push_back(static_cast<uint8_t>(image.id.size()));
    out.push_back(hasMap ? 1 : 0);
    out.push_back(static_cast<uint8_t>(image.type));
    // With no map the first index and the entry count are both 0, and so is the entry size below.
    putU16(out, hasMap ? image.colourMapFirst : 0);
    putU16(out, static_cast<unsigned>(image.colourMap.size() / 3));
    out.push_back(hasMap ? 24 : 0);
    putU16(out, 0);  // x origin
    putU16(out, 0);  // y origin
    putU16(out, image.width);
    putU16(out, image.height);
    out.push_back(static_cast<uint8_t>(image.bitsPerPixel));
    // The descriptor is written unchanged; the builders below leave bit 0x20 clear, so their rows
    // must be stored bottom row first.
    out.push_back(image.descriptor);
    out.insert(out.end(), image.id.begin(), image.id.end());
    out.insert(out.end(), image.colourMap.begin(), image.colourMap.end());
    return out;
}

std::vector<uint8_t> encodeTarga(const TargaImage& image) {
    std::vector<uint8_t> out = encodeTargaHeader(image);
    // Types 1, 2 and 3 get the stored pixels copied as they are.
    if (image.type == 9 || image.type == 10) {
        encodeRuns(image, out);
    } else {
        out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    }
    return out;
}

bool writeTarga(const std::string& path, const TargaImage& image) {
    const std::vector<uint8_t> bytes = encodeTarga(image);
    // The file is opened only after encoding, so an invalid image throws before any file is
    // created or truncated.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked too, because buffered bytes may only fail to reach the file when it is
    // closed.
    return (std::fclose(f) == 0) && ok;
}

TargaImage trueColourFromRgba(int width, int height, const std::vector<uint8_t>& rgbaTopDown, int bitsPerPixel,
                              bool runLength) {
    if (bitsPerPixel != 24 && bitsPerPixel != 32) throw std::invalid_argument("true colour is 24 or 32 bits");
    if (width < 0 || height < 0 || rgbaTopDown.size() != static_cast<size_t>(width) * height * 4)
        throw std::invalid_argument("RGBA data does not match the size");
    TargaImage image;
    image.type = runLength ? 10 : 2;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    // The low four bits count the alpha bits per pixel: 8 when a 32-bit pixel carries alpha.
    image.descriptor = bitsPerPixel == 32 ? 8 : 0;  // alpha bits
    const int bpp = bitsPerPixel / 8;
    image.pixels.reserve(static_cast<size_t>(width) * height * bpp);
    // Rows are taken from the last source row up; with height 2, source row 1 is stored first.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgbaTopDown[(static_cast<size_t>(row) * width + x) * 4];
            // Bytes are reordered from red, green, blue, alpha to blue, green, red, then alpha.
            image.pixels.push_back(p[2]);
            image.pixels.push_back(p[1]);
            image.pixels.push_back(p[0]);
            if (bpp == 4) image.pixels.push_back(p[3]);
        }
    }
    return image;
}

TargaImage greyFromTopDown(int width, int height, const std::vector<uint8_t>& greyTopDown) {
    if (width < 0 || height < 0 || greyTopDown.size() != static_cast<size_t>(width) * height)
        throw std::invalid_argument("grey data does not match the size");
    TargaImage image;
    image.type = 3;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 8;
    image.pixels.reserve(greyTopDown.size());
    for (int row = height - 1; row >= 0; --row) {
        // Each source row is copied whole, bottom row first; the descriptor stays 0.
        const auto begin = greyTopDown.begin() + static_cast<std::ptrdiff_t>(row) * width;
        image.pixels.insert(image.pixels.end(), begin, begin + width);
    }
    return image;
}

}  // namespace targa
