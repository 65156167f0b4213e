// Dialog templates: what a dialog resource holds. A template names the dialog,
// gives its caption, font and size, and lists every control with its id, kind,
// text and position. Positions and sizes are in dialog units, which the dialog
// converts to pixels from its font's metrics (see dialog_units.h), so a layout
// keeps its proportions whatever font the host provides.
//
// Texts are 8-bit in the template's code page (Windows-1250 for the game's
// Hungarian tools, the system's ANSI page for the installer); the dialog
// converts them to UTF-8 only where they meet the toolkit. Code page 65001
// means the texts are UTF-8 already.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Code page value meaning "texts are already UTF-8".
constexpr int kCodePageUtf8 = 65001;

// Command ids with a fixed meaning, as on the original platform.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

enum class ControlKind {
    Static,       // text label (word-wrapped), optionally sunken or an etched line
    GroupBox,     // etched frame with its caption in the top edge
    Edit,         // text entry, single or multi-line
    PushButton,   // button that sends its id as a command
    CheckBox,     // two-state box with a label
    RadioButton,  // one of a group; consecutive radio buttons form a group
    DropDownList, // closed list showing one selected entry (no typing)
    ListBox,      // open list with one selected entry
    ProgressBar,  // horizontal bar filled from its range and position
    Icon,         // picture (program icon) at the control's position
};

// Style bits of a control; the ones that do not apply to a kind are ignored.
enum ControlStyle : uint32_t {
    kStyleNone = 0,
    kStyleDefault = 1u << 0,     // push button: the default button (Enter presses it)
    kStyleMultiLine = 1u << 1,   // edit: several lines, word-wrapped
    kStyleReadOnly = 1u << 2,    // edit: text can be selected but not changed
    kStyleVScroll = 1u << 3,     // multi-line edit: vertical scroll bar
    kStyleSorted = 1u << 4,      // drop-down list, list box: entries kept sorted
    kStyleCenter = 1u << 5,      // static: text centred
    kStyleRight = 1u << 6,       // static: text right-aligned
    kStyleSunken = 1u << 7,      // static: sunken frame
    kStyleEtchedLine = 1u << 8,  // static: a horizontal etched separator line
    kStyleNoPrefix = 1u << 9,    // static: '&' is shown as is, not as a mnemonic
    kStyleGroupStart = 1u << 10, // radio button: starts a new group
    kStyleHidden = 1u << 11,     // control starts hidden
    kStyleDisabled = 1u << 12,   // control starts disabled
    kStyleCenterImage = 1u << 13,// static/icon: picture (and a static's text block) centred vertically too
};

struct ControlTemplate {
    int id = -1;                    // control id; -1 for controls nobody addresses
    ControlKind kind = ControlKind::Static;
    std::string text;               // caption in the template's code page; '&' marks a mnemonic
    int x = 0, y = 0;               // top-left corner in dialog units
    int width = 0, height = 0;      // size in dialog units (a drop-down list's height includes its open list)
    uint32_t style = kStyleNone;    // ControlStyle bits
};

struct DialogTemplate {
    int resourceId = 0;             // numeric resource id (0 when the dialog is named)
    std::string name;               // resource name ("DLG_WELCOME"), empty when numbered
    std::string caption;            // title bar text in the template's code page
    std::string fontFace = "MS Sans Serif";  // dialog font face as the resource names it
    int fontPoints = 8;             // dialog font size in points
    int width = 0, height = 0;      // client area size in dialog units
    int codePage = 1250;            // code page of every text; kCodePageUtf8 for UTF-8
    bool hasCaption = true;         // title bar with caption and close button
    std::vector<ControlTemplate> controls;  // in tab (creation) order
};

}  // namespace platform
