#include "installer/Setup.h"

#include <cstdio>
#include <mutex>

TSetupState& SetupState() {
    static TSetupState state;
    return state;
}

void RunLogLine(const std::string& Text) {
    static std::mutex lock;
    const std::string& file = SetupState().RunLog;
    if (file.empty()) return;
    std::lock_guard<std::mutex> hold(lock);
    if (std::FILE* out = std::fopen(file.c_str(), "ab")) {
        std::string line;
        for (char c : Text) line += c == '\r' ? std::string("\\n") : std::string(1, c);
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
    }
}

TFontDesc ParseFontDesc(const std::string& Text) {
    const TStrings fields = SplitTrimmed(Text, ',');
    TFontDesc font;
    if (!fields.empty()) font.Face = fields[0];
    if (fields.size() > 1) font.Size = StrToIntDef(fields[1], 8);
    if (fields.size() > 2) font.Color = static_cast<uint32_t>(StrToIntDef(fields[2], 0));
    if (fields.size() > 3) {
        const std::string styles = AnsiUpperCase(fields[3]);
        font.Bold = styles.find('B') != std::string::npos;
        font.Italic = styles.find('I') != std::string::npos;
        font.Underline = styles.find('U') != std::string::npos;
        font.StrikeOut = styles.find('S') != std::string::npos;
    }
    return font;
}
