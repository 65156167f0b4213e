/*
 * Rasterises the program icon at any square size from anti-aliased shapes laid out on a 32-unit
 * grid. programIcon makes a transparent RGBA buffer and draws on it through Canvas. Canvas's
 * ellipse and line each hand a signed distance function to fill, which turns distance into pixel
 * coverage and composites the colour with blend. Shapes are drawn in call order, each over what is
 * already there.
 */
#include "setup_tool/program_icon.h"

#include <algorithm>
#include <cmath>

namespace setup_tool {

namespace {

struct Canvas {
    platform::DialogImage& img;
    double scale;  // drawn on a 32-unit grid, scaled to the icon size

    // Source-over compositing of a solid colour at `coverage` opacity onto a pixel with straight
    // alpha. Pixels outside the image and non-positive coverage are skipped, and coverage above 1
    // is clamped, so outA is never zero.
    void blend(int x, int y, double coverage, int r, int g, int b) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height || coverage <= 0) return;
        coverage = std::min(1.0, coverage);
        uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
        const double a = p[3] / 255.0;
        const double outA = coverage + a * (1 - coverage);
        auto mix = [&](uint8_t dst, int src) {
            // Onto a transparent pixel (a = 0) at coverage 0.5, outA is 0.5, each channel becomes
            // exactly the source colour, and alpha becomes 128.
            return static_cast<uint8_t>(std::lround((src * coverage + dst * a * (1 - coverage)) / outA));
        };
        p[0] = mix(p[0], r);
        p[1] = mix(p[1], g);
        p[2] = mix(p[2], b);
        p[3] = static_cast<uint8_t>(std::lround(outA * 255));
    }

    // Fills every pixel whose centre lies within the shape, with a one-pixel soft edge.
    template <typename Distance>
    void fill(Distance distance, int r, int g, int b) {
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                // Distance is taken at the pixel centre in grid units and scaled to pixels, so a
                // centre on the edge gets coverage 0.5, one a pixel inside gets full coverage and
                // one half a pixel outside gets none.
                const double d = distance((x + 0.5) / scale, (y + 0.5) / scale) * scale;
                blend(x, y, 0.5 - d, r, g, b);
            }
        }
    }

    void ellipse(double cx, double cy, double rx, double ry, int r, int g, int b) {
        fill([=](double x, double y) {
            const double k = std::sqrt((x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry));
            // Exact for circles; for ellipses the distance is approximated by scaling with the
            // smaller radius, which keeps the edge about one pixel soft.
            return (k - 1) * std::min(rx, ry);
        }, r, g, b);
    }

    void line(double x0, double y0, double x1, double y1, double width, int r, int g, int b) {
        fill([=](double x, double y) {
            const double dx = x1 - x0, dy = y1 - y0;
            double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
            // Clamping t to the segment gives the line round ends.
            t = std::max(0.0, std::min(1.0, t));
            const double px = x0 + t * dx - x, py = y0 + t * dy - y;
            return std::sqrt(px * px + py * py) - width / 2;
        }, r, g, b);
    }
};

}  // namespace

platform::DialogImage programIcon(int size) {
    platform::DialogImage img;
    img.width = img.height = size;
    // All zero, so the icon is fully transparent until the first shape.
    img.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    // At 48 pixels this is 1.5 pixels per grid unit.
    Canvas c{img, size / 32.0};
    // Badge: a warm yellow disc with a darker rim.
    c.ellipse(16, 16, 15.5, 15.5, 150, 90, 10);
    c.ellipse(16, 16, 14, 14, 255, 200, 60);
    const int ar = 60, ag = 30, ab = 10;  // the ant's dark brown
    // Legs and antennae first, the body over them.
    c.line(14, 17, 9, 24, 1.4, ar, ag, ab);
    c.line(15, 17, 15, 26, 1.4, ar, ag, ab);
    c.line(16, 17, 21, 25, 1.4, ar, ag, ab);
    c.line(14, 15, 10, 9, 1.4, ar, ag, ab);
    c.line(16, 15, 19, 8, 1.4, ar, ag, ab);
    c.line(7, 12, 4, 6, 1.2, ar, ag, ab);
    c.line(8, 12, 9, 5, 1.2, ar, ag, ab);
    c.ellipse(8, 14, 3.4, 3.0, ar, ag, ab);    // head
    c.ellipse(14.5, 16, 3.2, 2.4, ar, ag, ab); // thorax
    c.ellipse(22.5, 17, 6.0, 4.6, ar, ag, ab); // abdomen
    c.ellipse(21, 15.5, 2.0, 1.2, 140, 90, 50); // shine on the abdomen
    c.ellipse(7, 13.2, 0.9, 0.9, 255, 255, 255); // eye
    return img;
}

}  // namespace setup_tool
