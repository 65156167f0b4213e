/*
 * Rasterises SVG or PNG pictures into 24-bit texture frames, and converts frames to and from
 * opaque PNG bytes. importPicture draws the picture onto a fresh ARGB32 cairo surface of the set's
 * size, choosing librsvg or cairo's PNG loader by the file's suffix. keyFrame then flattens that
 * surface to bottom-first B G R bytes, with the colour key in the transparent parts.
 * readExactFrame and exactFramePng are inverses for opaque frames: both map between cairo's
 * top-first 0x00RRGGBB rows and bottom-first B G R bytes, with no keying.
 */
#include "tools/scenec/picture_import.h"

#include <librsvg/rsvg.h>

namespace scenec {

namespace {

// Only the characters of `s` are lowered, so `tail` must be given in lowercase; "PIC.SVG" matches
// ".svg".
bool endsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// The document is fitted into a viewport covering the whole frame. On failure the GError message,
// when librsvg gives one, becomes `error` and the GError is freed; the handle is released on both
// paths.
bool renderSvg(const std::string& path, cairo_t* cr, uint32_t width, uint32_t height, std::string& error) {
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &gerror);
    if (!handle) {
        error = gerror ? gerror->message : "cannot read the SVG picture";
        if (gerror) g_error_free(gerror);
        return false;
    }
    const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
    if (!ok) {
        error = gerror ? gerror->message : "cannot draw the SVG picture";
        if (gerror) g_error_free(gerror);
    }
    g_object_unref(handle);
    return ok;
}

// The context is scaled so the PNG's own size maps onto width x height: a 64 x 32 picture drawn
// into a 128 x 128 frame is scaled by 2 across and 4 down. cairo_save and cairo_restore keep that
// scale from outliving this draw.
bool renderPng(const std::string& path, cairo_t* cr, uint32_t width, uint32_t height, std::string& error) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // cairo gives an error surface rather than null for a bad file, so the status is checked and
    // the surface is still destroyed.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot read the PNG picture (") + cairo_status_to_string(cairo_surface_status(png)) + ")";
        cairo_surface_destroy(png);
        return false;
    }
    const int pw = cairo_image_surface_get_width(png);
    const int ph = cairo_image_surface_get_height(png);
    cairo_save(cr);
    cairo_scale(cr, static_cast<double>(width) / pw, static_cast<double>(height) / ph);
    cairo_set_source_surface(cr, png, 0, 0);
    // A picture already at the frame's size is copied pixel for pixel.
    if (static_cast<uint32_t>(pw) == width && static_cast<uint32_t>(ph) == height)
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(png);
    return true;
}

}  // namespace

bool importPicture(const std::string& path, uint32_t width, uint32_t height, std::vector<uint8_t>& pixels,
                   std::string& error) {
    // A size of zero, or over 4096 either way, is refused before any surface is made.
    if (width == 0 || height == 0 || width > 4096 || height > 4096) {
        error = "the texture set's size must be 1 .. 4096 pixels each way";
        return false;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    cairo_t* cr = cairo_create(surface);
    const bool ok = endsWith(path, ".svg") ? renderSvg(path, cr, width, height, error)
                                           : renderPng(path, cr, width, height, error);
    // The context is released before keyFrame reads the surface. On failure `pixels` is left as it
    // was.
    cairo_destroy(cr);
    if (ok) pixels = keyFrame(surface);
    cairo_surface_destroy(surface);
    return ok;
}

std::vector<uint8_t> keyFrame(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    size_t o = 0;
    // Rows are walked from the last one up, so the output starts with the bottom row. Each row is
    // located by cairo's stride, which may exceed w * 4.
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // In a native-endian ARGB32 word, alpha is the top byte and blue the low byte.
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // A pixel under half covered (alpha 0 to 127) becomes the key whatever its colour.
            if (a < 128) {
                out[o++] = kKeyBlue;
                out[o++] = kKeyGreen;
                out[o++] = kKeyRed;
                continue;
            }
            if (a < 255) {  // cairo keeps premultiplied colour
                // This unpremultiplies with rounding: alpha 200 and a stored red of 100 give
                // (25500 + 100) / 200 = 128. The clamps hold any channel stored above its alpha to
                // 255.
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
                if (r > 255) r = 255;
                if (g > 255) g = 255;
                if (b > 255) b = 255;
            }
            // A drawn pixel exactly equal to the key (B 255, G 0, R 0) would be cut out by the
            // loader, so its blue drops to 254.
            if (b == kKeyBlue && g == kKeyGreen && r == kKeyRed) b = 254;
            out[o++] = static_cast<uint8_t>(b);
            out[o++] = static_cast<uint8_t>(g);
            out[o++] = static_cast<uint8_t>(r);
        }
    }
    return out;
}

bool readExactFrame(const std::string& path, uint32_t width, uint32_t height, std::vector<uint8_t>& pixels,
                    std::string& error) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    bool ok = false;
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        error = "cannot read the PNG picture \"" + path + "\"";
    } else if (static_cast<uint32_t>(w) != width || static_cast<uint32_t>(h) != height) {
        error = "\"" + path + "\" is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels; an exact frame of this set must be " + std::to_string(width) + " x " + std::to_string(height);
    } else if (cairo_image_surface_get_format(png) != CAIRO_FORMAT_RGB24) {
        error = "\"" + path + "\": an exact frame must be an opaque RGB picture";
    } else {
        // Surface rows top first, 0x00RRGGBB; frame rows bottom first, B G R.
        const unsigned char* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        // The vector is resized to exactly width * height * 3 bytes, so anything it held before is
        // replaced.
        pixels.resize(static_cast<size_t>(width) * height * 3);
        uint8_t* o = pixels.data();
        // `y-- > 0` visits rows h - 1 down to 0.
        for (int y = h; y-- > 0;) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                *o++ = static_cast<uint8_t>(row[x]);
                *o++ = static_cast<uint8_t>(row[x] >> 8);
                *o++ = static_cast<uint8_t>(row[x] >> 16);
            }
        }
        ok = true;
    }
    cairo_surface_destroy(png);
    return ok;
}

namespace {

// This is cairo's PNG stream callback. It appends each chunk to the vector passed as the closure
// and always reports success.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::vector<uint8_t> exactFramePng(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    // cairo writes an opaque RGB24 surface as an 8-bit RGB PNG, which reads back exactly.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    // cairo requires a flush before the data is written directly, and cairo_surface_mark_dirty
    // after.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* p = pixels.data();
    // The input starts with the bottom row, so its first three bytes land in the last surface row.
    // The top byte is set to 0xFF, although RGB24 ignores it.
    for (uint32_t y = height; y-- > 0;) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (uint32_t x = 0; x < width; ++x, p += 3)
            row[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    cairo_surface_mark_dirty(surface);
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(surface, appendBytes, &out);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace scenec
