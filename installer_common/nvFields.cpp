#include "installer_common/nvFields.h"

TStrings SplitFields(const std::string& Line) {
    TStrings fields;
    size_t i = 0;
    for (;;) {
        std::string field;
        if (i < Line.size() && (Line[i] == '"' || Line[i] == '\'')) {
            const char quote = Line[i];
            const size_t close = Line.find(quote, i + 1);
            if (close == std::string::npos) {
                field = Line.substr(i);
                i = Line.size();
            } else {
                field = Line.substr(i, close + 1 - i);
                i = close + 1;
            }
        }
        const size_t comma = Line.find(',', i);
        field += Line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        fields.push_back(field);
        if (comma == std::string::npos) break;
        i = comma + 1;
    }
    return fields;
}

std::string FieldAt(const TStrings& Fields, size_t Index) { return Index < Fields.size() ? Fields[Index] : ""; }

std::string StripQuote(const std::string& Text, char Quote) {
    if (Text.size() >= 2 && Text.front() == Quote && Text.back() == Quote) return Text.substr(1, Text.size() - 2);
    return Text;
}

std::string LogLineItem(const std::string& Line) {
    if (!Line.empty() && Line.back() == '=') return Line.substr(0, Line.size() - 1);
    return LineName(Line);
}
