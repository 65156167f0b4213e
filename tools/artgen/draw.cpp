/*
 * These are the drawing helpers for the generated pictures. They are all built on a few
 * primitives: colour mixing, ellipses, rounded rectangles, gradients, a radial glow, and fillInk,
 * which fills the current path and then outlines it in the ink colour. Characters and props save
 * the context, move and scale into a local frame around a given point, build their parts in
 * back-to-front order, and restore. Scenery pieces draw directly in the caller's coordinates. Text
 * uses one FreeType face loaded by setTextFont; until that succeeds, drawCentredText draws
 * nothing.
 */
#include "tools/artgen/draw.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace artgen {

namespace {
constexpr double kPi = 3.141592653589793;
}

// Linear interpolation per channel: t = 0 gives a, t = 1 gives b, and t = 0.35 toward ink darkens
// a colour by 35%. t is not clamped.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Calls with only two arguments rely on the default alpha declared with this function.
void setColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The unit circle is scaled to rx by ry and rotated by angle. save/restore drops the transform
// again, while the path keeps the transformed shape because cairo converts points as they are
// added. new_sub_path prevents a connecting line from any earlier current point.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
}

// Four quarter arcs run clockwise from the top-right corner. A radius larger than half the width
// or height makes the arcs cross.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
  cairo_close_path(cr);
}

void fillInk(cairo_t* cr, Rgb fill, double line, double alpha) {
  setColour(cr, fill, alpha);
  // fill_preserve keeps the path for the stroke. The outline is centred on the edge, so half its
  // width covers the fill. Both fill and outline use the same alpha.
  cairo_fill_preserve(cr);
  setColour(cr, pal::ink, alpha);
  cairo_set_line_width(cr, line);
  cairo_stroke(cr);
}

void verticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
  // The gradient runs along the rectangle's vertical extent, y to y + h, whatever its x position.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The pattern can be released right after the fill because the context drew with it already.
  cairo_pattern_destroy(p);
}

void glow(cairo_t* cr, double cx, double cy, double radius, Rgb c, double alpha) {
  // Colour fades from the given alpha at the centre to fully transparent at radius.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

namespace {

// A leg as a thick ink line with a coloured core, ending in a small foot.
void leg(cairo_t* cr, double hx, double hy, double kx, double ky, double fx, double fy, Rgb c) {
  // Each leg is drawn as a wide ink stroke with a narrower coloured stroke on top, leaving an ink
  // border of (7.5 - 3.8) / 2, about 1.85 units, on each side.
  for (int pass = 0; pass < 2; ++pass) {
    cairo_move_to(cr, hx, hy);
    cairo_line_to(cr, kx, ky);
    cairo_line_to(cr, fx, fy);
    if (pass == 0) setColour(cr, pal::ink);
    else setColour(cr, c);
    cairo_set_line_width(cr, pass == 0 ? 7.5 : 3.8);
    cairo_stroke(cr);
  }
  // The foot sits 2 units ahead of the foot point.
  ellipse(cr, fx + 2, fy, 4.5, 2.6);
  fillInk(cr, c, 2);
}

// The face on a head centred at the origin (radius about 21), looking right.
void face(cairo_t* cr, int mood, bool threeQuarter) {
  // In front view the eyes sit at x = -8 and 8 with equal size. In three-quarter view they sit at
  // 8 and -5, and the far eye is smaller.
  const double ex1 = threeQuarter ? 8 : -8, ex2 = threeQuarter ? -5 : 8;
  const double r1 = threeQuarter ? 1.0 : 0.9, r2 = threeQuarter ? 0.85 : 0.9;
  // The second listed eye is drawn last, so in three-quarter view the near eye at x = 8 overlaps
  // the far one.
  const double eyes[2][3] = {{ex2, -4, r2}, {ex1, -4, r1}};
  for (const auto& e : eyes) {
    const double x = e[0], y = e[1], s = e[2];
    if (mood == 2 || mood == 4) {  // closed: asleep, or smiling proudly
      cairo_new_sub_path(cr);
      // With y pointing down, the asleep eye is the lower arc of a circle, a U shape. The proud
      // eye is the upper arc shifted down 3 units, an arch.
      if (mood == 2) cairo_arc(cr, x, y, 5.5 * s, 0.15 * kPi, 0.85 * kPi);
      else cairo_arc(cr, x, y + 3, 5.5 * s, 1.15 * kPi, 1.85 * kPi);
      setColour(cr, pal::ink);
      cairo_set_line_width(cr, 2.6);
      cairo_stroke(cr);
      continue;
    }
    ellipse(cr, x, y, 7.5 * s, 9.5 * s);
    fillInk(cr, pal::white, 2.2);
    if (mood == 5) {  // dizzy: spiral eyes
      cairo_new_sub_path(cr);
      // The spiral has 41 points 0.45 radians apart, about 2.9 turns. Its radius grows to 6*s at i
      // = 40.
      for (int i = 0; i <= 40; ++i) {
        const double a = i * 0.45, rr = 0.15 * i * s;
        cairo_line_to(cr, x + rr * std::cos(a), y + rr * std::sin(a));
      }
      setColour(cr, pal::ink);
      cairo_set_line_width(cr, 1.6);
      cairo_stroke(cr);
      continue;
    }
    // Mood 3 gets small pupils of 3.2*s instead of 5*s, and the worried mood lowers the pupils by
    // 2.5 units.
    const double pr = (mood == 3 ? 3.2 : 5.0) * s;
    const double px = x + (threeQuarter ? 2 : 0), py = y + (mood == 1 ? 2.5 : 1);
    cairo_arc(cr, px, py, pr, 0, 2 * kPi);
    setColour(cr, pal::ink);
    cairo_fill(cr);
    // A small white highlight sits up and to the right of each pupil.
    cairo_arc(cr, px + 1.8 * s, py - 2.2 * s, 1.8 * s, 0, 2 * kPi);
    setColour(cr, pal::white);
    cairo_fill(cr);
    if (mood == 1) {  // worried brows
      cairo_move_to(cr, x - 6 * s, y - 12 * s);
      cairo_line_to(cr, x + 5 * s, y - 15 * s);
      setColour(cr, pal::ink);
      cairo_set_line_width(cr, 2.2);
      cairo_stroke(cr);
    }
  }
  // In three-quarter view the cheek and mouth shift 5 units toward the facing side.
  const double mx = threeQuarter ? 5 : 0;
  ellipse(cr, mx + 11, 7, 4, 3);  // cheek
  setColour(cr, pal::rose, 0.55);
  cairo_fill(cr);
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 2.4);
  cairo_new_sub_path(cr);
  switch (mood) {
    case 1:
    case 5:
      // Moods 1 and 5 use the upper arc of a circle, which reads as a frown.
      cairo_arc(cr, mx, 13, 5.5, 1.2 * kPi, 1.8 * kPi);
      cairo_stroke(cr);
      break;
    case 3:
      // Mood 3's mouth is a small filled oval.
      ellipse(cr, mx, 10, 3.2, 4);
      setColour(cr, pal::ink);
      cairo_fill(cr);
      break;
    case 2:
      cairo_arc(cr, mx, 8, 3, 0.2 * kPi, 0.8 * kPi);
      cairo_stroke(cr);
      break;
    default:
      // Mood 0, mood 4 and any other value get the wide smile: a lower arc of radius 7.
      cairo_arc(cr, mx, 5, 7, 0.18 * kPi, 0.82 * kPi);
      cairo_stroke(cr);
  }
}

// Both control points are the same, giving a simple curve from the base to the knob, which has
// radius 4.
void antenna(cairo_t* cr, double x0, double y0, double cx, double cy, double x1, double y1, Rgb c) {
  cairo_move_to(cr, x0, y0);
  cairo_curve_to(cr, cx, cy, cx, cy, x1, y1);
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_arc(cr, x1, y1, 4, 0, 2 * kPi);
  fillInk(cr, c, 2);
}

// The crown is a band with three tips, the middle one tallest at 18*s, plus a jewel. The s
// parameter scales it around (x, y).
void crown(cairo_t* cr, double x, double y, double s) {
  cairo_move_to(cr, x - 13 * s, y);
  cairo_line_to(cr, x - 15 * s, y - 14 * s);
  cairo_line_to(cr, x - 7 * s, y - 7 * s);
  cairo_line_to(cr, x, y - 18 * s);
  cairo_line_to(cr, x + 7 * s, y - 7 * s);
  cairo_line_to(cr, x + 15 * s, y - 14 * s);
  cairo_line_to(cr, x + 13 * s, y);
  cairo_close_path(cr);
  fillInk(cr, pal::gold, 2.2);
  cairo_arc(cr, x, y - 5 * s, 2.6 * s, 0, 2 * kPi);
  fillInk(cr, pal::rose, 1.2);
}

}  // namespace

// Front-facing head alone, with antennae drawn first so the head covers their bases.
void drawAntHead(cairo_t* cr, double x, double y, double scale, int mood) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  antenna(cr, -8, -17, -14, -30, -20, -38, pal::antBody);
  antenna(cr, 8, -17, 14, -30, 20, -38, pal::antBody);
  cairo_arc(cr, 0, 0, 21, 0, 2 * kPi);
  fillInk(cr, pal::antBody, 3);
  ellipse(cr, -8, -10, 7, 4, -0.5);
  setColour(cr, pal::white, 0.3);
  cairo_fill(cr);
  face(cr, mood, false);
  cairo_restore(cr);
}

void drawAnt(cairo_t* cr, double x, double y, double scale, const AntLook& look) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // A negative x scale mirrors the whole ant for faceLeft, so every part below is written for a
  // right-facing ant.
  cairo_scale(cr, look.faceLeft ? -scale : scale, scale);
  // Legs use the body colour darkened 35% toward ink.
  const Rgb body = look.body, dark = mix(look.body, pal::ink, 0.35);

  if (look.wings) {
    for (int i = 0; i < 2; ++i) {
      // The wings are drawn before anything else so the body covers their roots.
      ellipse(cr, -22 - i * 8, -34 + i * 6, 34, 14, -0.55 + i * 0.25);
      setColour(cr, pal::white, 0.55);
      cairo_fill_preserve(cr);
      setColour(cr, pal::ink, 0.5);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
  }
  if (look.spear) {
    // The shaft is stroked twice on the same line: ink at width 6, then wood at width 3, leaving a
    // thin ink border around it.
    cairo_move_to(cr, 30, 30);
    cairo_line_to(cr, 36, -96);
    setColour(cr, pal::ink);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_move_to(cr, 30, 30);
    cairo_line_to(cr, 36, -96);
    setColour(cr, pal::woodLight);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_move_to(cr, 36, -118);
    cairo_line_to(cr, 43, -96);
    cairo_line_to(cr, 29, -96);
    cairo_close_path(cr);
    fillInk(cr, pal::steel, 2);
  }
  // Far legs, a little darker, then the body, then the near legs.
  const double hips[3] = {8, 0, -8};
  const double knees[3] = {22, 3, -22};
  const double feet[3] = {26, 1, -28};
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 3; ++i) {
      // Each leg is 2.1 radians out of step with the next, and the far set is offset by a further
      // half cycle. A legPhase of exactly 0 draws still legs with no swing or lift.
      const double ph = look.legPhase + i * 2.1 + (pass == 0 ? kPi : 0);
      const double swing = look.legPhase != 0 ? 7 * std::sin(ph) : 0;
      // A foot lifts, by up to 5 units, only while cos(ph) is negative, that is, during half of
      // each step.
      const double lift = look.legPhase != 0 ? std::max(0.0, -std::cos(ph)) * 5 : 0;
      // The far legs are drawn 5 units further forward and are also darkened 30% more.
      const double off = pass == 0 ? 5 : 0;
      // armUp raises only the near front leg; the far front leg stays normal.
      if (pass == 1 && i == 0 && look.armUp) {
        leg(cr, 8, 3, 22, -8, 32, -24, dark);
        continue;
      }
      if (i == 0 && look.armForward) {
        leg(cr, 8 + off, 3, 24 + off, 4 - off, 40 + off, 2 - off, pass == 0 ? mix(dark, pal::ink, 0.3) : dark);
        continue;
      }
      // Spread pushes the front foot forward and the back foot backward; the middle leg is
      // unaffected.
      const double spread = look.legSpread * (i == 0 ? 1 : i == 2 ? -1 : 0);
      const double tuck = look.legTuck;
      // At tuck = 1 the knee rises 4 units and the foot rises 13 units. The foot's x also shrinks
      // by 35%, so the front foot moves from 26 to 16.9.
      leg(cr, hips[i] + off, 5, knees[i] + off + swing * 0.5 + spread * 0.5, 17 - lift - 4 * tuck,
          (feet[i] + off + swing) * (1 - 0.35 * tuck) + spread, 32 - lift - 13 * tuck,
          pass == 0 ? mix(dark, pal::ink, 0.3) : dark);
    }
    // The body is drawn only after the first pass, so it lies between the far and near legs.
    if (pass == 1) break;
    // Body between the two leg passes.
    ellipse(cr, -42, -6, 29, 21, -0.28);  // abdomen
    fillInk(cr, body, 3);
    // Two curved stripes sit across the abdomen, the second 12 units further back.
    for (int s = 0; s < 2; ++s) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, -30 - s * 12, -10 + s * 3, 20, 0.35 * kPi, 0.65 * kPi);
      setColour(cr, dark, 0.6);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
    ellipse(cr, -48, -17, 10, 5, -0.4);
    setColour(cr, pal::white, 0.3);
    cairo_fill(cr);
    cairo_arc(cr, -16, 0, 6.5, 0, 2 * kPi);  // waist
    fillInk(cr, body, 2.5);
    ellipse(cr, 0, 0, 15, 10.5, -0.1);  // thorax
    fillInk(cr, body, 3);
  }
  if (look.bag) {
    cairo_move_to(cr, 8, -8);
    cairo_line_to(cr, -6, 10);
    setColour(cr, pal::ink);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    roundedRect(cr, -14, 4, 16, 13, 4);
    fillInk(cr, pal::woodLight, 2.2);
  }
  if (look.bundle) {
    cairo_move_to(cr, 6, -6);
    cairo_line_to(cr, -44, -44);
    setColour(cr, pal::wood);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_arc(cr, -44, -46, 15, 0, 2 * kPi);
    fillInk(cr, pal::cream, 2.5);
    cairo_move_to(cr, -50, -56);
    cairo_line_to(cr, -40, -38);
    setColour(cr, pal::rose, 0.8);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  // Head, turned about the neck.
  cairo_save(cr);
  // Moving to the neck, rotating, then offsetting to the head centre makes headTilt pivot at the
  // neck and not at the head's middle.
  cairo_translate(cr, 14, -6);
  cairo_rotate(cr, look.headTilt);
  cairo_translate(cr, 12, -12);
  antenna(cr, -6, -18, -14, -36, -8, -46, body);
  antenna(cr, 4, -19, 10, -38, 22, -44, body);
  cairo_arc(cr, 0, 0, 21, 0, 2 * kPi);
  fillInk(cr, body, 3);
  ellipse(cr, -8, -10, 7, 4, -0.5);
  setColour(cr, pal::white, 0.3);
  cairo_fill(cr);
  face(cr, look.mood, true);
  if (look.tear) {
    cairo_move_to(cr, 10, 4);
    cairo_curve_to(cr, 6, 12, 8, 16, 11, 16);
    cairo_curve_to(cr, 14, 16, 15, 12, 10, 4);
    fillInk(cr, Rgb{0.55, 0.80, 0.95}, 1.4);
  }
  if (look.crown) crown(cr, 0, -17, 1.0);
  // The helmet is the upper half of a circle just wider than the head, with a brim line and a
  // plume curving back.
  if (look.helmet) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, -4, 22, kPi, 2 * kPi);
    cairo_close_path(cr);
    fillInk(cr, pal::steel, 2.5);
    cairo_move_to(cr, -22, -4);
    cairo_line_to(cr, 22, -4);
    setColour(cr, pal::ink);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, -26);
    cairo_curve_to(cr, -6, -44, -24, -44, -30, -34);
    cairo_curve_to(cr, -20, -36, -10, -30, 0, -26);
    fillInk(cr, pal::rose, 2);
  }
  // The first restore ends the head frame and the second the ant's frame.
  cairo_restore(cr);
  cairo_restore(cr);
}

void drawBeetle(cairo_t* cr, double x, double y, double scale, bool faceLeft) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, faceLeft ? -scale : scale, scale);
  // The legs are drawn first so the shell covers their tops.
  for (int i = 0; i < 3; ++i) {
    const double hx = -18 + i * 18;
    leg(cr, hx, 0, hx - 6, 14, hx - 2, 26, pal::ink);
  }
  cairo_new_sub_path(cr);
  // The shell is the top half of a circle of radius 44, closed by a slightly bulging curve below.
  cairo_arc(cr, 0, 0, 44, kPi, 2 * kPi);  // shell
  cairo_curve_to(cr, 44, 10, -44, 10, -44, 0);
  cairo_close_path(cr);
  fillInk(cr, pal::beetle, 3.2);
  cairo_move_to(cr, 0, -44);
  cairo_line_to(cr, 0, 6);
  setColour(cr, pal::ink, 0.8);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  const double spots[4][3] = {{-22, -20, 6}, {20, -24, 5}, {-12, -34, 4}, {26, -8, 4}};
  for (const auto& s : spots) {
    cairo_arc(cr, s[0], s[1], s[2], 0, 2 * kPi);
    setColour(cr, pal::gold, 0.9);
    cairo_fill(cr);
  }
  ellipse(cr, -18, -30, 12, 5, -0.5);
  setColour(cr, pal::white, 0.35);
  cairo_fill(cr);
  cairo_arc(cr, 50, -8, 15, 0, 2 * kPi);  // head
  fillInk(cr, Rgb{0.22, 0.28, 0.33}, 3);
  cairo_move_to(cr, 56, -20);  // horn
  cairo_curve_to(cr, 60, -36, 70, -44, 74, -46);
  cairo_curve_to(cr, 70, -34, 66, -24, 62, -16);
  fillInk(cr, Rgb{0.30, 0.36, 0.42}, 2);
  ellipse(cr, 56, -10, 5, 6);
  fillInk(cr, pal::white, 1.8);
  cairo_arc(cr, 57.5, -9, 2.8, 0, 2 * kPi);
  setColour(cr, pal::ink);
  cairo_fill(cr);
  cairo_move_to(cr, 52, 0);  // a proud moustache
  cairo_curve_to(cr, 58, -4, 62, 2, 70, -2);
  cairo_move_to(cr, 52, 0);
  cairo_curve_to(cr, 56, 6, 62, 6, 66, 4);
  setColour(cr, pal::cream);
  cairo_set_line_width(cr, 2.4);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The pole is 70 units tall, drawn upward from the ground point as ink then a narrower wood
// stroke. The cloth hangs from near its top.
void drawFlag(cairo_t* cr, double x, double groundY, double scale, Rgb cloth) {
  cairo_save(cr);
  cairo_translate(cr, x, groundY);
  cairo_scale(cr, scale, scale);
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, 0, -70);
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, 0, -70);
  setColour(cr, pal::woodLight);
  cairo_set_line_width(cr, 2.4);
  cairo_stroke(cr);
  cairo_move_to(cr, 1, -68);
  cairo_curve_to(cr, 14, -74, 22, -58, 36, -60);
  cairo_curve_to(cr, 26, -52, 20, -46, 1, -44);
  cairo_close_path(cr);
  fillInk(cr, cloth, 2.2);
  cairo_restore(cr);
}

void drawScepter(cairo_t* cr, double x, double y, double scale, double angle) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // The rotation comes before the scale, so the angle turns the scepter about (x, y) independent
  // of its size.
  cairo_rotate(cr, angle);
  cairo_scale(cr, scale, scale);
  roundedRect(cr, -4, -10, 8, 56, 3);
  fillInk(cr, pal::gold, 2.5);
  for (int i = 0; i < 3; ++i) {
    roundedRect(cr, -6, 4 + i * 14, 12, 4, 2);
    fillInk(cr, pal::goldDark, 1.5);
  }
  cairo_arc(cr, 0, -20, 12, 0, 2 * kPi);
  fillInk(cr, pal::gold, 2.5);
  cairo_move_to(cr, 0, -29);
  cairo_line_to(cr, 7, -20);
  cairo_line_to(cr, 0, -11);
  cairo_line_to(cr, -7, -20);
  cairo_close_path(cr);
  fillInk(cr, Rgb{0.85, 0.25, 0.45}, 1.5);
  cairo_move_to(cr, -6, -34);
  cairo_line_to(cr, 0, -46);
  cairo_line_to(cr, 6, -34);
  cairo_close_path(cr);
  fillInk(cr, pal::gold, 2);
  cairo_restore(cr);
}

void drawCog(cairo_t* cr, double x, double y, double radius, double turn) {
  // Each tooth has four points, two on the outer radius and two on the inner radius at 0.78, so
  // the 40 points step 9 degrees apart.
  const int teeth = 10;
  cairo_new_sub_path(cr);
  for (int i = 0; i < teeth * 4; ++i) {
    const double a = turn + (i / 4.0) * 2 * kPi / teeth;
    const bool out = (i % 4) == 1 || (i % 4) == 2;
    const double r = out ? radius : radius * 0.78;
    cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
  }
  cairo_close_path(cr);
  // The centre hole is added as a reversed circle, and the even-odd rule keeps it unfilled.
  cairo_arc_negative(cr, x, y, radius * 0.3, 2 * kPi, 0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  fillInk(cr, Rgb{0.72, 0.70, 0.66}, radius * 0.09);
  // The fill rule is set back to winding, because the setting stays on the context for every later
  // fill.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // Line widths scale with the radius, so cogs of any size look alike.
  cairo_arc(cr, x, y, radius * 0.55, 0, 2 * kPi);
  setColour(cr, pal::ink, 0.5);
  cairo_set_line_width(cr, radius * 0.05);
  cairo_stroke(cr);
  ellipse(cr, x - radius * 0.35, y - radius * 0.45, radius * 0.22, radius * 0.1, -0.6);
  setColour(cr, pal::white, 0.5);
  cairo_fill(cr);
}

// Each control point lies 0.15*size from the centre, pulling the edges inward into a four-pointed
// star.
void drawSparkle(cairo_t* cr, double x, double y, double size, Rgb c) {
  cairo_move_to(cr, x, y - size);
  cairo_curve_to(cr, x + size * 0.15, y - size * 0.15, x + size * 0.15, y - size * 0.15, x + size, y);
  cairo_curve_to(cr, x + size * 0.15, y + size * 0.15, x + size * 0.15, y + size * 0.15, x, y + size);
  cairo_curve_to(cr, x - size * 0.15, y + size * 0.15, x - size * 0.15, y + size * 0.15, x - size, y);
  cairo_curve_to(cr, x - size * 0.15, y - size * 0.15, x - size * 0.15, y - size * 0.15, x, y - size);
  cairo_close_path(cr);
  setColour(cr, c);
  cairo_fill(cr);
}

void drawPaperRoll(cairo_t* cr, double x, double y, double scale, bool sparkles) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  // A roll lying on its side: body, the hanging sheet, then the end with its tube.
  cairo_move_to(cr, -20, -18);
  cairo_line_to(cr, 18, -18);
  cairo_line_to(cr, 18, 18);
  cairo_line_to(cr, -20, 18);
  cairo_close_path(cr);
  fillInk(cr, pal::cream, 2.6);
  cairo_move_to(cr, 10, 18);
  cairo_line_to(cr, 10, 30);
  cairo_curve_to(cr, 0, 26, -10, 34, -20, 30);
  cairo_line_to(cr, -20, 18);
  fillInk(cr, pal::white, 2.2);
  // The three faint vertical lines are stroked together after the sheet is drawn.
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, -12 + i * 10, -16);
    cairo_line_to(cr, -12 + i * 10, 16);
  }
  setColour(cr, Rgb{0.80, 0.76, 0.70});
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  ellipse(cr, 18, 0, 9, 18);
  fillInk(cr, pal::white, 2.6);
  ellipse(cr, 18, 0, 4, 7);
  fillInk(cr, pal::woodLight, 2);
  if (sparkles) {
    drawSparkle(cr, -26, -24, 7, pal::gold);
    drawSparkle(cr, 30, -22, 5, pal::gold);
    drawSparkle(cr, 28, 24, 4, pal::gold);
  }
  cairo_restore(cr);
}

void drawBerry(cairo_t* cr, double x, double y, double scale) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_move_to(cr, 0, 26);
  cairo_curve_to(cr, -26, 10, -28, -16, -10, -18);
  cairo_curve_to(cr, -4, -19, 4, -19, 10, -18);
  cairo_curve_to(cr, 28, -16, 26, 10, 0, 26);
  cairo_close_path(cr);
  fillInk(cr, Rgb{0.90, 0.27, 0.25}, 2.8);
  const double seeds[7][2] = {{-10, -6}, {0, -8}, {10, -6}, {-6, 4}, {6, 4}, {0, 14}, {-14, 2}};
  for (const auto& s : seeds) {
    ellipse(cr, s[0], s[1], 1.6, 2.4);
    setColour(cr, Rgb{1.0, 0.88, 0.45});
    cairo_fill(cr);
  }
  // Five leaves fan around the top at angles from 1.1π to 1.9π.
  for (int i = 0; i < 5; ++i) {
    const double a = kPi * (1.1 + i * 0.2);
    ellipse(cr, 9 * std::cos(a), -18 + 6 * std::sin(a), 8, 3.4, a);
    fillInk(cr, pal::grass, 1.6);
  }
  ellipse(cr, -9, -8, 4, 2.4, -0.7);
  setColour(cr, pal::white, 0.5);
  cairo_fill(cr);
  cairo_restore(cr);
}

void drawDaisy(cairo_t* cr, double x, double y, double size, Rgb petals) {
  // Eight petals lie 45 degrees apart, each tilted along its own direction, and the centre covers
  // their inner ends.
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4;
    ellipse(cr, x + size * 0.55 * std::cos(a), y + size * 0.55 * std::sin(a), size * 0.45, size * 0.2, a);
    fillInk(cr, petals, size * 0.08);
  }
  cairo_arc(cr, x, y, size * 0.28, 0, 2 * kPi);
  fillInk(cr, pal::gold, size * 0.08);
}

void drawGrassBlades(cairo_t* cr, double x0, double x1, double baseY, double height, Rgb c, unsigned seed) {
  Scatter rnd(seed);
  // Each blade takes values from rnd in a fixed order: height, lean, width and shade. The step to
  // the next blade takes one more.
  for (double x = x0; x < x1; x += 6 + rnd.next() * 8) {
    const double h = height * (0.6 + 0.5 * rnd.next());
    const double lean = (rnd.next() - 0.5) * h * 0.5;
    const double w = 4 + rnd.next() * 4;
    cairo_move_to(cr, x - w, baseY);
    cairo_curve_to(cr, x - w * 0.5, baseY - h * 0.6, x + lean * 0.5, baseY - h * 0.8, x + lean, baseY - h);
    cairo_curve_to(cr, x + lean * 0.4, baseY - h * 0.7, x + w * 0.6, baseY - h * 0.5, x + w, baseY);
    cairo_close_path(cr);
    setColour(cr, mix(c, pal::ink, rnd.next() * 0.25));
    cairo_fill(cr);
  }
}

void drawAnthill(cairo_t* cr, double x, double groundY, double width, double height, Rgb c) {
  cairo_move_to(cr, x - width / 2, groundY);
  cairo_curve_to(cr, x - width * 0.3, groundY - height * 0.2, x - width * 0.2, groundY - height, x, groundY - height);
  cairo_curve_to(cr, x + width * 0.2, groundY - height, x + width * 0.3, groundY - height * 0.2, x + width / 2,
                 groundY);
  cairo_close_path(cr);
  fillInk(cr, c, 3);
  // The seed comes from the size: width 100 and height 40 give 740.
  Scatter rnd(static_cast<unsigned>(width * 7 + height));
  for (int i = 0; i < 18; ++i) {
    const double px = x + (rnd.next() - 0.5) * width * 0.7;
    const double py = groundY - rnd.next() * height * 0.75;
    ellipse(cr, px, py, 2 + rnd.next() * 2.5, 1.5 + rnd.next() * 1.5);
    setColour(cr, mix(c, pal::ink, 0.3), 0.6);
    cairo_fill(cr);
  }
  // The entrance hole sits near the top of the mound.
  ellipse(cr, x, groundY - height * 0.72, width * 0.07, height * 0.1);
  setColour(cr, pal::ink);
  cairo_fill(cr);
}

void drawCloud(cairo_t* cr, double x, double y, double scale, double alpha) {
  const double puffs[5][3] = {{-30, 4, 18}, {-10, -8, 24}, {16, -4, 20}, {34, 6, 14}, {0, 8, 16}};
  // new_path discards any leftover path. The five circles then fill in one operation, so
  // overlapping puffs do not stack their alpha.
  cairo_new_path(cr);
  for (const auto& p : puffs) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + p[0] * scale, y + p[1] * scale, p[2] * scale, 0, 2 * kPi);
  }
  setColour(cr, pal::white, alpha);
  cairo_fill(cr);
}

void drawSun(cairo_t* cr, double x, double y, double radius) {
  // The glow reaches three radii. The twelve rays lie 30 degrees apart and run from 1.25 to 1.6
  // radii.
  glow(cr, x, y, radius * 3, pal::sun, 0.5);
  for (int i = 0; i < 12; ++i) {
    const double a = i * kPi / 6;
    cairo_move_to(cr, x + radius * 1.25 * std::cos(a), y + radius * 1.25 * std::sin(a));
    cairo_line_to(cr, x + radius * 1.6 * std::cos(a), y + radius * 1.6 * std::sin(a));
  }
  setColour(cr, pal::sun);
  cairo_set_line_width(cr, radius * 0.14);
  cairo_stroke(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * kPi);
  fillInk(cr, pal::sun, radius * 0.08);
  // a friendly face on the sun
  cairo_arc(cr, x - radius * 0.3, y - radius * 0.1, radius * 0.08, 0, 2 * kPi);
  cairo_arc(cr, x + radius * 0.3, y - radius * 0.1, radius * 0.08, 0, 2 * kPi);
  setColour(cr, pal::ink);
  cairo_fill(cr);
  // The smile is a lower arc of 0.4 radii, stroked in the same ink colour.
  cairo_arc(cr, x, y + radius * 0.05, radius * 0.4, 0.2 * kPi, 0.8 * kPi);
  cairo_set_line_width(cr, radius * 0.07);
  cairo_stroke(cr);
}

void drawTree(cairo_t* cr, double x, double groundY, double height, Rgb crownC, Rgb trunk) {
  // The trunk is 2*tw wide at the ground and narrows to 70% of that at 60% of the height.
  const double tw = height * 0.09;
  cairo_move_to(cr, x - tw, groundY);
  cairo_line_to(cr, x - tw * 0.7, groundY - height * 0.6);
  cairo_line_to(cr, x + tw * 0.7, groundY - height * 0.6);
  cairo_line_to(cr, x + tw, groundY);
  cairo_close_path(cr);
  fillInk(cr, trunk, 2.5);
  // Blob centres and radii are fractions of the tree height, measured up from the ground.
  const double blobs[5][3] = {{0, -0.78, 0.24}, {-0.18, -0.62, 0.18}, {0.18, -0.6, 0.19}, {-0.08, -0.92, 0.16},
                              {0.12, -0.86, 0.17}};
  cairo_new_path(cr);
  for (const auto& b : blobs) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + b[0] * height, groundY + b[1] * height, b[2] * height, 0, 2 * kPi);
  }
  setColour(cr, pal::ink);
  cairo_set_line_width(cr, 5);
  // Stroking before filling lets the fill cover the inner half of the outline and the seams where
  // blobs overlap, so only the outer edge shows ink.
  cairo_stroke_preserve(cr);
  setColour(cr, crownC);
  cairo_fill(cr);
  ellipse(cr, x - 0.08 * height, groundY - 0.84 * height, 0.08 * height, 0.04 * height, -0.5);
  setColour(cr, pal::white, 0.18);
  cairo_fill(cr);
}

void drawHills(cairo_t* cr, double w, double baseY, double amp, double phase, Rgb c) {
  // The outline samples every 8 units. It is closed 400 units below baseY, well under the hills,
  // so the fill reaches the bottom. The height varies by at most amp either side of baseY, since
  // 0.6 + 0.4 = 1.
  cairo_move_to(cr, 0, baseY + 400);
  for (double x = 0; x <= w; x += 8)
    cairo_line_to(cr, x, baseY - amp * (0.6 * std::sin(x / w * 5.2 + phase) + 0.4 * std::sin(x / w * 11.3 + phase * 2)));
  cairo_line_to(cr, w, baseY + 400);
  cairo_close_path(cr);
  setColour(cr, c);
  cairo_fill_preserve(cr);
  setColour(cr, mix(c, pal::ink, 0.35));
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
}

void drawStars(cairo_t* cr, double w, double h, int count, unsigned seed, double alpha) {
  Scatter rnd(seed);
  for (int i = 0; i < count; ++i) {
    // Each star takes three values from rnd for position and size, and one more for brightness.
    // Stars with s above 3 also get a sparkle 1.8 times their size.
    const double x = rnd.next() * w, y = rnd.next() * h, s = 1 + rnd.next() * 2.5;
    if (s > 3) drawSparkle(cr, x, y, s * 1.8, Rgb{1.0, 0.95, 0.75});
    cairo_arc(cr, x, y, s * 0.6, 0, 2 * kPi);
    setColour(cr, Rgb{1.0, 0.95, 0.8}, alpha * (0.5 + 0.5 * rnd.next()));
    cairo_fill(cr);
  }
}

void drawHeart(cairo_t* cr, double x, double y, double size, Rgb c) {
  cairo_move_to(cr, x, y + size * 0.9);
  cairo_curve_to(cr, x - size * 1.2, y + size * 0.1, x - size * 0.8, y - size * 0.9, x, y - size * 0.3);
  cairo_curve_to(cr, x + size * 0.8, y - size * 0.9, x + size * 1.2, y + size * 0.1, x, y + size * 0.9);
  cairo_close_path(cr);
  // The outline width scales with the heart size.
  fillInk(cr, c, size * 0.12);
}

namespace {
// gFace stays null until setTextFont succeeds, and drawCentredText draws nothing while it is null.
cairo_font_face_t* gFace = nullptr;  // set once by setTextFont; the picture texts' face
// The FreeType library and face are kept for the rest of the process, because the cairo face uses
// them.
FT_Library gFt = nullptr;
FT_Face gFtFace = nullptr;
}  // namespace

void setTextFont(const std::string& fontPath) {
  // Only the first successful call loads a font; later calls return at once.
  if (gFace) return;
  // If FreeType cannot start or the file cannot be read, gFace stays null.
  if (FT_Init_FreeType(&gFt) != 0 || FT_New_Face(gFt, fontPath.c_str(), 0, &gFtFace) != 0) return;
  gFace = cairo_ft_font_face_create_for_ft_face(gFtFace, 0);
}

void drawCentredText(cairo_t* cr, const std::string& utf8, double cx, double baselineY, double size, Rgb fill,
                     Rgb outline, double outlineWidth) {
  if (!gFace) return;
  cairo_save(cr);
  cairo_set_font_face(cr, gFace);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, utf8.c_str(), &ext);
  // Centring uses half the advance width, and baselineY is the text's baseline, not its top.
  cairo_move_to(cr, cx - ext.x_advance / 2, baselineY);
  cairo_text_path(cr, utf8.c_str());
  // The outline is stroked before the fill, so the fill covers its inner half and the visible
  // border is half of outlineWidth.
  if (outlineWidth > 0) {
    setColour(cr, outline);
    cairo_set_line_width(cr, outlineWidth);
    cairo_stroke_preserve(cr);
  }
  setColour(cr, fill);
  cairo_fill(cr);
  // The restore also undoes the font face and size set above.
  cairo_restore(cr);
}

}  // namespace artgen
