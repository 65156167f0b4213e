/*
 * Each speech line in the table pairs a script-action name with its text and its time on screen.
 * bindDialogueAction turns an action name into a closure over one shared DialogueState. A figure
 * state calls that closure every frame with its time budget and keeps running while it returns
 * true. Names are matched in a fixed order: the panel fade actions first, then the key-item
 * actions, then the speech table.
 */
#include "game/play/dialogue_actions.h"

namespace game {

namespace {

// The texts are Windows-1250; the accented small letters stand for accented
// capitals in the bitmap font. Trailing spaces of lines 0 and 16 are part of the text.
const SpeechLine kLines[kSpeechLineCount] = {
    {"s_ocs_1", "- NAH\xE1T EGY HANGYA! MI\xF3TA NEM L\xE1TTAM EFF\xE9L\xE9T ERRE. ", 7.0f},  // 0
    {"s_pirkel_1", "- MI T\xF6RT\xE9NT VELEM?", 7.0f},  // 1
    {"s_ocs_2", "- HOSSZ\xFA IDEJE TE VAGY AZ EGYETLEN HANGYA A K\xF6RNY\xE9KEN.", 7.0f},  // 2
    {"s_pirkel_2", "- HOL A CSAL\xE1" "DOM?", 7.0f},  // 3
    {"s_ocs_3", "- TUDOD KICSIM A HANGY\xE1K ELK\xF6LT\xF6ZTEK", 7.0f},  // 4
    {"s_pirkel_3", "- MI\xE9RT MENTEK EL? HOL VANNAK?", 7.0f},  // 5
    {"s_ocs_4", "- ELMENTEK, MERT ELT\xFBNT AZ \xE9LETET AD\xF3 F\xE9NY", 7.0f},  // 6
    {"s_pirkel_4", "- DE...MOST HOL VANNAK?", 7.0f},  // 7
    {"s_ocs_5", "- VAL\xF3SZ\xEDN\xFBLEG A K\xF6ZELI ERD\xF5" "BEN.$ AZT MONDJ\xE1K OTT M\xE9G VAN F\xE9NY", 7.0f},  // 8
    {"s_pirkel_5", "- AKKOR MOST MI LESZ VELEM?!", 7.0f},  // 9
    {"s_ocs_6", "- MEG KELL \xF5KET KERESNED!$ SZ\xFCKS\xE9GED VAN R\xE1JUK, N\xE9LK\xFCL\xFCK ELVESZETT VAGY!", 7.0f},  // 10
    {"s_pirkel_6", "- HOL LEHETNEK, MERRE MENTEK?", 7.0f},  // 11
    {"s_ocs_7", "- AZT SAJNOS NEM TUDOM, DE AZT IGEN,$ HOGY \xFATVONALUKAT Z\xE1SZL\xF3KKAL JEL\xF6LT\xE9K", 7.0f},  // 12
    {"s_pirkel_7", "- AKKOR H\xE1T MEG KELL KERESNEM \xF5KET", 7.0f},  // 13
    {"s_ocs_8", "- J\xF3L VIGY\xE1ZZ UTAD SOR\xE1N,$ RENGETEG AKAD\xE1LY G\xF6RD\xFCLHET UTADBA $J\xF3 UTAT!$ NE FELEDD: J\xF3 TETT HELY\xE9" "BE J\xF3T V\xE1RJ!", 7.0f},  // 14
    {"s_prk3_1", "- SZIA! PIRKEL VAGYOK A KISHANGYA.TE KI VAGY?", 7.0f},  // 15
    {"s_hc_1", "- \xE9N VAGYOK A H\xF5SCINC\xE9R, AZ ERDEI LOVAGOK LESZ\xE1RMAZOTTJA,$AZ ERD\xF5K URA. MIT KERESEL ITT,$ AHOL M\xE9G A SZ\xFANYOGOK SEM J\xE1RNAK? ", 7.0f},  // 16
    {"s_prk3_2", "- ELVESZTETTEM A CSAL\xE1" "DOMAT, \xF5KET KERESEM.", 9.0f},  // 17
    {"s_hc_2", "- ITT SENKI SEM MEHET \xE1T!", 7.0f},  // 18
    {"s_prk3_3", "- AKKOR \xE9N SEM? DE NEKEM MUSZ\xE1LY \xE1TMENNEM!", 7.0f},  // 19
    {"s_hc_3", "- SZ\xF3 SEM LEHET R\xF3LA. B\xE1R LEHET,$ HOGY VAN EGY MEGOLD\xE1S.$ HOZD EL NEKEM A M\xE1GIKUS PAP\xEDRTEKERCSET,$ AKKOR MEGGONDOLOM!", 7.0f},  // 20
    {"s_hc_4", "- NEM ELMONDTAM, NEM ELMAGYAR\xE1ZTAM:$ NEM J\xF6SSZ VISSZA A TEKERCS N\xE9LK\xFCL!!!", 9.0f},  // 21
    {"s_hc_5", "- HOL A TEKERCS? HOL VAN A TEKERCS?!?!", 7.0f},  // 22
    {"s_prk3_4", "- ITT VAN TESS\xE9K!", 7.0f},  // 23
    {"s_hc_6", "- ADD M\xE1R IDE!$ MOST ELMEGYEK EGY P\xE1R PERCRE...", 7.0f},  // 24
};

}  // namespace

const SpeechLine& speechLine(int k) {
    if (k < 0) k = 0;
    if (k >= kSpeechLineCount) k = kSpeechLineCount - 1;
    return kLines[k];
}

// The fade grows by the budget on each call. With a budget of 0.4 it goes 0.4, 0.8, then 1.2,
// which is clamped to 1, so the third call returns false.
bool openPanel(DialogueState& state, float budget) {
    state.overlayFade += budget;
    if (state.overlayFade > 1.0f) {
        state.overlayFade = 1.0f;
        return false;
    }
    return true;
}

// This mirrors openPanel: a fade of 1 with a budget of 0.4 finishes on the third call, with the
// fade clamped to 0.
bool closePanel(DialogueState& state, float budget) {
    state.overlayFade -= budget;
    if (state.overlayFade < 0.0f) {
        state.overlayFade = 0.0f;
        return false;
    }
    return true;
}

// One timer serves every line. Resetting it to 0 on the finishing step lets the next line start
// its own count from zero, and that step leaves the overlay message untouched.
bool sayLine(DialogueState& state, int line, float budget) {
    const SpeechLine& l = speechLine(line);
    state.dialogueTimer += budget;
    if (state.dialogueTimer > l.duration) {
        state.dialogueTimer = 0.0f;
        return false;
    }
    state.overlayMessage = l.text;
    return true;
}

// The budget is ignored and the action always returns true, so this state never finishes on its
// own.
bool takeKeyItem(DialogueState& state, int n, float) {
    // Only key items 1 and 2 can be taken; a chain that reaches this state stays here.
    if (n == 1 || n == 2) state.keyItems[static_cast<size_t>(n)] = false;
    return true;
}

ScriptActionFn bindDialogueAction(const std::string& name, DialogueState& state) {
    // The closures hold a pointer, so the state must outlive every function returned here.
    DialogueState* s = &state;
    if (name == "init text") return [s](float t) { return openPanel(*s, t); };
    if (name == "delete text") return [s](float t) { return closePanel(*s, t); };
    // Entry n-1 names key item n. Item 3 binds like the others, but takeKeyItem changes nothing
    // for it.
    static const char* const kTakeNames[] = {"delete_item 1", "delete_item 2", "delete_item 3"};
    for (int n = 1; n <= 3; ++n) {
        if (name == kTakeNames[n - 1]) return [s, n](float t) { return takeKeyItem(*s, n, t); };
    }
    // The table is searched in order, so a duplicate action name would bind only its first line.
    for (int k = 0; k < kSpeechLineCount; ++k) {
        if (name == kLines[k].actionName) return [s, k](float t) { return sayLine(*s, k, t); };
    }
    return {};
}

}  // namespace game
