// Every picture of "menu.dat" except the font: its entry name, its texture
// size, the size it is designed (and shown) at, and how it is drawn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

// One picture of the resource pack.
struct Picture {
  std::string name;                     // entry name, e.g. "Intro3.tga"
  int texWidth, texHeight;              // power-of-two texture size
  double designWidth, designHeight;     // size on the 800 x 600 screen
  bool keyed;                           // background cut out with the colour key
  std::function<void(Canvas&)> draw;    // paints the picture in design units
};

// All pictures, in a fixed order.
std::vector<Picture> allPictures();

// Renders one picture to the image that goes into the pack.
Image renderPicture(const Picture& picture);

}  // namespace artgen
