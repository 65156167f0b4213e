/*
 * Shows a message box as a dialog built at run time. A template with an optional icon, the text
 * and the buttons is turned into a Dialog, and the controls are then placed in pixels around the
 * measured text. Each button ends the modal loop with its MsgAnswer as the end code. The icons are
 * drawn into RGBA pictures from shapes and small glyphs. Without a display the request goes to
 * stderr instead, and installDialogMessageBoxes registers showDialogMessageBox as the backend.
 */
#include "platform/dialogs/message_box.h"

#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace platform {

namespace {

// These ids differ from the fixed command ids 1, 2, 6 and 7, so the extra buttons cannot be taken
// for them.
constexpr int kIdYesToAll = 100;
constexpr int kIdNoToAll = 101;
constexpr int kIdIcon = 20;
constexpr int kIdText = 21;

// One button: its control id, the answer it ends the box with, and its label, where '&' marks the
// mnemonic.
struct BoxButton {
    int id;
    MsgAnswer answer;
    const char* label;
};

// The order of the returned buttons is their order from left to right. A value the switch does not
// cover gets a single OK button.
std::vector<BoxButton> buttonsOf(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok: return {{kIdOk, MsgAnswer::Ok, "OK"}};
        case MsgButtons::OkCancel: return {{kIdOk, MsgAnswer::Ok, "OK"}, {kIdCancel, MsgAnswer::Cancel, "Cancel"}};
        case MsgButtons::YesNo: return {{kIdYes, MsgAnswer::Yes, "&Yes"}, {kIdNo, MsgAnswer::No, "&No"}};
        case MsgButtons::YesNoCancel:
            return {{kIdYes, MsgAnswer::Yes, "&Yes"}, {kIdNo, MsgAnswer::No, "&No"},
                    {kIdCancel, MsgAnswer::Cancel, "Cancel"}};
        case MsgButtons::YesNoAll:
            return {{kIdYes, MsgAnswer::Yes, "&Yes"},
                    {kIdYesToAll, MsgAnswer::YesToAll, "Yes to &All"},
                    {kIdNo, MsgAnswer::No, "&No"},
                    {kIdNoToAll, MsgAnswer::NoToAll, "N&o to All"}};
    }
    return {{kIdOk, MsgAnswer::Ok, "OK"}};
}


// Three glyphs for the icons, 5 x 9 cells, '#' filled.
const char* const kGlyphBang[9] = {" ### ", " ### ", " ### ", " ### ", " ### ", "  #  ", "     ", " ### ", " ### "};
const char* const kGlyphInfo[9] = {" ### ", " ### ", "     ", "#### ", " ### ", " ### ", " ### ", " ### ", "#####"};
const char* const kGlyphQuestion[9] = {" ### ", "## ##", "   ##", "  ## ", " ##  ", " ##  ", "     ", " ##  ", " ##  "};

// Pixels outside the image are skipped. The RGBA offset is (y × width + x) × 4, so (3, 2) in a
// 32-wide image starts at byte 268.
void put(DialogImage& img, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// Each '#' cell becomes a scale × scale block. At scale 2 the glyph covers 10 × 18 pixels, so at
// (11, 10) it spans x 11..20 and y 10..27.
void drawGlyph(DialogImage& img, const char* const glyph[9], int left, int top, int scale, uint8_t r, uint8_t g,
               uint8_t b) {
    for (int gy = 0; gy < 9; ++gy) {
        for (int gx = 0; gx < 5; ++gx) {
            if (glyph[gy][gx] != '#') continue;
            for (int sy = 0; sy < scale; ++sy) {
                for (int sx = 0; sx < scale; ++sx) put(img, left + gx * scale + sx, top + gy * scale + sy, r, g, b);
            }
        }
    }
}

}  // namespace

// MsgIcon::None gives an empty image with width 0. Every other icon is 32 × 32 on a fully
// transparent background centred at 15.5.
DialogImage messageBoxIcon(MsgIcon icon) {
    DialogImage img;
    if (icon == MsgIcon::None) return img;
    img.width = img.height = 32;
    img.rgba.assign(32 * 32 * 4, 0);
    const double c = 15.5;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double dx = x - c, dy = y - c;
            if (icon == MsgIcon::Warning) {
                // Yellow triangle with a dark edge.
                const double top = 2.0, bottom = 29.0;
                if (y < top || y > bottom) continue;
                // The half width grows from 0 at y 2 to 15 at y 29. At y 16 it is 14 × 15 / 27 ≈
                // 7.8, and the outer 1.5 pixels of each side are drawn dark.
                const double half = (y - top) * 15.0 / (bottom - top);
                const double inside = half - std::fabs(dx);
                if (inside < 0) continue;
                if (inside < 1.5 || y > bottom - 1.5) {
                    put(img, x, y, 0, 0, 0);
                } else {
                    put(img, x, y, 255, 220, 0);
                }
            } else {
                // A disc of radius 15 whose outer ring, from 13.8 outwards, takes the darker edge
                // colour.
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d > 15.0) continue;
                const bool edge = d > 13.8;
                if (icon == MsgIcon::Error) {
                    put(img, x, y, edge ? 128 : 220, 0, 0);
                    // A white cross.
                    if (!edge && d < 10.5 && (std::fabs(dx - dy) < 2.2 || std::fabs(dx + dy) < 2.2)) {
                        put(img, x, y, 255, 255, 255);
                    }
                } else if (icon == MsgIcon::Question) {
                    put(img, x, y, edge ? 0 : 255, edge ? 0 : 255, edge ? 128 : 255);
                } else {
                    put(img, x, y, edge ? 0 : 255, edge ? 0 : 255, edge ? 128 : 255);
                }
            }
        }
    }
    // The glyphs are drawn after the fill so that they lie on top of it. The Question and
    // Information discs differ only in their glyph.
    if (icon == MsgIcon::Warning) drawGlyph(img, kGlyphBang, 11, 10, 2, 0, 0, 0);
    if (icon == MsgIcon::Question) drawGlyph(img, kGlyphQuestion, 11, 7, 2, 0, 0, 160);
    if (icon == MsgIcon::Information) drawGlyph(img, kGlyphInfo, 11, 7, 2, 0, 0, 160);
    return img;
}

MsgAnswer showDialogMessageBox(const MessageBoxRequest& request) {
    // Without a display the box is only logged, and the caller gets the request's default answer.
    if (!dialogDisplayAvailable()) {
        // Nowhere to show it: the line goes where a user can read it.
        std::fprintf(stderr, "%s\n", messageBoxLogLine(request).c_str());
        return request.defaultAnswer;
    }
    const std::vector<BoxButton> buttons = buttonsOf(request.buttons);
    DialogTemplate t;
    t.caption = request.caption;
    t.codePage = kCodePageUtf8;
    t.width = 100;
    t.height = 50;
    const bool hasIcon = request.icon != MsgIcon::None;
    if (hasIcon) t.controls.push_back({kIdIcon, ControlKind::Icon, "", 0, 0, 1, 1, kStyleNone});
    t.controls.push_back({kIdText, ControlKind::Static, request.text, 0, 0, 1, 1, kStyleNoPrefix});
    for (const BoxButton& b : buttons) {
        // Only the button whose answer equals defaultAnswer becomes the default button. When none
        // matches, no button is the default.
        const uint32_t style = b.answer == request.defaultAnswer ? kStyleDefault : kStyleNone;
        t.controls.push_back({b.id, ControlKind::PushButton, b.label, 0, 0, 1, 1, style});
    }
    // The template's sizes are not used for layout; setClientSize and setControlRect below give
    // the real pixel geometry.
    Dialog box(t);

    // Lay the box out in pixels around the measured text.
    const DialogBaseUnits& base = box.baseUnits();
    const int margin = dluToPixelsX(7, base);
    const int buttonW = dluToPixelsX(50, base);
    const int buttonH = dluToPixelsY(14, base);
    const int gap = dluToPixelsX(4, base);
    int screenW = 0, screenH = 0;
    screenSize(screenW, screenH);
    int textW = 0, textH = 0;
    box.measureText(request.text, 0, textW, textH);
    // The text is first measured unwrapped and wrapped only when too wide. On a 1920-pixel screen
    // the limit is 1920 × 5 / 8 − 80 = 1120, and it is never below 200.
    const int maxTextW = std::max(200, screenW * 5 / 8 - 80);
    if (textW > maxTextW) box.measureText(request.text, maxTextW, textW, textH);
    textW = std::max(textW, 1);
    const int iconSize = hasIcon ? 32 : 0;
    const int textX = margin + (hasIcon ? iconSize + margin : 0);
    const int bodyH = std::max(iconSize, textH);
    // With base units 6 and 13, a button is 75 × 23 pixels and the gap is 6, so three buttons take
    // 3 × 75 + 2 × 6 = 237 pixels.
    const int buttonsW = static_cast<int>(buttons.size()) * buttonW + (static_cast<int>(buttons.size()) - 1) * gap;
    // The wider of the text row and the button row, each with its margins, sets the client width.
    const int clientW = std::max(textX + textW + margin, buttonsW + 2 * margin);
    const int buttonsY = margin + bodyH + margin;
    const int clientH = buttonsY + buttonH + margin;
    box.setClientSize(clientW, clientH);
    if (hasIcon) {
        box.setControlRect(kIdIcon, {margin, margin, iconSize, iconSize});
        box.setImage(kIdIcon, messageBoxIcon(request.icon));
    }
    // Centres the text vertically against the icon when the icon is taller.
    const int textY = margin + (bodyH - textH) / 2;
    box.setControlRect(kIdText, {textX, textY, textW + 2, textH});
    int x = (clientW - buttonsW) / 2;
    for (const BoxButton& b : buttons) {
        box.setControlRect(b.id, {x, buttonsY, buttonW, buttonH});
        const MsgAnswer answer = b.answer;
        // The lambda holds box by reference. This is valid because runModal runs and returns
        // inside this function.
        box.onCommand(b.id, [&box, answer] { box.end(static_cast<int>(answer)); });
        if (answer == request.defaultAnswer) box.focus(b.id);
        x += buttonW + gap;
    }
    // Esc and the close button: the box's "closed" answer.
    const MsgAnswer closed = platform::messageBoxClosedAnswer(request.buttons);
    bool hasCancelButton = false;
    for (const BoxButton& b : buttons) hasCancelButton = hasCancelButton || b.id == kIdCancel;
    // When there is no Cancel button, the kIdCancel command still ends the box, with the closed
    // answer.
    if (!hasCancelButton) box.onCommand(kIdCancel, [&box, closed] { box.end(static_cast<int>(closed)); });
    box.onClose([&box, closed] { box.end(static_cast<int>(closed)); });
    const int result = box.runModal();
    // A modal loop that returns without end having been called also yields the closed answer.
    if (!box.ended()) return closed;
    return static_cast<MsgAnswer>(result);
}

void installDialogMessageBoxes() { setMessageBoxBackend(&showDialogMessageBox); }

}  // namespace platform
