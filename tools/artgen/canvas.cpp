/*
 * A Canvas owns a cairo ARGB32 image surface and a context scaled so that drawing in design units
 * fills the whole texture. Drawing code gets the context from cr() and paints on it. The result is
 * then read back either as a 3-channel RGB image, opaque or with transparent pixels replaced by a
 * colour key, or written as an RGBA PNG. Every read-back flushes the surface first so that pending
 * drawing reaches the raw pixel data.
 */
#include "tools/artgen/canvas.h"

namespace artgen {

Canvas::Canvas(int texW, int texH, double designW, double designH)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, texW, texH)),
      cr_(cairo_create(surface_)),
      designW_(designW),
      designH_(designH) {
  // The scale factors are texture size divided by design size, for example 512/400 = 1.28. X and y
  // scale separately when the aspect ratios differ.
  cairo_scale(cr_, texW / designW, texH / designH);
  // Round joins and caps stay set on the context, so every later stroke in the drawing helpers
  // uses them.
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
  // The context holds a reference to the surface, so it is destroyed first.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

namespace {

Image convert(cairo_surface_t* surface, bool keyed) {
  cairo_surface_flush(surface);
  Image img;
  img.width = cairo_image_surface_get_width(surface);
  img.height = cairo_image_surface_get_height(surface);
  img.channels = 3;
  // The cast to size_t before multiplying keeps large textures from overflowing int.
  img.pixels.resize(static_cast<size_t>(img.width) * img.height * 3);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < img.height; ++y) {
    // Rows are addressed by stride, which can exceed width*4 bytes. Each ARGB32 pixel is one
    // native-endian 32-bit word with alpha in the top byte.
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < img.width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      uint8_t* out = img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * 3;
      // Alpha below 128 counts as transparent. Edge pixels at alpha 128 or more are kept with
      // their un-premultiplied colour.
      if (keyed && a < 128) {
        out[0] = kKeyRed;
        out[1] = kKeyGreen;
        out[2] = kKeyBlue;
        continue;
      }
      // Dividing out alpha restores the plain colour: with a = 128 and stored r = 64, r becomes
      // 64*255/128 = 127. In opaque mode a fully transparent pixel stays black, because
      // premultiplied components are zero at alpha 0.
      if (a > 0 && a < 255) {  // cairo stores premultiplied colour
        r = r * 255 / a;
        g = g * 255 / a;
        b = b * 255 / a;
      }
      // A visible pixel must never match the key by accident.
      if (r == kKeyRed && g == kKeyGreen && b == kKeyBlue) r = 254;
      out[0] = static_cast<uint8_t>(r);
      out[1] = static_cast<uint8_t>(g);
      out[2] = static_cast<uint8_t>(b);
    }
  }
  return img;
}

}  // namespace

Image Canvas::toOpaque() const { return convert(surface_, false); }
Image Canvas::toKeyed() const { return convert(surface_, true); }

bool Canvas::writeRgbaPng(const std::string& path) const {
  cairo_surface_flush(surface_);
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace artgen
