/*
 * Defines every picture the game's menu and story data needs, and renders each one on request.
 * allPictures returns a list of Picture entries. Each entry pairs a Targa file name with a texture
 * size, the design size its drawing coordinates are written in, a flag saying whether key-coloured
 * pixels mark transparency, and a callback that paints the scene. renderPicture builds a Canvas
 * from those sizes, runs the callback and converts the result to an opaque or keyed Image. The two
 * grey level cards carry no callback; renderPicture recognises them by name instead. Random
 * placements come from Scatter objects built with fixed seeds.
 */
#include "tools/artgen/pictures.h"

#include <cmath>

#include "tools/artgen/draw.h"

namespace artgen {

namespace {

// Local π for the arc sweeps and angle arithmetic below; full circles run from 0 to 2 * kPi.
constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------- backdrops

void daySky(cairo_t* cr, double w, double h) { verticalGradient(cr, 0, 0, w, h, pal::skyTop, pal::skyLow); }


// Grass ground from groundY down, with blades along its top edge.
void meadowGround(cairo_t* cr, double w, double h, double groundY, Rgb c, unsigned seed) {
  // The ground darkens from c at groundY to c mixed 30 % towards ink at the bottom edge. The
  // blades run from 10 units outside either side of the picture, and sit 4 units below groundY so
  // they overlap the top of the gradient.
  verticalGradient(cr, 0, groundY, w, h - groundY, c, mix(c, pal::ink, 0.3));
  drawGrassBlades(cr, -10, w + 10, groundY + 4, 22, c, seed);
}

void flowersBetween(cairo_t* cr, double x0, double x1, double y0, double y1, int count, unsigned seed,
                    double size) {
  Scatter rnd(seed);
  const Rgb colours[3] = {pal::white, Rgb{1.0, 0.78, 0.85}, Rgb{1.0, 0.9, 0.55}};
  for (int i = 0; i < count; ++i) {
    const double x = x0 + rnd.next() * (x1 - x0), y = y0 + rnd.next() * (y1 - y0);
    drawDaisy(cr, x, y, size * (0.7 + 0.5 * rnd.next()), colours[i % 3]);
  }
}

// Full-width shorthand for flowersBetween, from x 0 to w.
void flowers(cairo_t* cr, double w, double y0, double y1, int count, unsigned seed, double size) {
  flowersBetween(cr, 0, w, y0, y1, count, seed, size);
}

// A calm, evenly lit area behind a column of text: a rectangle of soft light
// whose edges fade out over `feather` units. Dimmed menu items (40 % grey at
// 40 % opacity) read as darker letters on it, where on the night sky or the
// dark grass they would all but vanish.
void lightPatch(cairo_t* cr, double x0, double y0, double x1, double y1, double feather, Rgb c, double alpha) {
  // The horizontal gradient carries the colour. Its alpha rises from 0 at x0 - feather to alpha at
  // x0, holds until x1, then falls to 0 by x1 + feather; the stops are fractions of that widened
  // span. For the menu call (x 0 to 470, feather 90) the span is 650 units, so the inner stops sit
  // at 90 / 650, about 0.14, and at 0.86.
  cairo_pattern_t* across = cairo_pattern_create_linear(x0 - feather, 0, x1 + feather, 0);
  const double spanX = x1 - x0 + 2 * feather;
  cairo_pattern_add_color_stop_rgba(across, 0, c.r, c.g, c.b, 0);
  cairo_pattern_add_color_stop_rgba(across, feather / spanX, c.r, c.g, c.b, alpha);
  cairo_pattern_add_color_stop_rgba(across, 1 - feather / spanX, c.r, c.g, c.b, alpha);
  cairo_pattern_add_color_stop_rgba(across, 1, c.r, c.g, c.b, 0);
  // The vertical gradient only supplies a mask: its colour is ignored and its alpha ramps the same
  // way from y0 - feather to y1 + feather. The painted alpha is the product of the two ramps, so
  // the corners fade in both directions.
  cairo_pattern_t* down = cairo_pattern_create_linear(0, y0 - feather, 0, y1 + feather);
  const double spanY = y1 - y0 + 2 * feather;
  cairo_pattern_add_color_stop_rgba(down, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(down, feather / spanY, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(down, 1 - feather / spanY, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(down, 1, 0, 0, 0, 0);
  // cairo_mask paints the source through the mask over the whole clip, without a path. Gradients
  // pad with their end stops by default, so everything beyond the feathered rectangle gets zero
  // alpha and is left unchanged.
  cairo_set_source(cr, across);
  cairo_mask(cr, down);
  // The context holds its own reference to the source, so both patterns can be released once the
  // mask is painted.
  cairo_pattern_destroy(down);
  cairo_pattern_destroy(across);
}

// The same calm light in an ellipse: even out to `plateau` of the radii, then fading to nothing.
void lightEllipse(cairo_t* cr, double cx, double cy, double rx, double ry, double plateau, Rgb c, double alpha) {
  // Scaling by rx and ry turns the unit-radius radial gradient and the unit circle into an
  // ellipse. For the credits call (rx 560, ry 300, plateau 0.62) the colour stays at full alpha
  // out to about 347 units sideways and 186 up or down, then fades to zero at the rim. The restore
  // undoes the scale before anything else is drawn.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, plateau, c.r, c.g, c.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// A row of small ants walking right, each a little out of step.
void antLine(cairo_t* cr, double x0, double x1, double y, double scale, bool bundles, Rgb body, int mood = 0) {
  // Ants stand every 150 * scale units from x0 for as long as x stays within x1. At the credits
  // scale of 0.32 the step is 48 units, so x runs 40, 88, ... 760: sixteen ants. Odd-numbered ants
  // are raised by 2 * scale, and each ant's leg phase is 1.3 further on than its neighbour's. With
  // bundles set, only the even-numbered ants carry one.
  int i = 0;
  for (double x = x0; x <= x1; x += 150 * scale, ++i) {
    AntLook a;
    a.body = body;
    a.legPhase = 0.01 + i * 1.3;
    a.bundle = bundles && (i % 2 == 0);
    a.mood = mood;
    drawAnt(cr, x, y - (i % 2) * 2 * scale, scale, a);
  }
}

// Darkens the edges with a warm brown. In unit space centred on the picture, alpha stays 0 inside
// radius 0.55 and rises to strength at 1.45. The corners lie at a radius of about 1.41, so they
// get about 96 % of strength ((1.41 - 0.55) / 0.9). x and y are scaled separately, so the ellipse
// follows the picture's proportions.
void vignette(cairo_t* cr, double w, double h, double strength) {
  cairo_save(cr);
  cairo_translate(cr, w / 2, h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0.55, 0, 0, 1.45);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.2, 0.1, 0.05, 0);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.2, 0.1, 0.05, strength);
  cairo_rectangle(cr, -1, -1, 2, 2);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// Court interior: warm wall, columns and velvet curtains.
void courtHall(cairo_t* cr, double w, double h) {
  // Columns stand every 140 units from x 40, each running from y 20 to the bottom edge. The
  // curtains, pelmet and floor band are painted afterwards, so they cover the columns' ends.
  verticalGradient(cr, 0, 0, w, h, Rgb{0.98, 0.86, 0.62}, Rgb{0.86, 0.62, 0.40});
  for (double x = 40; x < w; x += 140) {
    roundedRect(cr, x, 20, 34, h, 6);
    fillInk(cr, Rgb{1.0, 0.93, 0.78}, 2.5);
  }
  // One pass per side: d mirrors every x offset, so side 1 draws the same curtain inward from the
  // right edge.
  for (int side = 0; side < 2; ++side) {
    const double x = side == 0 ? 0 : w;
    const double d = side == 0 ? 1 : -1;
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x + d * 90, 0);
    cairo_curve_to(cr, x + d * 60, h * 0.3, x + d * 40, h * 0.5, x + d * 55, h);
    cairo_line_to(cr, x, h);
    cairo_close_path(cr);
    fillInk(cr, pal::velvet, 3);
    // Two fold lines per curtain, 30 and 60 units in from the edge at the top, stroked over the
    // velvet in 35 % ink.
    for (int f = 1; f < 3; ++f) {
      cairo_move_to(cr, x + d * 30 * f, 0);
      cairo_curve_to(cr, x + d * 25 * f, h * 0.4, x + d * 18 * f, h * 0.6, x + d * 20 * f, h);
      setColour(cr, pal::ink, 0.35);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
  }
  cairo_move_to(cr, 0, 0);  // pelmet with scallops
  // Each arc_negative from π down to 0 passes through π/2, which points down in cairo. So every
  // scallop hangs a half circle of radius 25 below y 18, one per 50 units; the last one may reach
  // past w.
  for (double x = 0; x <= w; x += 50) cairo_arc_negative(cr, x + 25, 18, 25, kPi, 0);
  cairo_line_to(cr, w, 0);
  cairo_close_path(cr);
  fillInk(cr, pal::velvet, 3);
  cairo_rectangle(cr, 0, h * 0.82, w, h * 0.18);
  fillInk(cr, Rgb{0.80, 0.55, 0.35}, 2);
}

// A trapezoid centred on cx, wTop wide at the top and wBottom wide at the bottom. Its gold borders
// are inset 6 units at the top and 10 at the bottom, so they lean with the edges.
void carpet(cairo_t* cr, double cx, double top, double bottom, double wTop, double wBottom) {
  cairo_move_to(cr, cx - wTop / 2, top);
  cairo_line_to(cr, cx + wTop / 2, top);
  cairo_line_to(cr, cx + wBottom / 2, bottom);
  cairo_line_to(cr, cx - wBottom / 2, bottom);
  cairo_close_path(cr);
  fillInk(cr, pal::velvet, 2.5);
  cairo_move_to(cr, cx - wTop / 2 + 6, top);
  cairo_line_to(cr, cx - wBottom / 2 + 10, bottom);
  cairo_move_to(cr, cx + wTop / 2 - 6, top);
  cairo_line_to(cr, cx + wBottom / 2 - 10, bottom);
  setColour(cr, pal::gold);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

// Built upward from groundY: a gold back from 190 to 40 units above the ground, a velvet panel
// inset within it, a wider dark-gold seat at the base, and a gold ball at groundY - 196.
void throne(cairo_t* cr, double x, double groundY) {
  roundedRect(cr, x - 55, groundY - 190, 110, 150, 40);
  fillInk(cr, pal::gold, 3);
  roundedRect(cr, x - 40, groundY - 172, 80, 120, 30);
  fillInk(cr, pal::velvet, 2.5);
  roundedRect(cr, x - 70, groundY - 60, 140, 60, 10);
  fillInk(cr, pal::goldDark, 3);
  cairo_arc(cr, x, groundY - 196, 12, 0, 2 * kPi);
  fillInk(cr, pal::gold, 2.5);
}

// A hanging banner with a notched tail: the bottom edge rises to a point w * 0.4 above the corners
// at mid-width. The gold heart sits 40 % of the way down.
void banner(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + w, y);
  cairo_line_to(cr, x + w, y + h);
  cairo_line_to(cr, x + w / 2, y + h - w * 0.4);
  cairo_line_to(cr, x, y + h);
  cairo_close_path(cr);
  fillInk(cr, c, 2.5);
  drawHeart(cr, x + w / 2, y + h * 0.4, w * 0.22, pal::gold);
}

// Uses fixed coordinates for the 500 by 300 outro design. The wall spans x 150 to 500 and y 40 to
// 280, with the gate between x 250 and 400. The meadow is painted last, so its top edge at y 262
// covers the base of the wall.
void palaceGate(cairo_t* cr, double w, double h, bool open) {
  daySky(cr, w, h);
  drawCloud(cr, 90, 50, 0.9, 0.9);
  drawHills(cr, w, 230, 12, 1.0, pal::hill);
  // Stone wall with an arched gate.
  cairo_rectangle(cr, 150, 40, 350, 240);
  fillInk(cr, Rgb{0.93, 0.82, 0.66}, 3);
  // Brick courses every 28 units. The row index static_cast<int>(y) / 28 picks the offset: y 60
  // (index 2) starts at x 150, y 88 (index 3) at x 170, which staggers the bricks.
  for (double y = 60; y < 280; y += 28)
    for (double x = 150 + (static_cast<int>(y) / 28 % 2) * 20; x < 500; x += 40) {
      roundedRect(cr, x + 2, y, 36, 24, 4);
      setColour(cr, pal::ink, 0.12);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
  // Battlements: blocks 26 units wide, every 44 units along the top of the wall.
  for (double x = 150; x < 500; x += 44) {
    cairo_rectangle(cr, x, 22, 26, 22);
    fillInk(cr, Rgb{0.93, 0.82, 0.66}, 3);
  }
  // The gate outline has straight sides at x 250 and 400 up to y 150, joined by a half circle of
  // radius 75 centred at x 325. Angles π to 2π point upward in cairo, so the arch runs over the
  // top.
  cairo_move_to(cr, 250, 280);
  cairo_line_to(cr, 250, 150);
  cairo_arc(cr, 325, 150, 75, kPi, 2 * kPi);
  cairo_line_to(cr, 400, 280);
  cairo_close_path(cr);
  // The same gate path is filled either with warm light plus a glow, or with wood, vertical plank
  // lines every 24 units and a gold handle.
  if (open) {
    fillInk(cr, Rgb{1.0, 0.88, 0.55}, 3);
    glow(cr, 325, 200, 120, Rgb{1.0, 0.95, 0.7}, 0.8);
  } else {
    fillInk(cr, pal::wood, 3);
    for (double x = 262; x < 400; x += 24) {
      cairo_move_to(cr, x, 280);
      cairo_line_to(cr, x, 100);
    }
    setColour(cr, pal::ink, 0.5);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_arc(cr, 372, 210, 6, 0, 2 * kPi);
    fillInk(cr, pal::gold, 2);
  }
  banner(cr, 180, 70, 40, 80, pal::velvet);
  banner(cr, 430, 70, 40, 80, pal::velvet);
  meadowGround(cr, w, h, 262, pal::grass, 41);
}

// ---------------------------------------------------------------- menus

void menuBackground(Canvas& c) {
  // Coordinates below are written for the 800 by 600 design size given in allPictures.
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  // A dusk sky from deep violet at the top, through mauve, to a warm orange at the horizon, with
  // stops at 45 % and 75 % of the height.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.10, 0.07, 0.17);
  cairo_pattern_add_color_stop_rgb(sky, 0.45, 0.30, 0.16, 0.30);
  cairo_pattern_add_color_stop_rgb(sky, 0.75, 0.80, 0.42, 0.32);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.62, 0.36);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  drawStars(cr, w, 300, 70, 7, 0.9);
  // The setting sun at (650, 430): its glow and disc are painted before the hills and ground, so
  // those can cover its lower part.
  glow(cr, 650, 430, 260, Rgb{1.0, 0.75, 0.4}, 0.55);
  cairo_arc(cr, 650, 430, 70, 0, 2 * kPi);
  setColour(cr, Rgb{1.0, 0.80, 0.45});
  cairo_fill(cr);
  drawHills(cr, w, 440, 22, 0.6, Rgb{0.45, 0.30, 0.36});
  drawHills(cr, w, 495, 18, 2.1, Rgb{0.30, 0.25, 0.28});
  meadowGround(cr, w, h, 540, Rgb{0.22, 0.24, 0.20}, 3);
  // A tall grass stem with a leaf the hero sits on.
  cairo_move_to(cr, 610, 600);
  cairo_curve_to(cr, 600, 520, 640, 460, 620, 400);
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 9);
  cairo_stroke(cr);
  // The stem is stroked twice along the same curve, first 9 wide in ink and then 5 wide in green,
  // which leaves a 2-unit ink outline on each side.
  cairo_move_to(cr, 610, 600);
  cairo_curve_to(cr, 600, 520, 640, 460, 620, 400);
  setColour(cr, pal::grassDark);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  // The leaf starts on the stem at (622, 418) and closes back there; the hero is then drawn on it
  // at (715, 378).
  cairo_move_to(cr, 622, 418);
  cairo_curve_to(cr, 680, 380, 760, 400, 790, 430);
  cairo_curve_to(cr, 740, 440, 680, 440, 622, 418);
  fillInk(cr, pal::grass, 3);
  AntLook hero;
  hero.mood = 0;
  hero.armUp = true;
  drawAnt(cr, 715, 378, 0.85, hero);
  // Fireflies.
  Scatter rnd(11);
  // Fourteen fireflies, each a soft glow under a pale dot of radius 2, placed with two draws from
  // the seed-11 Scatter.
  for (int i = 0; i < 14; ++i) {
    const double x = 330 + rnd.next() * 450, y = 380 + rnd.next() * 180;  // clear of the menu items
    glow(cr, x, y, 12, Rgb{1.0, 0.9, 0.4}, 0.8);
    cairo_arc(cr, x, y, 2, 0, 2 * kPi);
    setColour(cr, Rgb{1.0, 1.0, 0.8});
    cairo_fill(cr);
  }
  // Six daisies in the lower right, from x 560 to the right edge and y 560 to 595.
  flowersBetween(cr, 560, w, 560, 595, 6, 5, 10);
  // Moonlight over the column where every menu lists its items (x 50 to about
  // 560, y 50 to 582), so that the dimmed items stay legible.
  lightPatch(cr, 0, 50, 470, 640, 90, Rgb{0.52, 0.60, 0.92}, 0.72);
  // The moon the light comes from, above the column.
  glow(cr, 470, 36, 60, Rgb{0.85, 0.90, 1.0}, 0.6);
  cairo_arc(cr, 470, 36, 18, 0, 2 * kPi);
  setColour(cr, Rgb{0.95, 0.96, 1.0});
  cairo_fill(cr);
  // The title is drawn last so nothing covers it.
  drawCentredText(cr, "PIRKEL", 665, 88, 60, pal::gold, pal::ink, 6);
}

void creditsBackground(Canvas& c) {
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  // A dark plum sky, stars over the top 80 % of the height, and a faint warm glow centred a little
  // above mid-height.
  verticalGradient(cr, 0, 0, w, h, Rgb{0.10, 0.07, 0.12}, Rgb{0.24, 0.13, 0.17});
  drawStars(cr, w, h * 0.8, 110, 23, 0.8);
  glow(cr, w / 2, h * 0.45, 330, Rgb{0.55, 0.30, 0.25}, 0.35);
  // The colony's path across the bottom: flags and a line of ants at dusk.
  drawHills(cr, w, 520, 16, 0.3, Rgb{0.16, 0.12, 0.14});
  // Five flags 170 units apart, with every other one raised 6 units.
  for (int i = 0; i < 5; ++i) drawFlag(cr, 80 + i * 170, 548 - (i % 2) * 6, 0.6, Rgb{0.55, 0.35, 0.25});
  antLine(cr, 40, 780, 560, 0.32, true, Rgb{0.35, 0.22, 0.20});
  // The credit lines pass through the middle of the screen (fading in below
  // y 500 and out above y 100): a calm moonlit band there keeps the dimmed ones legible.
  lightEllipse(cr, w / 2, 290, 560, 300, 0.62, Rgb{0.52, 0.56, 0.88}, 0.75);
}

// A level's view, framed like a small painting.
void levelCard(cairo_t* cr, double w, double h, int level) {
  // Rounded corners: outside the frame the card is cut out.
  cairo_save(cr);
  // Clipping to the frame's rounded rectangle keeps every scene inside the card. The matching
  // restore comes before the frame is stroked, so the frame's full line width is drawn.
  roundedRect(cr, 3, 3, w - 6, h - 6, 10);
  cairo_clip(cr);
  // Level 0 paints the first card and level 1 the second; any other value paints the third scene.
  if (level == 0) {
    // The meadow at dusk: the setting sun, the first flag, the mushroom and a crate.
    verticalGradient(cr, 0, 0, w, h * 0.55, Rgb{0.17, 0.19, 0.42}, Rgb{0.79, 0.40, 0.54});
    verticalGradient(cr, 0, h * 0.55, w, h * 0.45, Rgb{0.79, 0.40, 0.54}, Rgb{1.0, 0.72, 0.40});
    drawSun(cr, 200, 76, 16);
    drawHills(cr, w, 84, 8, 0.5, Rgb{0.36, 0.29, 0.48});
    meadowGround(cr, w, h, 96, pal::grass, 13);
    flowers(cr, w, 100, 124, 9, 17, 7);
    drawFlag(cr, 36, 104, 0.55, pal::rose);
    // The mushroom that throws the hero up.
    cairo_rectangle(cr, 208, 82, 12, 20);
    fillInk(cr, Rgb{0.96, 0.91, 0.78}, 2);
    cairo_move_to(cr, 194, 84);
    cairo_curve_to(cr, 200, 60, 228, 60, 234, 84);
    cairo_close_path(cr);
    fillInk(cr, Rgb{0.85, 0.21, 0.29}, 2);
    // A crate to climb on.
    cairo_rectangle(cr, 150, 84, 18, 18);
    fillInk(cr, Rgb{0.79, 0.55, 0.31}, 2);
    AntLook a;
    a.legPhase = 0.5;
    drawAnt(cr, 100, 92, 0.42, a);
  } else if (level == 1) {
    // A green forest backdrop with six trees 48 units apart. Their third argument cycles through
    // 120, 134 and 148, and their colour alternates between leaf and a mix 60 % towards dark leaf.
    verticalGradient(cr, 0, 0, w, h, Rgb{0.45, 0.68, 0.55}, Rgb{0.20, 0.38, 0.30});
    for (int i = 0; i < 6; ++i)
      drawTree(cr, 10 + i * 48, 110 + (i % 2) * 6, 120 + (i % 3) * 14, mix(pal::leaf, pal::leafDark, (i % 2) * 0.6),
               pal::wood);
    // A pale shaft of light at 25 % opacity, widening from the top edge down to y 128.
    cairo_move_to(cr, 150, 0);
    cairo_line_to(cr, 190, 0);
    cairo_line_to(cr, 240, 128);
    cairo_line_to(cr, 160, 128);
    cairo_close_path(cr);
    setColour(cr, Rgb{1.0, 0.95, 0.7}, 0.25);
    cairo_fill(cr);
    // The pond with the raft, and the machine that lacks its cog wheel.
    verticalGradient(cr, 96, 100, 74, 28, Rgb{0.45, 0.72, 0.85}, Rgb{0.23, 0.49, 0.75});
    meadowGround(cr, 96, h, 108, pal::grassDark, 19);
    cairo_save(cr);
    cairo_translate(cr, 170, 0);
    meadowGround(cr, w - 170, h, 108, pal::grassDark, 23);
    cairo_restore(cr);
    // The raft floats on the pond; the machine box and its cog stand on the right bank.
    roundedRect(cr, 104, 96, 52, 8, 3);
    fillInk(cr, Rgb{0.69, 0.48, 0.27}, 2);
    roundedRect(cr, 196, 78, 40, 30, 4);
    fillInk(cr, Rgb{0.55, 0.60, 0.65}, 2);
    drawCog(cr, 226, 70, 9, 0.1);
    AntLook a;
    a.mood = 3;
    drawAnt(cr, 130, 90, 0.34, a);
  } else {
    daySky(cr, w, h);
    drawHills(cr, w, 64, 6, 2.0, pal::hill);
    // The court on the far bank.
    cairo_rectangle(cr, 170, 22, 70, 44);
    fillInk(cr, Rgb{0.93, 0.82, 0.66}, 2);
    for (int i = 0; i < 3; ++i) {
      cairo_move_to(cr, 172 + i * 24, 22);
      cairo_line_to(cr, 182 + i * 24, 6);
      cairo_line_to(cr, 192 + i * 24, 22);
      cairo_close_path(cr);
      fillInk(cr, pal::velvet, 2);
    }
    // The stream and the beetle carrying the hero across.
    verticalGradient(cr, 0, 70, w, 40, Rgb{0.45, 0.72, 0.85}, Rgb{0.30, 0.55, 0.72});
    // Six ripple strokes 44 units apart across the stream, with odd ones 12 units lower.
    for (int i = 0; i < 6; ++i) {
      cairo_move_to(cr, 10 + i * 44, 84 + (i % 2) * 12);
      cairo_curve_to(cr, 20 + i * 44, 80 + (i % 2) * 12, 30 + i * 44, 88 + (i % 2) * 12, 40 + i * 44,
                     84 + (i % 2) * 12);
      setColour(cr, pal::white, 0.6);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
    meadowGround(cr, w, h, 110, pal::grass, 29);
    // Stepping stones in the stream, the proud beetle on the far bank
    // guarding the way, and the hero coming with the scroll.
    for (int i = 0; i < 2; ++i) {
      roundedRect(cr, 40 + i * 34, 92, 20, 22, 6);
      fillInk(cr, Rgb{0.55, 0.53, 0.48}, 2);
    }
    drawBeetle(cr, 172, 100, 0.4, true);
    drawPaperRoll(cr, 118, 72, 0.25, true);
    AntLook a;
    a.armUp = true;
    drawAnt(cr, 110, 104, 0.32, a);
  }
  // The frame is stroked twice over the same rounded rectangle: 6 wide in wood, then a 2-wide line
  // of 80 % gold down its middle.
  cairo_restore(cr);
  roundedRect(cr, 3, 3, w - 6, h - 6, 10);
  setColour(cr, pal::wood);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  roundedRect(cr, 3, 3, w - 6, h - 6, 10);
  setColour(cr, pal::gold, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// cairo_new_sub_path keeps each shackle arc from being joined by a line to any current point. The
// arc is stroked 8 wide in ink and again 4 wide in steel to give it an outline, then the gold body
// and a round keyhole are drawn over its lower ends.
void padlock(cairo_t* cr, double x, double y) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y - 6, 12, kPi, 2 * kPi);
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 8);
  cairo_stroke(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y - 6, 12, kPi, 2 * kPi);
  setColour(cr, pal::steel);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  roundedRect(cr, x - 18, y - 6, 36, 28, 5);
  fillInk(cr, pal::gold, 3);
  cairo_arc(cr, x, y + 5, 4, 0, 2 * kPi);
  setColour(cr, pal::ink);
  cairo_fill(cr);
}

// A locked level: the card in warm greys, with a padlock.
Image greyCard(const Picture& pic, int level) {
  // The card is drawn exactly as for the unlocked level and converted with the key colour, then
  // recoloured in place.
  Canvas c(pic.texWidth, pic.texHeight, pic.designWidth, pic.designHeight);
  levelCard(c.cr(), c.width(), c.height(), level);
  Image img = c.toKeyed();
  // Pixels equal to the key colour are skipped, so the cut-out corners stay transparent. Every
  // other pixel gets a luminance g from weights 0.3, 0.59 and 0.11. It is squeezed to v = 40 +
  // 0.55 g (40 to about 180) and tinted warm: white becomes (187, 180, 165) and black (41, 40,
  // 36). Green never drops below 40, so no recoloured pixel can turn into the key colour.
  for (size_t i = 0; i < img.pixels.size(); i += 3) {
    if (img.pixels[i] == kKeyRed && img.pixels[i + 1] == kKeyGreen && img.pixels[i + 2] == kKeyBlue) continue;
    const double g = 0.3 * img.pixels[i] + 0.59 * img.pixels[i + 1] + 0.11 * img.pixels[i + 2];
    const double v = 40 + g * 0.55;
    img.pixels[i] = static_cast<uint8_t>(v * 1.04);
    img.pixels[i + 1] = static_cast<uint8_t>(v);
    img.pixels[i + 2] = static_cast<uint8_t>(v * 0.92);
  }
  // The padlock goes on its own canvas of the same sizes, centred in design units. Every non-key
  // pixel of it replaces the grey pixel at the same index, which relies on both Images having the
  // same layout.
  Canvas lock(pic.texWidth, pic.texHeight, pic.designWidth, pic.designHeight);
  padlock(lock.cr(), pic.designWidth / 2, pic.designHeight / 2);
  const Image overlay = lock.toKeyed();
  for (size_t i = 0; i < img.pixels.size(); i += 3)
    if (!(overlay.pixels[i] == kKeyRed && overlay.pixels[i + 1] == kKeyGreen && overlay.pixels[i + 2] == kKeyBlue))
      for (int k = 0; k < 3; ++k) img.pixels[i + k] = overlay.pixels[i + k];
  return img;
}

// Eleven steps of a round gauge: `lit` of ten segments glow.
void volumeGauge(Canvas& c, int lit, bool music) {
  // Ten segments share 270 degrees (1.5π), starting at 0.75π, which points down and to the left in
  // cairo, so the gap is at the bottom. Each segment spans 0.15π less 0.03 at both ends, between
  // radii 42 and 60. The inner arc runs backwards so the ring segment closes.
  cairo_t* cr = c.cr();
  const double cx = 64, cy = 66;
  for (int i = 0; i < 10; ++i) {
    const double a0 = kPi * 0.75 + i * (kPi * 1.5 / 10) + 0.03, a1 = a0 + kPi * 1.5 / 10 - 0.06;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, 60, a0, a1);
    cairo_arc_negative(cr, cx, cy, 42, a1, a0);
    cairo_close_path(cr);
    // Segments 0 to 4 blend from grass green to gold in fifths, and 5 to 9 from gold to orange in
    // quarters, so segment 9 is full orange. Only segments with i < lit take their colour; the
    // rest are a dull brown. So lit 0 shows none and lit 10 shows all.
    const Rgb on = i < 5 ? mix(pal::grass, pal::gold, i / 5.0) : mix(pal::gold, Rgb{0.95, 0.50, 0.25}, (i - 5) / 4.0);
    fillInk(cr, i < lit ? on : Rgb{0.42, 0.34, 0.32}, 2.5);
  }
  cairo_arc(cr, cx, cy, 34, 0, 2 * kPi);
  fillInk(cr, pal::cream, 3);
  if (music) {  // two beamed notes
    cairo_arc(cr, cx - 12, cy + 12, 7, 0, 2 * kPi);
    cairo_arc(cr, cx + 12, cy + 6, 7, 0, 2 * kPi);
    setColour(cr, pal::ink);
    cairo_fill(cr);
    cairo_move_to(cr, cx - 6, cy + 12);
    cairo_line_to(cr, cx - 6, cy - 16);
    cairo_line_to(cr, cx + 18, cy - 22);
    cairo_line_to(cr, cx + 18, cy + 6);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - 6, cy - 12);
    cairo_line_to(cr, cx + 18, cy - 18);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
  } else {  // a loudspeaker with sound waves
    cairo_move_to(cr, cx - 20, cy - 7);
    cairo_line_to(cr, cx - 11, cy - 7);
    cairo_line_to(cr, cx + 1, cy - 17);
    cairo_line_to(cr, cx + 1, cy + 17);
    cairo_line_to(cr, cx - 11, cy + 7);
    cairo_line_to(cr, cx - 20, cy + 7);
    cairo_close_path(cr);
    fillInk(cr, pal::antBody, 2.5);
    // Two sound waves at radii 9 and 17. Wave k is solid when lit > k * 5, so the first shows from
    // lit 1 and the second from lit 6; otherwise a wave is drawn at 25 %.
    for (int k = 0; k < 2; ++k) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx + 2, cy, 9 + k * 8, -0.9, 0.9);
      setColour(cr, pal::ink, lit > k * 5 ? 1.0 : 0.25);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
  }
}

void filmStrip(Canvas& c) {
  cairo_t* cr = c.cr();
  cairo_rectangle(cr, 0, 0, 30, 300);
  setColour(cr, Rgb{0.14, 0.10, 0.09});
  cairo_fill(cr);
  // Four holes per 300 units, spaced so the texture repeats seamlessly.
  for (int i = 0; i < 4; ++i) {
    // Hole centres fall at 37.5 * (2i + 1): 37.5, 112.5, 187.5 and 262.5, each 75 apart. The gap
    // across the wrap, from 262.5 to 337.5, is also 75.
    roundedRect(cr, 8, 37.5 * (2 * i + 1) - 11, 14, 22, 4);
    setColour(cr, Rgb{0.98, 0.92, 0.78});
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 0, 3, 300);
  cairo_rectangle(cr, 27, 0, 3, 300);
  setColour(cr, Rgb{0.30, 0.22, 0.18});
  cairo_fill(cr);
}

void projectorMask(Canvas& c) {
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  // Symmetric in both directions: the game draws it with t = 0 at the top.
  cairo_rectangle(cr, 0, 0, w, h);
  setColour(cr, Rgb{0.30, 0.22, 0.17});
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, w / 2, h / 2);
  cairo_scale(cr, w / 2, h / 2);
  // In unit space centred on the picture, the radial gradient runs out to radius 1.3: near-white
  // to 0.62, browning from 0.85, and dark brown at the end. The corners, at about 1.41, pad with
  // that brown, which matches the background fill.
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1.3);
  cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.99, 0.95);
  cairo_pattern_add_color_stop_rgb(p, 0.62, 1.0, 0.97, 0.90);
  cairo_pattern_add_color_stop_rgb(p, 0.85, 0.78, 0.66, 0.54);
  cairo_pattern_add_color_stop_rgb(p, 1.0, 0.30, 0.22, 0.17);
  cairo_rectangle(cr, -1, -1, 2, 2);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

void loadingPicture(Canvas& c) {
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  // Blue at the top, warming to pale gold at 55 % of the height and to orange at the bottom.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.40, 0.62, 0.82);
  cairo_pattern_add_color_stop_rgb(sky, 0.55, 1.0, 0.86, 0.62);
  cairo_pattern_add_color_stop_rgb(sky, 1, 1.0, 0.72, 0.45);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  drawSun(cr, 400, 110, 38);
  drawCloud(cr, 120, 90, 1.1, 0.9);
  drawCloud(cr, 300, 180, 0.7, 0.8);
  drawHills(cr, w, 300, 20, 0.8, pal::hill);
  meadowGround(cr, w, h, 330, pal::grass, 53);
  // The path of flags leading away to the right.
  cairo_move_to(cr, 0, 420);
  cairo_curve_to(cr, 160, 400, 320, 380, 512, 350);
  cairo_line_to(cr, 512, 380);
  cairo_curve_to(cr, 320, 410, 160, 440, 0, 450);
  cairo_close_path(cr);
  fillInk(cr, pal::soil, 2.5);
  drawFlag(cr, 330, 380, 0.8, pal::rose);
  drawFlag(cr, 470, 358, 0.55, pal::rose);
  AntLook a;
  a.legPhase = 0.8;
  a.bag = true;
  a.mood = 0;
  drawAnt(cr, 170, 398, 1.35, a);
  // Daisies in the grass between the path and the text band, clear of both.
  flowersBetween(cr, 300, 500, 410, 436, 4, 61, 9);
  // A calm dark band under the picture for the game's loading text.
  cairo_rectangle(cr, 0, 448, w, h - 448);
  setColour(cr, Rgb{0.25, 0.15, 0.12}, 0.72);
  cairo_fill(cr);
  // The vignette goes on last, so it also darkens the corners of the text band.
  vignette(cr, w, h, 0.6);
}

void woodBoard(Canvas& c) {
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  // The board outline is filled and inked first; the planks then repaint its inside, each clipped
  // to the same rounded rectangle.
  roundedRect(cr, 6, 6, w - 12, h - 12, 22);
  fillInk(cr, Rgb{0.42, 0.26, 0.15}, 5);
  Scatter rnd(77);
  // Four planks of (h - 20) / 4 each, from y 10. At the Wood design height of 200 each plank is 45
  // units, so they start at 10, 55, 100 and 145. Colours alternate through mix with weight 0 or 1.
  // Each plank gets five wavy grain lines placed 6 units plus a scaled draw below its top, and an
  // ink seam along its top.
  for (int plank = 0; plank < 4; ++plank) {
    const double y = 10 + plank * (h - 20) / 4;
    cairo_save(cr);
    roundedRect(cr, 6, 6, w - 12, h - 12, 22);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, y, w, (h - 20) / 4);
    setColour(cr, mix(Rgb{0.46, 0.29, 0.16}, Rgb{0.38, 0.23, 0.13}, plank % 2));
    cairo_fill(cr);
    for (int g = 0; g < 5; ++g) {
      const double gy = y + 6 + rnd.next() * ((h - 20) / 4 - 12);
      cairo_move_to(cr, 0, gy);
      // Each grain line follows a sine of amplitude 2, sampled every 40 units, with its phase
      // shifted by g + plank.
      for (double x = 0; x <= w; x += 40) cairo_line_to(cr, x, gy + 2 * std::sin(x / 70 + g + plank));
      setColour(cr, Rgb{0.30, 0.18, 0.10}, 0.5);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, w, y);
    setColour(cr, pal::ink, 0.7);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  // The outline is stroked again over the planks. A lighter inner line runs 8 units inside it, and
  // a steel nail sits 30 units in from each corner.
  roundedRect(cr, 6, 6, w - 12, h - 12, 22);
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  roundedRect(cr, 14, 14, w - 28, h - 28, 16);
  setColour(cr, pal::woodLight, 0.7);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  const double nails[4][2] = {{30, 30}, {w - 30, 30}, {30, h - 30}, {w - 30, h - 30}};
  for (const auto& n : nails) {
    cairo_arc(cr, n[0], n[1], 6, 0, 2 * kPi);
    fillInk(cr, pal::steel, 2);
  }
}

// The phase advances 2π/9 per frame, so frames 0 to 8 make one full turn and frame 8 leads back
// into frame 0 without a jump. The three stars sit 120 degrees apart on an ellipse, 30 units
// sideways and 9 up and down, around (80, 36). Each star is turned by its own angle.
void gameOverFrame(Canvas& c, int frame) {
  cairo_t* cr = c.cr();
  const double phase = frame * 2 * kPi / 9;
  // Pirkel sits dazed; three little stars circle its head.
  AntLook a;
  a.mood = 5;
  a.headTilt = 0.15 * std::sin(phase);
  drawAnt(cr, 66, 82, 0.62, a);
  for (int i = 0; i < 3; ++i) {
    const double ang = phase + i * 2 * kPi / 3;
    const double x = 80 + 30 * std::cos(ang), y = 36 + 9 * std::sin(ang);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, ang);
    cairo_new_path(cr);
    // A five-pointed star: ten vertices 36 degrees apart, alternating between radius 9 and 4, with
    // the first pointing straight up.
    for (int k = 0; k < 10; ++k) {
      const double r = k % 2 == 0 ? 9 : 4;
      cairo_line_to(cr, r * std::cos(k * kPi / 5 - kPi / 2), r * std::sin(k * kPi / 5 - kPi / 2));
    }
    cairo_close_path(cr);
    fillInk(cr, pal::gold, 1.8);
    cairo_restore(cr);
  }
}

// ---------------------------------------------------------------- story

void intro0(Canvas& c) {  // film leader
  // Two rings of radius 55 and 110, cross hairs through the centre, and a shaded sector sweeping
  // 135 degrees clockwise from straight up to π/4.
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  cairo_rectangle(cr, 0, 0, w, h);
  setColour(cr, Rgb{0.90, 0.80, 0.62});
  cairo_fill(cr);
  for (int r = 1; r <= 2; ++r) {
    cairo_arc(cr, w / 2, h / 2, 55 * r, 0, 2 * kPi);
    setColour(cr, pal::ink, 0.8);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, 0, h / 2);
  cairo_line_to(cr, w, h / 2);
  cairo_move_to(cr, w / 2, 0);
  cairo_line_to(cr, w / 2, h);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_move_to(cr, w / 2, h / 2);
  cairo_arc(cr, w / 2, h / 2, 110, -kPi / 2, kPi * 0.25);
  cairo_close_path(cr);
  setColour(cr, pal::ink, 0.2);
  cairo_fill(cr);
  drawCentredText(cr, "3", w / 2, h / 2 + 30, 90, pal::cream, pal::ink, 6);
  vignette(cr, w, h, 0.7);
}

void intro1(Canvas& c) {  // title card
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  daySky(cr, w, h);
  drawSun(cr, 420, 60, 30);
  drawCloud(cr, 80, 60, 0.9, 0.9);
  drawHills(cr, w, 220, 14, 0.4, pal::hill);
  meadowGround(cr, w, h, 240, pal::grass, 71);
  flowers(cr, w, 250, 290, 8, 73, 10);
  // The title sits left of centre to leave room for the ant at (390, 212).
  drawCentredText(cr, "PIRKEL", w / 2 - 30, 150, 84, pal::gold, pal::ink, 8);
  AntLook a;
  a.armUp = true;
  drawAnt(cr, 390, 212, 0.9, a);
}

void intro2(Canvas& c) {  // the busy, happy colony in the meadow
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  daySky(cr, w, h);
  drawSun(cr, 70, 55, 28);
  drawCloud(cr, 260, 50, 1.0, 0.95);
  drawCloud(cr, 430, 80, 0.7, 0.9);
  drawHills(cr, w, 170, 16, 1.3, pal::hill);
  meadowGround(cr, w, h, 220, pal::grass, 83);
  drawAnthill(cr, 330, 226, 240, 120, pal::soil);
  flowers(cr, w, 232, 290, 10, 87, 10);
  // Six ants given as x, y and scale. Odd-numbered ones face left, and ant 2 carries a bundle.
  const double spots[6][3] = {{80, 250, 0.42}, {170, 270, 0.48}, {250, 240, 0.36}, {430, 262, 0.45},
                              {300, 282, 0.4}, {460, 228, 0.32}};
  for (int i = 0; i < 6; ++i) {
    AntLook a;
    a.legPhase = 0.3 + i;
    a.faceLeft = i % 2 == 1;
    a.bundle = i == 2;
    drawAnt(cr, spots[i][0], spots[i][1], spots[i][2], a);
  }
}

void intro3(Canvas& c) {  // plenty, peace and love
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  daySky(cr, w, h);
  drawSun(cr, 430, 50, 26);
  drawHills(cr, w, 160, 12, 2.0, pal::hill);
  meadowGround(cr, w, h, 210, pal::grass, 91);
  drawAnthill(cr, 250, 216, 260, 130, pal::soil);
  AntLook queen;
  queen.body = pal::queenBody;
  queen.crown = true;
  queen.wings = true;
  queen.mood = 4;
  drawAnt(cr, 250, 196, 0.75, queen);
  // Three hearts 50 apart, with the middle one 22 lower.
  for (int i = 0; i < 3; ++i) drawHeart(cr, 200 + i * 50, 40 + (i % 2) * 22, 12, pal::rose);
  AntLook a;
  a.legPhase = 1.0;
  drawAnt(cr, 90, 260, 0.5, a);
  drawBerry(cr, 118, 224, 0.6);
  a.faceLeft = true;
  a.legPhase = 2.0;
  drawAnt(cr, 420, 262, 0.5, a);
  drawBerry(cr, 392, 226, 0.6);
  flowers(cr, w, 230, 295, 9, 93, 11);
}

void intro4(Canvas& c) {  // the light is gone
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  verticalGradient(cr, 0, 0, w, h, Rgb{0.05, 0.05, 0.10}, Rgb{0.13, 0.12, 0.20});
  cairo_arc(cr, 400, 70, 28, 0, 2 * kPi);  // where the sun was
  setColour(cr, Rgb{0.5, 0.5, 0.6}, 0.5);
  cairo_set_line_width(cr, 3);
  // A dashed ring, 8 on and 8 off, marks the sun's place. The dash is cleared straight after so
  // later strokes are solid.
  cairo_set_dash(cr, (const double[]){8, 8}, 2, 0);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  drawHills(cr, w, 180, 14, 1.3, Rgb{0.10, 0.12, 0.16});
  meadowGround(cr, w, h, 220, Rgb{0.08, 0.10, 0.12}, 83);
  drawAnthill(cr, 300, 226, 230, 115, Rgb{0.14, 0.12, 0.14});
  // Only frightened eyes show in the dark.
  const double eyes[5][2] = {{90, 250}, {170, 210}, {420, 250}, {230, 270}, {360, 190}};
  for (const auto& e : eyes) {
    // Each pair of eyes is two white ellipses 14 apart, each with a pupil 2 units below its
    // centre.
    for (int k = 0; k < 2; ++k) {
      ellipse(cr, e[0] + k * 14, e[1], 5, 7);
      setColour(cr, pal::white);
      cairo_fill(cr);
      cairo_arc(cr, e[0] + k * 14, e[1] + 2, 2.4, 0, 2 * kPi);
      setColour(cr, pal::ink);
      cairo_fill(cr);
    }
  }
  drawCentredText(cr, "?", 460, 120, 40, Rgb{0.7, 0.7, 0.8}, Rgb{0.1, 0.1, 0.15}, 3);
}

void intro5(Canvas& c) {  // the queen must choose
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  verticalGradient(cr, 0, 0, w, h, Rgb{0.20, 0.12, 0.10}, Rgb{0.32, 0.20, 0.14});
  // Inside the nest: earthen chamber lit by one glow-worm lantern.
  cairo_save(cr);
  ellipse(cr, w / 2, h / 2 + 20, 260, 170);
  setColour(cr, Rgb{0.45, 0.30, 0.20});
  cairo_fill(cr);
  cairo_restore(cr);
  // The lantern at (360, 120) glows over the chamber and hangs on a line up to y 60.
  glow(cr, 360, 120, 170, Rgb{1.0, 0.75, 0.35}, 0.6);
  cairo_arc(cr, 360, 120, 9, 0, 2 * kPi);
  fillInk(cr, Rgb{1.0, 0.92, 0.55}, 2);
  cairo_move_to(cr, 360, 111);
  cairo_line_to(cr, 360, 60);
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  AntLook queen;
  queen.body = pal::queenBody;
  queen.crown = true;
  queen.wings = true;
  queen.mood = 1;
  queen.headTilt = 0.15;
  drawAnt(cr, 230, 200, 0.9, queen);
  AntLook a;
  a.mood = 1;
  a.faceLeft = true;
  drawAnt(cr, 420, 250, 0.45, a);
  a.faceLeft = false;
  drawAnt(cr, 70, 255, 0.45, a);
  vignette(cr, w, h, 0.8);
}

void intro6(Canvas& c) {  // hoping for a better land
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  verticalGradient(cr, 0, 0, w, h, Rgb{0.08, 0.08, 0.16}, Rgb{0.25, 0.18, 0.28});
  drawStars(cr, w, 150, 40, 97, 0.8);
  glow(cr, 430, 190, 160, Rgb{1.0, 0.7, 0.4}, 0.55);  // a far glimmer of light
  drawHills(cr, w, 200, 10, 0.2, Rgb{0.22, 0.16, 0.22});
  cairo_move_to(cr, 0, 300);  // the hill the ants stand on
  cairo_curve_to(cr, 60, 220, 200, 215, 300, 300);
  cairo_close_path(cr);
  fillInk(cr, Rgb{0.14, 0.13, 0.18}, 3);
  for (int i = 0; i < 3; ++i) {
    AntLook a;
    a.body = Rgb{0.45, 0.25, 0.22};
    a.mood = 0;
    a.headTilt = -0.2;
    // The middle ant raises an arm and stands 6 units higher.
    a.armUp = i == 1;
    drawAnt(cr, 80 + i * 60, 228 - (i == 1 ? 6 : 0), 0.42, a);
  }
}

void intro7(Canvas& c) {  // the long march, flags marking the way
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.20, 0.16, 0.30);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.60, 0.38, 0.36);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  drawHills(cr, w, 170, 14, 0.7, Rgb{0.32, 0.26, 0.32});
  meadowGround(cr, w, h, 200, Rgb{0.30, 0.36, 0.28}, 101);
  // The fallen nest behind them.
  cairo_move_to(cr, -10, 210);
  cairo_curve_to(cr, 20, 170, 70, 175, 110, 210);
  cairo_close_path(cr);
  fillInk(cr, Rgb{0.42, 0.30, 0.22}, 3);
  cairo_move_to(cr, 30, 185);
  cairo_line_to(cr, 45, 198);
  cairo_line_to(cr, 38, 206);
  cairo_move_to(cr, 70, 190);
  cairo_line_to(cr, 62, 202);
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // The path and the line of ants.
  cairo_move_to(cr, 100, 300);
  cairo_curve_to(cr, 200, 250, 350, 240, 520, 225);
  cairo_line_to(cr, 520, 245);
  cairo_curve_to(cr, 350, 260, 220, 280, 180, 300);
  cairo_close_path(cr);
  fillInk(cr, Rgb{0.55, 0.40, 0.28}, 2);
  for (int i = 0; i < 4; ++i) drawFlag(cr, 190 + i * 85, 262 - i * 9, 0.45 - i * 0.05, pal::rose);
  for (int i = 0; i < 6; ++i) {
    AntLook a;
    a.body = mix(pal::antBody, Rgb{0.4, 0.3, 0.35}, 0.35);
    a.legPhase = 0.5 + i * 1.4;
    a.bundle = i % 2 == 0;
    a.mood = 1;
    // t runs from 0 to 1 across the six ants. They step from (150, 272) at scale 0.36 to (470,
    // 236) at 0.24, shrinking as the line recedes.
    const double t = i / 5.0;
    drawAnt(cr, 150 + t * 320, 272 - t * 36, 0.36 - t * 0.12, a);
  }
}

void intro8(Canvas& c) {  // lost things, and a little ant waking alone
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.45, 0.55, 0.75);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.78, 0.62);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  drawHills(cr, w, 170, 12, 2.4, pal::hill);
  meadowGround(cr, w, h, 200, pal::grass, 107);
  cairo_move_to(cr, 0, 260);
  cairo_curve_to(cr, 150, 240, 330, 220, 520, 215);
  cairo_line_to(cr, 520, 232);
  cairo_curve_to(cr, 330, 240, 150, 280, 0, 290);
  cairo_close_path(cr);
  fillInk(cr, pal::soil, 2);
  drawFlag(cr, 450, 226, 0.4, pal::rose);
  // The scepter, cog and paper roll lie along the path.
  drawScepter(cr, 170, 252, 0.7, 1.3);
  drawCog(cr, 260, 238, 18, 0.2);
  drawPaperRoll(cr, 340, 232, 0.6, false);
  AntLook a;
  a.mood = 2;
  a.faceLeft = true;
  drawAnt(cr, 80, 228, 0.6, a);
  // Two sleep letters rising to the upper left of the ant, the larger one higher.
  drawCentredText(cr, "z", 52, 176, 18, pal::cream, pal::ink, 3);
  drawCentredText(cr, "Z", 38, 156, 26, pal::cream, pal::ink, 3);
}

void outro0(Canvas& c) {  // "Who are you?!"
  cairo_t* cr = c.cr();
  palaceGate(cr, c.width(), c.height(), false);
  AntLook guard;
  guard.body = pal::guardBody;
  guard.helmet = true;
  guard.spear = true;
  guard.faceLeft = true;
  guard.mood = 3;
  drawAnt(cr, 330, 238, 0.9, guard);
  AntLook hero;
  hero.bag = true;
  hero.headTilt = -0.15;
  drawAnt(cr, 120, 256, 0.6, hero);
  drawCentredText(cr, "?!", 270, 90, 34, pal::cream, pal::ink, 4);
}

void outro1(Canvas& c) {  // "Come in!"
  cairo_t* cr = c.cr();
  // The same gate scene as outro0, with the gate open, the guard moved to x 440 and the hero moved
  // up to x 230.
  palaceGate(cr, c.width(), c.height(), true);
  AntLook guard;
  guard.body = pal::guardBody;
  guard.helmet = true;
  guard.spear = true;
  guard.faceLeft = true;
  guard.mood = 0;
  drawAnt(cr, 440, 238, 0.85, guard);
  AntLook hero;
  hero.bag = true;
  hero.legPhase = 0.7;
  drawAnt(cr, 230, 256, 0.6, hero);
}

// Shared by outro2 to outro4: the hall, a carpet narrowing towards the throne, the throne at x 340
// and the queen drawn on it. queenScepter both raises her arm and draws the scepter at (302, 120).
void throneRoom(cairo_t* cr, double w, double h, int queenMood, bool queenScepter) {
  courtHall(cr, w, h);
  carpet(cr, 330, 240, 300, 110, 200);
  throne(cr, 340, 250);
  AntLook queen;
  queen.body = pal::queenBody;
  queen.crown = true;
  queen.wings = true;
  queen.mood = queenMood;
  queen.faceLeft = true;
  queen.armUp = queenScepter;
  drawAnt(cr, 340, 170, 0.95, queen);
  if (queenScepter) drawScepter(cr, 302, 120, 0.9, -0.5);
}

void outro2(Canvas& c) {  // before the queen
  cairo_t* cr = c.cr();
  throneRoom(cr, c.width(), c.height(), 3, false);
  AntLook hero;
  hero.bag = true;
  drawAnt(cr, 150, 250, 0.6, hero);
}

void outro3(Canvas& c) {  // "Like this one!" - the scepter found
  cairo_t* cr = c.cr();
  throneRoom(cr, c.width(), c.height(), 3, false);
  AntLook hero;
  hero.bag = true;
  hero.armUp = true;
  hero.mood = 4;
  drawAnt(cr, 170, 250, 0.6, hero);
  // The scepter is drawn beside the raised arm, with sparkles around it.
  drawScepter(cr, 196, 200, 0.8, 0.3);
  drawSparkle(cr, 170, 170, 10, pal::gold);
  drawSparkle(cr, 230, 180, 7, pal::gold);
  drawSparkle(cr, 205, 150, 6, pal::white);
  drawSparkle(cr, 316, 104, 7, pal::white);
}

void outro4(Canvas& c) {  // the queen smiles from ear to ear
  cairo_t* cr = c.cr();
  throneRoom(cr, c.width(), c.height(), 4, true);
  for (int i = 0; i < 4; ++i) drawHeart(cr, 200 + i * 45, 60 + (i % 2) * 20, 10, pal::rose);
  AntLook hero;
  hero.bag = true;
  hero.mood = 0;
  drawAnt(cr, 160, 250, 0.6, hero);
}

void outro5(Canvas& c) {  // knighted
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  courtHall(cr, w, h);
  carpet(cr, 250, 230, 300, 150, 260);
  // Seven translucent rays from one point above the top edge at x 250. Each is a thin triangle 20
  // wide at y 300, and their bases are 58 apart.
  for (int i = 0; i < 7; ++i) {  // rays of light
    cairo_move_to(cr, 250, -40);
    cairo_line_to(cr, 80 + i * 58, 300);
    cairo_line_to(cr, 100 + i * 58, 300);
    cairo_close_path(cr);
    setColour(cr, Rgb{1.0, 0.95, 0.75}, 0.18);
    cairo_fill(cr);
  }
  AntLook queen;
  queen.body = pal::queenBody;
  queen.crown = true;
  queen.wings = true;
  queen.mood = 4;
  queen.faceLeft = true;
  queen.armUp = true;
  drawAnt(cr, 330, 220, 0.95, queen);
  drawScepter(cr, 262, 176, 0.85, -1.1);
  AntLook hero;
  hero.mood = 4;
  hero.headTilt = 0.35;  // bowing
  drawAnt(cr, 170, 262, 0.6, hero);
  Scatter rnd(113);
  const Rgb confetti[3] = {pal::gold, pal::rose, pal::white};
  // Twenty-six confetti pieces in the top 150 units, each placed and turned with three draws, with
  // colours cycling gold, rose and white.
  for (int i = 0; i < 26; ++i) {
    cairo_save(cr);
    cairo_translate(cr, rnd.next() * w, rnd.next() * 150);
    cairo_rotate(cr, rnd.next() * kPi);
    cairo_rectangle(cr, -3, -1.5, 6, 3);
    setColour(cr, confetti[i % 3]);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void outro6(Canvas& c) {  // captain of the royal guard
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  courtHall(cr, w, h);
  banner(cr, 120, 30, 36, 80, pal::velvet);
  banner(cr, 344, 30, 36, 80, pal::velvet);
  // Three guards in a receding row: each is 70 further right, 8 higher and 0.04 smaller than the
  // one before.
  for (int i = 0; i < 3; ++i) {
    AntLook g;
    g.body = pal::guardBody;
    g.helmet = true;
    g.spear = true;
    drawAnt(cr, 300 + i * 70, 230 - i * 8, 0.5 - i * 0.04, g);
  }
  AntLook hero;
  hero.helmet = true;
  hero.spear = true;
  hero.mood = 4;
  drawAnt(cr, 170, 240, 0.85, hero);
  drawSparkle(cr, 200, 120, 8, pal::gold);
}

void outro7(Canvas& c) {  // the end
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.36, 0.25, 0.45);
  cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.95, 0.55, 0.40);
  cairo_pattern_add_color_stop_rgb(sky, 1, 1.0, 0.80, 0.50);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  glow(cr, 250, 210, 200, Rgb{1.0, 0.85, 0.5}, 0.6);
  drawHills(cr, w, 215, 12, 1.7, Rgb{0.45, 0.42, 0.30});
  meadowGround(cr, w, h, 240, Rgb{0.40, 0.50, 0.28}, 127);
  drawAnthill(cr, 400, 246, 150, 80, pal::soil);
  drawFlag(cr, 400, 168, 0.5, pal::gold);
  drawHeart(cr, 250, 52, 18, pal::rose);
  drawCentredText(cr, "V\xC3\x89GE", 250, 150, 74, pal::cream, pal::ink, 7);
}

// ---------------------------------------------------------------- HUD items

void hudHead(Canvas& c, bool half) {
  cairo_t* cr = c.cr();
  if (!half) {
    drawAntHead(cr, 32, 41, 0.95, 0);
    return;
  }
  // Half health: the left half in colour, the right half a pale ghost.
  cairo_save(cr);
  // Clipping to x 0 to 33 keeps the left half of a head centred at x 32, plus one column. The
  // right half is marked by a dashed arc of radius 21 that runs from straight up to straight down
  // through the right side.
  cairo_rectangle(cr, 0, 0, 33, 64);
  cairo_clip(cr);
  drawAntHead(cr, 32, 41, 0.95, 1);
  cairo_restore(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 32, 41, 21, -kPi / 2, kPi / 2);
  setColour(cr, pal::ink, 0.9);
  cairo_set_line_width(cr, 3);
  cairo_set_dash(cr, (const double[]){5, 4}, 2, 0);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

// Fills Picture's fields in declaration order, moving the draw callback in.
Picture pic(const std::string& name, int tw, int th, double dw, double dh, bool keyed,
            std::function<void(Canvas&)> draw) {
  return Picture{name, tw, th, dw, dh, keyed, std::move(draw)};
}

// Returns digit pos of n, counted from the left of three: pos 0 is hundreds, 1 is tens, anything
// else is units. For 7 the digits are '0', '0' and '7'; numbers above 999 keep only their last
// three digits.
char digits3(int n, int pos) { return static_cast<char>('0' + (n / (pos == 0 ? 100 : pos == 1 ? 10 : 1)) % 10); }

// Zero-padded three-digit text: threeDigits(10) is "010".
std::string threeDigits(int n) { return std::string{digits3(n, 0), digits3(n, 1), digits3(n, 2)}; }

}  // namespace

std::vector<Picture> allPictures() {
  std::vector<Picture> v;
  v.push_back(pic("MenuBk00.tga", 1024, 512, 800, 600, false, menuBackground));
  const char* levelNames[3] = {"level1.tga", "level2.tga", "level3.tga"};
  // The level cards pass a fixed 256 by 128 to levelCard, which matches the design size they are
  // listed with.
  for (int i = 0; i < 3; ++i)
    v.push_back(pic(levelNames[i], 256, 128, 256, 128, true, [i](Canvas& c) { levelCard(c.cr(), 256, 128, i); }));
  // The grey cards have no draw callback. renderPicture recognises them by name and builds them
  // with greyCard, so the names here and there must stay identical.
  v.push_back(pic("level2gray.tga", 256, 128, 256, 128, true, nullptr));
  v.push_back(pic("level3gray.tga", 256, 128, 256, 128, true, nullptr));
  v.push_back(pic("Credits.tga", 1024, 512, 800, 600, false, creditsBackground));
  v.push_back(pic("Perforacio.tga", 32, 256, 30, 300, false, filmStrip));
  v.push_back(pic("vetitoalpha.tga", 512, 256, 560, 300, false, projectorMask));
  const std::function<void(Canvas&)> intros[9] = {intro0, intro1, intro2, intro3, intro4,
                                                  intro5, intro6, intro7, intro8};
  // Nine intros, Intro0.tga to Intro8.tga, and eight outros, Outro00.tga to Outro07.tga. All are
  // 512 by 256 textures drawn in a 500 by 300 design.
  for (int i = 0; i < 9; ++i) v.push_back(pic("Intro" + std::to_string(i) + ".tga", 512, 256, 500, 300, false, intros[i]));
  const std::function<void(Canvas&)> outros[8] = {outro0, outro1, outro2, outro3, outro4, outro5, outro6, outro7};
  for (int i = 0; i < 8; ++i) v.push_back(pic("Outro0" + std::to_string(i) + ".tga", 512, 256, 500, 300, false, outros[i]));
  v.push_back(pic("loading.tga", 512, 512, 512, 512, false, loadingPicture));
  v.push_back(pic("PkHead.tga", 64, 64, 64, 64, true, [](Canvas& c) { hudHead(c, false); }));
  v.push_back(pic("pkHead2.tga", 64, 64, 64, 64, true, [](Canvas& c) { hudHead(c, true); }));
  v.push_back(pic("Hambi.tga", 64, 64, 64, 64, true, [](Canvas& c) { drawBerry(c.cr(), 32, 32, 1.05); }));
  v.push_back(pic("Wood.tga", 512, 128, 800, 200, true, woodBoard));
  // Effects volume k shows k lit segments; the music pictures count the other
  // way round (the game shows "MzxVol000.tga" for full music volume).
  for (int k = 0; k <= 10; ++k)
    v.push_back(pic("Menu-SNDVol" + threeDigits(k) + ".tga", 128, 128, 128, 128, true,
                    [k](Canvas& c) { volumeGauge(c, k, false); }));
  // Music volume k gets 10 - k lit segments: MzxVol000 shows all ten and MzxVol010 none.
  for (int k = 0; k <= 10; ++k)
    v.push_back(pic("MzxVol" + threeDigits(k) + ".tga", 128, 128, 128, 128, true,
                    [k](Canvas& c) { volumeGauge(c, 10 - k, true); }));
  // Nine game-over frames, named by appending f from 0 to 8, matching the nine-step cycle of
  // gameOverFrame.
  for (int f = 0; f < 9; ++f)
    v.push_back(pic("pk82" + std::to_string(f) + ".tga", 128, 128, 128, 128, true,
                    [f](Canvas& c) { gameOverFrame(c, f); }));
  v.push_back(pic("Jogar.tga", 64, 64, 64, 64, true, [](Canvas& c) { drawScepter(c.cr(), 33, 36, 0.7, 0.55); }));
  v.push_back(pic("Machine.tga", 64, 64, 64, 64, true, [](Canvas& c) { drawCog(c.cr(), 32, 32, 27, 0.1); }));
  v.push_back(pic("WC.tga", 64, 64, 64, 64, true, [](Canvas& c) { drawPaperRoll(c.cr(), 30, 30, 0.95, true); }));
  return v;
}

// The grey cards are checked first because their draw callback is empty. Every other picture is
// painted on a fresh canvas and converted according to its keyed flag.
Image renderPicture(const Picture& picture) {
  if (picture.name == "level2gray.tga") return greyCard(picture, 1);
  if (picture.name == "level3gray.tga") return greyCard(picture, 2);
  Canvas c(picture.texWidth, picture.texHeight, picture.designWidth, picture.designHeight);
  picture.draw(c);
  return picture.keyed ? c.toKeyed() : c.toOpaque();
}

}  // namespace artgen
