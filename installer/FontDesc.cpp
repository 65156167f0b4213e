/*
 * Parses a comma-separated font text "face, size, colour, styles" into a TFontDesc, field by
 * field; fields that are left out keep TFontDesc's own values.
 */
#include "installer/FontDesc.h"

#include "installer_common/nvStrUtils.h"

TFontDesc ParseFontDesc(const std::string& Text) {
    const TStrings fields = SplitTrimmed(Text, ',');
    TFontDesc font;
    if (!fields.empty()) font.Face = fields[0];
    // A size that is not a number becomes 8.
    if (fields.size() > 1) font.Size = StrToIntDef(fields[1], 8);
    if (fields.size() > 2) font.Color = static_cast<uint32_t>(StrToIntDef(fields[2], 0));
    if (fields.size() > 3) {
        // Style letters count in any case and order, so "ib" sets Italic and Bold.
        const std::string styles = AnsiUpperCase(fields[3]);
        font.Bold = styles.find('B') != std::string::npos;
        font.Italic = styles.find('I') != std::string::npos;
        font.Underline = styles.find('U') != std::string::npos;
        font.StrikeOut = styles.find('S') != std::string::npos;
    }
    return font;
}
