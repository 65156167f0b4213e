// The shared look of every picture: one warm palette, dark-brown outlines and
// the characters and props of the story, drawn with cairo in design units.
#pragma once

#include <cairo.h>

#include <string>

namespace artgen {

struct Rgb {
  double r, g, b;  // 0..1
};

// The palette all pictures draw from.
namespace pal {
constexpr Rgb ink{0.23, 0.14, 0.10};        // outlines
constexpr Rgb antBody{0.85, 0.36, 0.22};    // Pirkel
constexpr Rgb antDark{0.62, 0.22, 0.14};    // shading and legs
constexpr Rgb queenBody{0.78, 0.28, 0.30};  // the queen
constexpr Rgb guardBody{0.66, 0.30, 0.18};  // the court's ants
constexpr Rgb gold{0.96, 0.76, 0.27};
constexpr Rgb goldDark{0.78, 0.52, 0.12};
constexpr Rgb cream{1.0, 0.95, 0.84};
constexpr Rgb skyTop{0.55, 0.80, 0.93};
constexpr Rgb skyLow{1.0, 0.93, 0.76};
constexpr Rgb sun{1.0, 0.82, 0.36};
constexpr Rgb grass{0.52, 0.75, 0.30};
constexpr Rgb grassDark{0.34, 0.56, 0.22};
constexpr Rgb hill{0.66, 0.82, 0.40};
constexpr Rgb soil{0.70, 0.48, 0.29};
constexpr Rgb soilDark{0.50, 0.32, 0.19};
constexpr Rgb wood{0.55, 0.34, 0.18};
constexpr Rgb woodLight{0.75, 0.52, 0.29};
constexpr Rgb night{0.13, 0.15, 0.27};
constexpr Rgb dusk{0.36, 0.23, 0.38};
constexpr Rgb plum{0.25, 0.14, 0.24};
constexpr Rgb leaf{0.25, 0.50, 0.32};
constexpr Rgb leafDark{0.16, 0.36, 0.25};
constexpr Rgb beetle{0.20, 0.52, 0.50};
constexpr Rgb rose{0.93, 0.45, 0.45};
constexpr Rgb white{1.0, 1.0, 1.0};
constexpr Rgb steel{0.70, 0.72, 0.76};
constexpr Rgb velvet{0.62, 0.17, 0.22};
}  // namespace pal

Rgb mix(Rgb a, Rgb b, double t);
void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Fills the current path and strokes it with the ink outline.
void fillInk(cairo_t* cr, Rgb fill, double line = 3.0, double alpha = 1.0);
// A vertical gradient over a rectangle.
void verticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom);
// A soft round glow (light source, fireflies).
void glow(cairo_t* cr, double cx, double cy, double radius, Rgb c, double alpha);

// How an ant looks in one picture.
struct AntLook {
  Rgb body = pal::antBody;  // main colour
  double legPhase = 0;      // walking cycle, radians
  bool faceLeft = false;    // mirror the figure
  int mood = 0;             // 0 happy, 1 sad, 2 asleep, 3 surprised, 4 proud, 5 dizzy
  bool tear = false;        // a tear on the cheek
  bool armUp = false;       // front leg raised (waving, holding up)
  bool crown = false;       // the queen's crown
  bool wings = false;       // the queen's wings
  bool helmet = false;      // guard's helmet with a plume
  bool spear = false;       // guard's spear
  bool bundle = false;      // a bundle carried on the back
  bool bag = false;         // Pirkel's little shoulder bag
  double headTilt = 0;      // radians
  double legTuck = 0;       // 0 standing .. 1 feet drawn up under the body (in the air)
  double legSpread = 0;     // front feet forward and hind feet back by this many units
  bool armForward = false;  // front leg held straight out in front (carrying, sawing)
};

// An ant with its thorax at (x, y); at scale 1 it is about 130 units long,
// its feet rest on y + 32 and its antennae reach about y - 62.
void drawAnt(cairo_t* cr, double x, double y, double scale, const AntLook& look);
// Only the head (for the health icons), centred at (x, y), radius about 20 * scale.
void drawAntHead(cairo_t* cr, double x, double y, double scale, int mood);

void drawBeetle(cairo_t* cr, double x, double y, double scale, bool faceLeft);
void drawFlag(cairo_t* cr, double x, double groundY, double scale, Rgb cloth);
void drawScepter(cairo_t* cr, double x, double y, double scale, double angle);
void drawCog(cairo_t* cr, double x, double y, double radius, double turn);
void drawPaperRoll(cairo_t* cr, double x, double y, double scale, bool sparkles);
void drawBerry(cairo_t* cr, double x, double y, double scale);
void drawSparkle(cairo_t* cr, double x, double y, double size, Rgb c);
void drawDaisy(cairo_t* cr, double x, double y, double size, Rgb petals);
void drawGrassBlades(cairo_t* cr, double x0, double x1, double baseY, double height, Rgb c, unsigned seed);
void drawAnthill(cairo_t* cr, double x, double groundY, double width, double height, Rgb c);
void drawCloud(cairo_t* cr, double x, double y, double scale, double alpha);
void drawSun(cairo_t* cr, double x, double y, double radius);
void drawTree(cairo_t* cr, double x, double groundY, double height, Rgb crown, Rgb trunk);
void drawHills(cairo_t* cr, double w, double baseY, double amp, double phase, Rgb c);
void drawStars(cairo_t* cr, double w, double h, int count, unsigned seed, double alpha);
void drawHeart(cairo_t* cr, double x, double y, double size, Rgb c);

// Centred text in the DejaVu face that the data build hands to artgen.
void setTextFont(const std::string& fontPath);
void drawCentredText(cairo_t* cr, const std::string& utf8, double cx, double baselineY, double size, Rgb fill,
                     Rgb outline, double outlineWidth);

// A small deterministic random source for scattering grass, stars and flowers.
struct Scatter {
  unsigned state;
  explicit Scatter(unsigned seed) : state(seed * 2654435761u + 12345u) {}
  double next() {  // 0..1
    state = state * 1103515245u + 12345u;
    return ((state >> 8) & 0xFFFF) / 65535.0;
  }
};

}  // namespace artgen
