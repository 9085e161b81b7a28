/*
 * Describes a label's settings and measures its text by running the same layout that draws it. The
 * preferred sizes lay out a temporary copy at one pixel per unit, so the results are in label
 * units.
 */
#include "FontLibrary.h"
#include "RichText.h"
#include "TextLayout.h"
#include "platform/ui.h"

namespace ct {

void Text::Describe(Schema<Text>& s) {
    s.Inherit<Graphic>();
    s.Field("text", &Text::text);
    s.Field("font", &Text::font);
    s.Field("fontSize", &Text::fontSize).Range(1, 512);
    s.Field("fontStyle", &Text::fontStyle);
    s.Field("lineSpacing", &Text::lineSpacing);
    s.Field("richText", &Text::richText);
    s.Field("alignment", &Text::alignment);
    s.Field("horizontalWrap", &Text::horizontalWrap);
    s.Header("Best fit");
    s.Field("resizeTextForBestFit", &Text::resizeTextForBestFit);
    s.Field("resizeTextMinSize", &Text::resizeTextMinSize).Range(1, 512);
    s.Field("resizeTextMaxSize", &Text::resizeTextMaxSize).Range(1, 512);
}

// Removes only the tags the parser understands; others remain, just as they do on screen.
std::string Text::PlainText() const {
    std::string out;
    for (const auto& span : ui::ParseRichText(text, richText)) out += ui::EncodeUtf8(span.text);
    return out;
}

// The huge rectangle with wrapping off leaves newlines as the only breaks, so this is the width of
// the longest written line. Alignment is not copied because it does not affect the measured size.
float Text::preferredWidth() const {
    Text copy;
    copy.text = text;
    copy.font = font;
    copy.fontSize = fontSize;
    copy.fontStyle = fontStyle;
    copy.richText = richText;
    copy.lineSpacing = lineSpacing;
    return ui::LayoutText(world().GetService<EventSystem>().fonts(), copy, 1.0f, {1e9f, 1e9f}, false).width;
}

float Text::preferredHeight() const {
    Text copy;
    copy.text = text;
    copy.font = font;
    copy.fontSize = fontSize;
    copy.fontStyle = fontStyle;
    copy.richText = richText;
    copy.lineSpacing = lineSpacing;
    return ui::LayoutText(world().GetService<EventSystem>().fonts(), copy, 1.0f, {1e9f, 1e9f}, false).height;
}

CT_COMPONENT(Text)

}  // namespace ct
