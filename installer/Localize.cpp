#include "installer/Localize.h"

#include "installer/Common.h"
#include "installer_common/nvIniFile.h"
#include "installer_common/nvStrUtils.h"
#include "platform/dialogs/dialog.h"

namespace {

// The static control whose text is the page title when the language file names none.
constexpr int kTitleControl = 100;

// Key of the page's section, else of [Dialogs]; empty when neither has it.
std::string PageOrDialogsString(const std::string& DialogName, const std::string& Key) {
    const std::string own = GetLangString(DialogName, Key);
    return own.empty() ? GetLangString("Dialogs", Key) : own;
}

void SetControlText(platform::Dialog& Window, int Id, const std::string& Text) {
    if (!Window.hasControl(Id)) return;
    Window.setText(Id, Text);
    Window.selectText(Id);
}

}  // namespace

std::string LocalizeDialog(platform::Dialog& Window, const std::string& DialogName, bool WizardPage) {
    const std::string caption = PageOrDialogsString(DialogName, "Caption");
    if (!caption.empty()) Window.setCaption(caption);

    std::string title = PageOrDialogsString(DialogName, "Title");
    if (title.empty() && Window.hasControl(kTitleControl)) title = ExpandText(Window.text(kTitleControl));

    const std::string& langFile = CommonState().LangFile;
    for (const std::string& section : {std::string("Dialogs"), DialogName}) {
        if (!WizardPage && section != DialogName) continue;
        TStrings lines;
        IniReadSectionValues(langFile, section, lines);
        for (const std::string& line : lines) {
            // A key that is not a number (Caption, Title) names control 0, which pages do not have.
            SetControlText(Window, StrToIntDef(LineName(line), 0), LineValue(line));
        }
    }

    // References left in any control's text (from the resource or the language file).
    for (const platform::ControlTemplate& control : Window.dialogTemplate().controls) {
        const std::string text = Window.text(control.id);
        const std::string expanded = ExpandText(text);
        if (expanded != text) SetControlText(Window, control.id, expanded);
    }
    return title;
}
