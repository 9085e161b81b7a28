// Rich-text markup of labels: spans of text with a colour, a size and a weight.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"

namespace ct::ui {

struct TextSpan {
    std::u32string text;
    bool hasColor = false;  // false: the label's own colour
    Color color{};
    int size = 0;           // 0: the label's own size
    bool bold = false;
    bool italic = false;
};

// Splits marked-up text into spans. Tags that are not understood stay in the text as written.
std::vector<TextSpan> ParseRichText(const std::string& utf8, bool richText);
std::u32string DecodeUtf8(const std::string& s);
std::string EncodeUtf8(const std::u32string& s);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace ct::ui
