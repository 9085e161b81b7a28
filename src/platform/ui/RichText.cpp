/*
 * Turns marked-up UTF-8 labels into styled spans of code points. ParseRichText decodes the whole
 * string first, then walks it once, keeping the open tags as state and starting a new span when
 * the style changes. Colour values go through ParseRichTextColor, and tags it cannot read stay
 * visible as text. The UTF-8 helpers below it also serve callers that need plain text back.
 */
#include "RichText.h"

#include <cctype>
#include <cstdlib>

#include "platform/ui.h"

namespace ct {

namespace {
// rgb is packed as 0xRRGGBB; names must be lower case, because the lookup lowers only its input.
struct NamedColor {
    const char* name;
    uint32_t rgb;
};
// The colour names labels accept, with the values level authors know from Unity's rich text.
const NamedColor NAMED_COLORS[] = {
    {"aqua", 0x00ffff}, {"black", 0x000000}, {"blue", 0x0000ff}, {"brown", 0xa52a2a},
    {"cyan", 0x00ffff}, {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080}, {"gray", 0x808080}, {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080}, {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080}, {"red", 0xff0000}, {"silver", 0xc0c0c0},
    {"teal", 0x008080}, {"white", 0xffffff}, {"yellow", 0xffff00},
};

// Returns -1 for anything that is not a hex digit, which ParseRichTextColor uses to reject the
// string before converting.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Accepts #rgb, #rgba, #rrggbb, #rrggbbaa or a known name in any case, optionally in matching
// quotes. On false, out keeps its old value.
bool ParseRichTextColor(const std::string& in, Color& out) {
    std::string s = in;
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    if (!s.empty() && s[0] == '#') {
        std::string h = s.substr(1);
        for (char c : h)
            if (Hex(c) < 0) return false;
        // Two digits make a channel: "80" is 8 * 16 + 0 = 128, about 0.502. The digits are already
        // checked and the length tests below keep the indexes in range.
        auto byte = [&](size_t i) { return static_cast<float>(Hex(h[i]) * 16 + Hex(h[i + 1])) / 255.0f; };
        // A single digit is doubled, as in CSS: "a" is 10 * 17 = 170, the same as "aa".
        auto nib = [&](size_t i) { return static_cast<float>(Hex(h[i]) * 17) / 255.0f; };
        if (h.size() == 3) { out = {nib(0), nib(1), nib(2), 1}; return true; }
        if (h.size() == 4) { out = {nib(0), nib(1), nib(2), nib(3)}; return true; }
        if (h.size() == 6) { out = {byte(0), byte(2), byte(4), 1}; return true; }
        if (h.size() == 8) { out = {byte(0), byte(2), byte(4), byte(6)}; return true; }
        return false;
    }
    std::string lower;
    // The cast to unsigned char is required, since std::tolower is undefined for negative values
    // other than EOF.
    for (char c : s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const NamedColor& n : NAMED_COLORS)
        if (lower == n.name) {
            // Orange, 0xffa500, unpacks to 255, 165 and 0, so about (1, 0.647, 0), always opaque.
            out = {static_cast<float>((n.rgb >> 16) & 0xff) / 255.0f, static_cast<float>((n.rgb >> 8) & 0xff) / 255.0f,
                   static_cast<float>(n.rgb & 0xff) / 255.0f, 1};
            return true;
        }
    return false;
}

namespace ui {

// Writes one to four bytes: a lead byte that carries the length, then six bits per following byte.
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string EncodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}

// Never fails: each byte that cannot start or complete a sequence becomes U+FFFD and decoding
// resumes at the next byte.
std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces, or -1 for a stray
        // continuation byte or an invalid lead.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The length test also catches a sequence cut off by the end of the string, before the
        // loop below would read past it.
        if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        bool bad = false;
        for (int k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 2) { bad = true; break; }
            // For E2 82 AC, cp goes from 2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (d & 0x3F);
        }
        if (bad) {
            out += U'\uFFFD';
            // Only the lead byte is skipped, so a valid character after it survives: C3 41 gives
            // U+FFFD and then "A".
            ++i;
            continue;
        }
        out += cp;
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

// Empty text gives no spans. With richText false the markup is kept as ordinary characters and
// everything lands in one span.
std::vector<TextSpan> ParseRichText(const std::string& utf8, bool richText) {
    std::vector<TextSpan> spans;
    std::u32string text = DecodeUtf8(utf8);
    struct Style {
        bool hasColor = false;
        Color color{};
        int size = 0;
        bool bold = false, italic = false;
    };
    // Colour and size have separate stacks, so tags may overlap: in
    // <color=red><size=20>x</color>y</size> the y loses the colour but keeps the size.
    std::vector<Style> colorStack, sizeStack;
    int boldDepth = 0, italicDepth = 0;
    auto current = [&] {
        Style s;
        if (!colorStack.empty()) { s.hasColor = true; s.color = colorStack.back().color; }
        if (!sizeStack.empty()) s.size = sizeStack.back().size;
        s.bold = boldDepth > 0;
        s.italic = italicDepth > 0;
        return s;
    };
    // A span is created only when a character arrives, so an empty pair of tags does not split the
    // text: "a<b></b>c" is one span.
    auto push = [&](char32_t c) {
        Style s = current();
        if (spans.empty() || spans.back().hasColor != s.hasColor || !(spans.back().color == s.color) ||
            spans.back().size != s.size || spans.back().bold != s.bold || spans.back().italic != s.italic) {
            TextSpan t;
            t.hasColor = s.hasColor;
            t.color = s.color;
            t.size = s.size;
            t.bold = s.bold;
            t.italic = s.italic;
            spans.push_back(t);
        }
        spans.back().text += c;
    };
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = text[i];
        if (richText && c == U'<') {
            // Without a closing ">" the "<" is plain text, as in "1 < 2".
            size_t close = text.find(U'>', i);
            if (close != std::u32string::npos) {
                std::string tag = EncodeUtf8(text.substr(i + 1, close - i - 1));
                bool handled = true;
                // Tag names are case sensitive. A closing tag with nothing open matches no branch
                // and is shown as written.
                if (tag == "b") ++boldDepth;
                else if (tag == "/b" && boldDepth > 0) --boldDepth;
                else if (tag == "i") ++italicDepth;
                else if (tag == "/i" && italicDepth > 0) --italicDepth;
                else if (tag == "/color" && !colorStack.empty()) colorStack.pop_back();
                else if (tag == "/size" && !sizeStack.empty()) sizeStack.pop_back();
                else if (tag.rfind("color=", 0) == 0) {
                    Style s;
                    if (ParseRichTextColor(tag.substr(6), s.color)) colorStack.push_back(s);
                    else handled = false;
                } else if (tag.rfind("size=", 0) == 0) {
                    std::string v = tag.substr(5);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
                    char* end = nullptr;
                    long n = std::strtol(v.c_str(), &end, 10);
                    // The whole value must be a number from 1 to 999; "12px" leaves end on the "p"
                    // and is refused.
                    if (!v.empty() && end && *end == 0 && n > 0 && n < 1000) {
                        Style s;
                        s.size = static_cast<int>(n);
                        sizeStack.push_back(s);
                    } else {
                        handled = false;
                    }
                } else {
                    handled = false;
                }
                // A tag that was understood is skipped whole; otherwise just the "<" is added, and
                // the rest of the tag follows character by character.
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        push(c);
        ++i;
    }
    return spans;
}

}  // namespace ui
}  // namespace ct
