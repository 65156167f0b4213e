/*
 * Reads and writes Windows bitmap files as TImage pictures, draws into those pictures (fills,
 * opaque and keyed copies, nearest-pixel stretching, tiling, banded gradients) and renders 8-bit
 * text with FreeType. The bitmap reader checks the file header, reads either the 12-byte or the
 * 40-byte-or-longer info header, builds a palette for the indexed depths, then converts each
 * stored row into a top-down TImage; the writer goes the other way at 24 bits. Each drawing
 * routine clips to the target before it touches Pixels, so callers may pass positions that lie
 * partly off the picture. Text goes through a FaceLoader, loaded afresh for each DrawText or
 * MeasureText call, and through textLines, which converts from the font's code page and splits at
 * carriage returns.
 */
#include "installer/nvGraphUtils.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "installer/Common.h"
#include "installer/FontDesc.h"
#include "installer_common/nvStrUtils.h"
#include "installer_common/nvUtils.h"
#include "platform/colors/system_colors.h"
#include "platform/dialogs/dialog_units.h"
#include "platform/text/codepage.h"

// Negative sizes clamp to zero, so such an image is Empty and has no pixels; the product is taken
// in size_t.
TImage::TImage(int width, int height, uint32_t color)
    : Width(std::max(0, width)), Height(std::max(0, height)),
      Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height), color) {}

uint32_t ParseColor(const std::string& Text, int32_t Default) {
    // Default also goes through resolveColor, so a negative default becomes a system colour just
    // as a configured one does.
    return platform::resolveColor(StrToIntDef(Trim(Text), Default));
}

// --- bitmap files ---------------------------------------------------------------

namespace {

// Bitmaps larger than this on either side are refused rather than allocated.
constexpr int32_t kMaxBitmapSide = 16384;

bool readFile(const std::string& name, std::string& bytes) {
    const std::string host = HostPath(name);
    // An empty host path means the name could not be mapped and counts as a missing file.
    if (host.empty()) return false;
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reading to the end of the file is expected, so only a hard read error (bad) is a failure.
    return !in.bad();
}

// Position of the lowest set bit and the width of a colour mask.
void maskShape(uint32_t mask, int& shift, int& bits) {
    // Example: mask 0x03E0 gives shift 5 and bits 5. A zero mask gives 0 and 0. Only the lowest
    // run of set bits is counted.
    shift = 0;
    bits = 0;
    if (mask == 0) return;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++bits;
    }
}

// A masked channel scaled to 0..255.
int maskedChannel(uint32_t value, uint32_t mask) {
    int shift = 0, bits = 0;
    maskShape(mask, shift, bits);
    if (bits == 0) return 0;
    const uint32_t v = (value & mask) >> shift;
    // Scales the field to 0..255 with rounding: with 5 bits (top 31), 31 becomes 255 and 16
    // becomes (4080 + 15) / 31 = 132.
    const uint32_t top = (1u << bits) - 1;
    return static_cast<int>((v * 255 + top / 2) / top);
}

bool decodeBitmap(const std::string& bytes, TImage& picture) {
    TByteReader r(bytes.data(), bytes.size());
    uint16_t magic = 0;
    uint32_t fileSize = 0, reserved = 0, offBits = 0, headerSize = 0;
    // The file header must start with the magic word 0x4D42; fileSize and reserved are read only
    // to step past them, and offBits is later used as the start of the pixel rows.
    if (!r.U16(magic) || magic != 0x4D42 || !r.U32(fileSize) || !r.U32(reserved) || !r.U32(offBits) ||
        !r.U32(headerSize))
        return false;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t compression = 0, colorsUsed = 0;
    size_t paletteEntryBytes = 4;
    uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};  // red, green, blue
    // A 12-byte header has 16-bit sizes and 3-byte palette entries, and never compression or
    // masks.
    if (headerSize == 12) {
        uint16_t w = 0, h = 0;
        if (!r.U16(w) || !r.U16(h) || !r.U16(planes) || !r.U16(bitCount)) return false;
        width = w;
        height = h;
        paletteEntryBytes = 3;
    } else if (headerSize >= 40) {
        uint32_t w = 0, h = 0, skip = 0;
        // The skipped words are info-header fields that the decoder does not use; colorsUsed sizes
        // the palette.
        if (!r.U32(w) || !r.U32(h) || !r.U16(planes) || !r.U16(bitCount) || !r.U32(compression) ||
            !r.U32(skip) || !r.U32(skip) || !r.U32(skip) || !r.U32(colorsUsed) || !r.U32(skip))
            return false;
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(h);
        if (compression == 3) {
            // Bit-field masks follow a 40-byte header and sit inside longer ones.
            if (!r.U32(masks[0]) || !r.U32(masks[1]) || !r.U32(masks[2])) return false;
        } else if (compression != 0) {
            return false;  // run-length and embedded formats are not read
        }
        // Moves to the palette: 14 + headerSize, plus 12 when the three masks followed a bare
        // 40-byte header (so 66); in longer headers the masks lie inside the header.
        if (!r.Seek(14 + headerSize + (headerSize == 40 && compression == 3 ? 12 : 0))) return false;
    } else {
        return false;
    }
    // A negative height marks top-down rows; INT32_MIN is refused because std::abs could not
    // negate it.
    const bool topDown = height < 0;
    if (height == INT32_MIN) return false;
    height = std::abs(height);
    // From here width and height are both in 1..16384.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    if (compression == 3 && bitCount != 16 && bitCount != 32) return false;
    // 16-bit pixels without bit fields use five bits per channel; 32-bit pixels without them keep
    // the default masks set above.
    if (bitCount == 16 && compression != 3) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }

    std::vector<uint32_t> palette;
    if (bitCount <= 8) {
        // Palette size is colorsUsed, or 2^bitCount when that is zero, capped at 256; a 4-bit file
        // with colorsUsed 0 reads 16 entries.
        uint32_t count = colorsUsed != 0 ? colorsUsed : (1u << bitCount);
        count = std::min<uint32_t>(count, 256);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t b = 0, g = 0, red = 0, x = 0;
            if (!r.U8(b) || !r.U8(g) || !r.U8(red)) return false;
            if (paletteEntryBytes == 4 && !r.U8(x)) return false;
            palette.push_back(MakeColor(red, g, b));
        }
    }

    // Rows are padded to a multiple of four bytes: width 3 at 24 bits is (72 + 31) / 32 = 3 words,
    // 12 bytes.
    const size_t rowBytes = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    // Checks that height whole rows fit after offBits; dividing instead of multiplying keeps the
    // check from overflowing.
    if (offBits > bytes.size() || (bytes.size() - offBits) / rowBytes < static_cast<size_t>(height)) return false;
    TImage out(width, height);
    for (int row = 0; row < height; ++row) {
        const auto* src = reinterpret_cast<const uint8_t*>(bytes.data()) + offBits + rowBytes * row;
        // Bottom-up files store the bottom row first, so stored row 0 lands on y = height - 1.
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            uint32_t color = 0;
            switch (bitCount) {
                case 1:
                case 4:
                case 8: {
                    // Indexed pixels are packed from the high bits down: at 4 bits, x = 3 is bit
                    // 12, byte 1, shift 8 - 4 - 4 = 0, the low nibble. An index past the palette
                    // gives colour 0.
                    const size_t bit = static_cast<size_t>(x) * bitCount;
                    const unsigned shift = 8 - bitCount - static_cast<unsigned>(bit % 8);
                    const unsigned index = (src[bit / 8] >> shift) & ((1u << bitCount) - 1);
                    color = index < palette.size() ? palette[index] : 0;
                    break;
                }
                case 16: {
                    const uint32_t v = src[x * 2] | (src[x * 2 + 1] << 8);
                    color = MakeColor(maskedChannel(v, masks[0]), maskedChannel(v, masks[1]),
                                      maskedChannel(v, masks[2]));
                    break;
                }
                case 24:
                    // 24-bit pixels are stored blue, green, red.
                    color = MakeColor(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                    break;
                case 32: {
                    const uint32_t v = src[x * 4] | (src[x * 4 + 1] << 8) | (src[x * 4 + 2] << 16) |
                                       (static_cast<uint32_t>(src[x * 4 + 3]) << 24);
                    color = MakeColor(maskedChannel(v, masks[0]), maskedChannel(v, masks[1]),
                                      maskedChannel(v, masks[2]));
                    break;
                }
            }
            out.Set(x, y, color);
        }
    }
    // Picture is replaced only on success; LoadBitmapFile has already emptied it, so every failure
    // leaves it empty.
    picture = std::move(out);
    return true;
}

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

bool LoadBitmapFile(const std::string& FileName, TImage& Picture) {
    // Emptied first so that each failure path returns an empty picture.
    Picture = TImage();
    std::string bytes;
    if (!readFile(FileName, bytes)) return false;
    return decodeBitmap(bytes, Picture);
}

bool SaveBitmapFile(const std::string& FileName, const TImage& Picture) {
    if (Picture.Empty()) return false;
    // Same four-byte row padding as the reader; rows are written bottom-up with a positive height.
    const uint32_t rowBytes = ((static_cast<uint32_t>(Picture.Width) * 24 + 31) / 32) * 4;
    const uint32_t dataSize = rowBytes * static_cast<uint32_t>(Picture.Height);
    std::string out;
    put16(out, 0x4D42);
    // 54 is the 14-byte file header plus the 40-byte info header, which is also the offset of the
    // pixel data.
    put32(out, 54 + dataSize);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(Picture.Width));
    put32(out, static_cast<uint32_t>(Picture.Height));
    put16(out, 1);
    put16(out, 24);
    // Six zero words: no compression, image size, both resolutions, colours used and colours
    // important.
    for (int i = 0; i < 6; ++i) put32(out, 0);
    for (int y = Picture.Height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < Picture.Width; ++x) {
            const uint32_t c = Picture.At(x, y);
            row += static_cast<char>(ColorBlue(c));
            row += static_cast<char>(ColorGreen(c));
            row += static_cast<char>(ColorRed(c));
        }
        // Pads the row with zero bytes to the multiple of four.
        row.resize(rowBytes, '\0');
        out += row;
    }
    const std::string host = HostPath(FileName);
    std::ofstream file(host, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // True only if the stream opened and stayed good through the write.
    return static_cast<bool>(file);
}

// --- filling and copying ---------------------------------------------------------

void FillRect(TImage& Target, int X, int Y, int Width, int Height, uint32_t Color) {
    const int x0 = std::max(0, X), y0 = std::max(0, Y);
    // When the clipped span is empty, x1 - x0 may be negative, hence the max(0, ...) count; an
    // empty row range skips the loop.
    const int x1 = std::min(Target.Width, X + Width), y1 = std::min(Target.Height, Y + Height);
    for (int y = y0; y < y1; ++y)
        std::fill_n(Target.Pixels.begin() + static_cast<long>(y) * Target.Width + x0, std::max(0, x1 - x0), Color);
}

namespace {

// Copies the pixels `keep` accepts; the one loop behind the opaque and the
// transparent copy.
template <typename Keep>
void copyPixels(TImage& target, const TImage& source, int X, int Y, Keep keep) {
    const int x0 = std::max(0, X), y0 = std::max(0, Y);
    // The loop covers the intersection of the target with the placed source; each target pixel (x,
    // y) reads source pixel (x - X, y - Y).
    const int x1 = std::min(target.Width, X + source.Width), y1 = std::min(target.Height, Y + source.Height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t c = source.At(x - X, y - Y);
            if (keep(c)) target.Set(x, y, c);
        }
}

}  // namespace

void CopyImage(TImage& Target, const TImage& Source, int X, int Y) {
    copyPixels(Target, Source, X, Y, [](uint32_t) { return true; });
}

// The result equals the masked combination of the original platform (target
// AND mask, OR source AND inverted mask): the transparent colour's pixels keep
// the target, all others take the source.
void CopyImageTransparent(TImage& Target, const TImage& Source, int X, int Y, uint32_t Transparent) {
    // Only the low 24 bits of Transparent are compared with the source pixels.
    const uint32_t key = Transparent & 0x00FFFFFF;
    copyPixels(Target, Source, X, Y, [key](uint32_t c) { return c != key; });
}

void StretchImage(TImage& Target, const TImage& Source, int X, int Y, int Width, int Height) {
    if (Source.Empty() || Width <= 0 || Height <= 0) return;
    const int x0 = std::max(0, X), y0 = std::max(0, Y);
    const int x1 = std::min(Target.Width, X + Width), y1 = std::min(Target.Height, Y + Height);
    for (int y = y0; y < y1; ++y) {
        // Nearest-pixel mapping in 64 bits: with Source.Width 4 and Width 8, target offset 5 reads
        // source column 5 * 4 / 8 = 2.
        const int sy = static_cast<int>(static_cast<int64_t>(y - Y) * Source.Height / Height);
        for (int x = x0; x < x1; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x - X) * Source.Width / Width);
            Target.Set(x, y, Source.At(sx, sy));
        }
    }
}

void TileImage(TImage& Target, const TImage& Tile) {
    if (Tile.Empty()) return;
    // Tiles start at multiples of the tile size; the last row and column of tiles are clipped by
    // CopyImage.
    for (int y = 0; y < Target.Height; y += Tile.Height)
        for (int x = 0; x < Target.Width; x += Tile.Width) CopyImage(Target, Tile, x, y);
}

// Band i starts at round(i x band height) and reaches one row into the next
// band, which paints over it; the colours step by i / N of the way, so the
// last band stops one step short of the bottom colour, as intended.
void PaintGradient(TImage& Target, int Top, int Height, uint32_t TopColor, uint32_t BottomColor) {
    // Example: Height 5 gives one step and a single fill; Height 300 gives 100 steps.
    const int steps = Height / 3;
    if (steps <= 1) {
        FillRect(Target, 0, Top, Target.Width, Height, TopColor);
        return;
    }
    // Since steps is Height / 3 and at least 2, the result is just steps; with Height 300 there
    // are 100 bands 3.0 rows high.
    const int bands = std::max(2, std::min(steps, Height));
    const double bandHeight = static_cast<double>(Height) / bands;
    for (int i = 0; i < bands; ++i) {
        const int top = static_cast<int>(std::lround(i * bandHeight)) + Top;
        // With Top 0 and band height 3, band 1 covers rows 3..6 and band 2 starts at row 6 and
        // paints over row 6.
        const int bottom = static_cast<int>(std::lround(bandHeight + top)) + 1;
        const auto channel = [&](int from, int to) {
            // Each channel moves i / bands of the way: from 0 to 255 over 100 bands, band 20 gets
            // 0 + 255 * 20 / 100 = 51.
            return (from + platform::mulDivRound(to - from, i, bands)) & 0xFF;
        };
        const uint32_t color = MakeColor(channel(ColorRed(TopColor), ColorRed(BottomColor)),
                                         channel(ColorGreen(TopColor), ColorGreen(BottomColor)),
                                         channel(ColorBlue(TopColor), ColorBlue(BottomColor)));
        // Clamped to Top + Height so the last band does not paint below the gradient.
        FillRect(Target, 0, top, Target.Width, std::min(bottom, Top + Height) - top, color);
    }
}

// --- fonts ------------------------------------------------------------------------

TFontLook ParseFontLook(const std::string& Text) {
    // Charset is not part of the description and keeps its default.
    const TFontDesc desc = ParseFontDesc(Text);
    TFontLook font;
    if (!desc.Face.empty()) font.Face = desc.Face;
    font.Size = desc.Size;
    font.Color = platform::resolveColor(static_cast<int32_t>(desc.Color));
    font.Bold = desc.Bold;
    font.Italic = desc.Italic;
    font.Underline = desc.Underline;
    font.StrikeOut = desc.StrikeOut;
    return font;
}

// Size 8 gives 8 x 96 / 72 = 10.67, so 11 pixels; size 9 gives exactly 12.
int FontPixelHeight(const TFontLook& Font) { return platform::mulDivRound(Font.Size, 96, 72); }

namespace {

// Each candidate file name is tried in these folders in this order.
const char* const kFontFolders[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/",
                                    "/usr/share/fonts/dejavu/"};

// The DejaVu face that stands in for a configured face: serif faces ("Times
// New Roman") for serif, fixed-pitch ones for mono, everything else sans.
std::string faceFamily(const std::string& face) {
    // Matching is on the upper-cased name: "Courier New" maps to mono, and "MS Sans Serif" stays
    // sans because SANS rules out the serif test.
    const std::string upper = AnsiUpperCase(face);
    if (upper.find("COURIER") != std::string::npos || upper.find("MONO") != std::string::npos ||
        upper.find("CONSOL") != std::string::npos)
        return "DejaVuSansMono";
    if (upper.find("SANS") == std::string::npos &&
        (upper.find("TIMES") != std::string::npos || upper.find("SERIF") != std::string::npos ||
         upper.find("ROMAN") != std::string::npos || upper.find("GEORGIA") != std::string::npos))
        return "DejaVuSerif";
    return "DejaVuSans";
}

// A loaded face with its size set; the styles the file lacks are synthesised.
class FaceLoader {
public:
    explicit FaceLoader(const TFontLook& font) {
        // If FreeType cannot start, face_ stays null and ok() reports false.
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        const std::string family = faceFamily(font.Face);
        // Styled files first (DejaVu names them "-Bold", "-Oblique"/"-Italic",
        // "-BoldOblique"/"-BoldItalic"), then the plain file.
        std::vector<std::pair<std::string, int>> names;  // file suffix, styles still to synthesise (1 bold, 2 italic)
        // Bits 1 bold, 2 italic. For bold italic the order is BoldItalic, BoldOblique, then Italic
        // or Oblique with bold synthesised, Bold with italic synthesised, then the plain file with
        // both.
        const int wanted = (font.Bold ? 1 : 0) | (font.Italic ? 2 : 0);
        if (wanted == 3) {
            names.push_back({"-BoldItalic", 0});
            names.push_back({"-BoldOblique", 0});
        }
        if (wanted & 2) {
            names.push_back({"-Italic", wanted & 1});
            names.push_back({"-Oblique", wanted & 1});
        }
        if (wanted & 1) names.push_back({"-Bold", wanted & 2});
        names.push_back({"", wanted});
        for (const auto& name : names) {
            for (const char* folder : kFontFolders) {
                const std::string path = std::string(folder) + family + name.first + ".ttf";
                // The first file that opens wins; its pair's second value is the set of styles
                // that file lacks.
                if (FT_New_Face(library_, path.c_str(), 0, &face_) == 0) {
                    synthesise_ = name.second;
                    // Pixel height is at least 1 so that tiny sizes still load.
                    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(std::max(1, FontPixelHeight(font))));
                    return;
                }
                // Resets the face so that ok() stays false when no file opens.
                face_ = nullptr;
            }
        }
    }
    ~FaceLoader() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    FaceLoader(const FaceLoader&) = delete;
    FaceLoader& operator=(const FaceLoader&) = delete;

    bool ok() const { return face_ != nullptr; }
    // FreeType metrics are 26.6 fixed point; shifting right by 6 gives whole pixels.
    int ascent() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }
    int lineHeight() const {
        return static_cast<int>((face_->size->metrics.ascender - face_->size->metrics.descender) >> 6);
    }
    // Loads and renders one character; false when the face cannot.
    bool render(uint32_t codePoint) {
        // A character the face lacks gets glyph index 0, which FreeType loads as the face's
        // missing-glyph shape.
        const FT_UInt index = FT_Get_Char_Index(face_, codePoint);
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (synthesise_ & 1) {
                // Emboldens by 1/24 of the em in 26.6 units (12 pixels per em gives 32 units, half
                // a pixel) and widens the advance by the same amount so glyphs do not overlap.
                FT_Outline_Embolden(&slot->outline, face_->size->metrics.y_ppem * 64 / 24);
                slot->advance.x += face_->size->metrics.y_ppem * 64 / 24;
            }
            if (synthesise_ & 2) {
                // A 16.16 shear that moves each point right by 0x3800 / 0x10000 = 0.21875 of its
                // height, slanting the glyph.
                FT_Matrix shear = {0x10000, 0x3800, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        return FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0;
    }
    FT_GlyphSlot glyph() const { return face_->glyph; }
    int underlinePosition() const {
        // Scales the font-unit underline position to pixels and negates it, so a position below
        // the baseline becomes a positive downward offset.
        return static_cast<int>(-FT_MulFix(face_->underline_position, face_->size->metrics.y_scale) >> 6);
    }
    int underlineThickness() const {
        return std::max(1, static_cast<int>(FT_MulFix(face_->underline_thickness, face_->size->metrics.y_scale) >> 6));
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    int synthesise_ = 0;
};

// The lines of a text in the font's code page, as code points.
std::vector<std::vector<uint32_t>> textLines(const std::string& text, const TFontLook& font) {
    // Starts with one empty line, so empty text still yields one line. A carriage return opens a
    // new line and every line feed is dropped, so CR LF breaks once and a lone LF does not break.
    std::vector<std::vector<uint32_t>> lines(1);
    // Every character of a code page lies in the Basic Multilingual Plane: each
    // UTF-16 unit is a code point (an undefined byte is U+FFFD).
    for (const uint32_t cp : platform::codePageToUtf16(text, CharsetCodePage(font.Charset))) {
        if (cp == '\r') {
            lines.emplace_back();
        } else if (cp != '\n') {
            lines.back().push_back(cp);
        }
    }
    return lines;
}

uint32_t blend(uint32_t under, uint32_t over, int coverage) {
    // coverage 0..255 weights the text colour: 128 over black with white gives (255 * 128 + 127) /
    // 255 = 128.
    const auto mix = [coverage](int a, int b) { return (a * (255 - coverage) + b * coverage + 127) / 255; };
    return MakeColor(mix(ColorRed(under), ColorRed(over)), mix(ColorGreen(under), ColorGreen(over)),
                     mix(ColorBlue(under), ColorBlue(over)));
}

}  // namespace

bool DrawText(TImage& Target, int X, int Y, const std::string& Text, const TFontLook& Font, uint32_t Color) {
    // A face is loaded per call; a missing face means nothing is drawn and false is returned.
    FaceLoader face(Font);
    if (!face.ok()) return false;
    int lineTop = Y;
    for (const std::vector<uint32_t>& line : textLines(Text, Font)) {
        const int baseline = lineTop + face.ascent();
        int pen = X;
        for (uint32_t cp : line) {
            // A character that cannot be rendered is skipped and the pen does not move.
            if (!face.render(cp)) continue;
            const FT_GlyphSlot g = face.glyph();
            const FT_Bitmap& bm = g->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col) {
                    // The absolute pitch is the byte length of one bitmap row, whatever the flow
                    // direction.
                    const int coverage = bm.buffer[row * static_cast<unsigned>(std::abs(bm.pitch)) + col];
                    const int x = pen + g->bitmap_left + static_cast<int>(col);
                    // bitmap_top is the height of the glyph's top row above the baseline.
                    const int y = baseline - g->bitmap_top + static_cast<int>(row);
                    if (coverage == 0 || x < 0 || y < 0 || x >= Target.Width || y >= Target.Height) continue;
                    Target.Set(x, y, blend(Target.At(x, y), Color, coverage));
                }
            pen += static_cast<int>(g->advance.x >> 6);
        }
        if (Font.Underline)
            FillRect(Target, X, baseline + face.underlinePosition(), pen - X, face.underlineThickness(), Color);
        // Lines are stacked by ascent minus descent; no extra line gap is added.
        lineTop += face.lineHeight();
    }
    return true;
}

bool MeasureText(const std::string& Text, const TFontLook& Font, int& Width, int& Height) {
    // Zeroed first so that a failure reports 0 by 0.
    Width = Height = 0;
    FaceLoader face(Font);
    if (!face.ok()) return false;
    for (const std::vector<uint32_t>& line : textLines(Text, Font)) {
        int pen = 0;
        for (uint32_t cp : line)
            if (face.render(cp)) pen += static_cast<int>(face.glyph()->advance.x >> 6);
        Width = std::max(Width, pen);
        Height += face.lineHeight();
    }
    return true;
}
