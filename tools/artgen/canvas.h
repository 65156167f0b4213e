// A cairo drawing surface in design units (the size a picture is shown at on
// the game's 800 x 600 screen) over a texture of power-of-two size, and its
// conversion to the 24-bit image the game loads.
#pragma once

#include <cairo.h>

#include <string>

#include "tools/artgen/image_out.h"

namespace artgen {

class Canvas {
 public:
  // A texture of texW x texH pixels showing a picture designed at designW x designH.
  Canvas(int texW, int texH, double designW, double designH);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  double width() const { return designW_; }
  double height() const { return designH_; }

  // The picture as an opaque RGB image.
  Image toOpaque() const;
  // The picture with every mostly transparent pixel set to the colour key, so
  // the game cuts the shape out with soft edges.
  Image toKeyed() const;
  // Writes the picture with its transparency as an RGBA PNG file; false on failure.
  bool writeRgbaPng(const std::string& path) const;

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  double designW_, designH_;
};

}  // namespace artgen
