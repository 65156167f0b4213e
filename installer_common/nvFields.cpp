/*
 * Splits installer lines into comma-separated fields in which a leading quote protects commas.
 * Helpers fetch a field by index or "" and strip one pair of quotes. ParseProgramLine uses them to
 * turn a six-field program line into a TProgramLine with defaults for missing fields.
 */
#include "installer_common/nvFields.h"

TStrings SplitFields(const std::string& Line) {
    TStrings fields;
    size_t i = 0;
    for (;;) {
        std::string field;
        // Text after a closing quote stays in the same field, up to the next comma. For example,
        // 'a,b'x,c splits into 'a,b'x and c.
        if (i < Line.size() && (Line[i] == '"' || Line[i] == '\'')) {
            const char quote = Line[i];
            const size_t close = Line.find(quote, i + 1);
            // An unclosed quote takes the rest of the line. The comma search below then finds
            // nothing, and the loop ends.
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
        // A trailing comma yields a final empty field, and an empty line yields one empty field.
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

std::string FieldValue(const TStrings& Fields, size_t Index) { return StripQuote(FieldAt(Fields, Index), '\''); }

TProgramLine ParseProgramLine(const std::string& Line) {
    const TStrings fields = SplitFields(Line);
    TProgramLine program;
    // Single quotes are removed first, then double quotes, so '"C:\\A B.EXE"' becomes C:\\A B.EXE.
    program.File = StripQuote(FieldValue(fields, 0), '"');
    program.Parameters = FieldValue(fields, 1);
    program.Directory = FieldValue(fields, 2);
    // A missing or non-numeric Show falls back to 1.
    program.Show = StrToIntDef(FieldValue(fields, 3), 1);
    program.Message = StripQuote(FieldValue(fields, 4), '"');
    const std::string wait = FieldValue(fields, 5);
    // Only an empty field or "1" waits. "0" or any other text does not.
    program.Wait = wait.empty() || IsTrue(wait);
    return program;
}

std::string LogLineItem(const std::string& Line) {
    // A line ending in '=' keeps everything before that '=', even other '=' signs. Any other line
    // goes to LineName.
    if (!Line.empty() && Line.back() == '=') return Line.substr(0, Line.size() - 1);
    return LineName(Line);
}
