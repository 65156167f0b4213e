/*
 * Computes where a page is placed, picks a page's text file by language and consumes scripted page
 * actions.
 */
#include "installer/PageRules.h"

#include "installer/Common.h"
#include "installer_common/nvFileUtils.h"

namespace {

// With area 640 and size 400, mode 0 gives 40, mode 1 gives 120 and mode 2 gives 200; the
// divisions truncate.
int place(int mode, int area, int size) {
    switch (mode) {
        case 0: return area / 16;
        case 1: return (area - size) / 2;
        case 2: return area - area / 16 - size;
        default: return 0;
    }
}

}  // namespace

void PagePosition(int ModeX, int ModeY, int AreaW, int AreaH, int W, int H, int& X, int& Y) {
    X = place(ModeX, AreaW, W);
    Y = place(ModeY, AreaH, H);
}

std::string PageTextFile(const std::string& Base) {
    const TCommonState& c = CommonState();
    const std::string own = c.PresetupFolder + Base + "." + c.LangStr;
    if (FileExists(own)) return own;
    return c.PresetupFolder + Base + ".txt";
}

std::string TakeScriptedAction(TStrings& Entries, const std::string& Page) {
    for (auto it = Entries.begin(); it != Entries.end(); ++it) {
        if (!LineNameIs(*it, Page)) continue;
        const std::string action = Trim(LineValue(*it));
        // Only the first match is removed, so repeated entries for a page serve its later visits
        // in order.
        Entries.erase(it);
        return action;
    }
    return std::string();
}
