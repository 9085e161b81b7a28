// Key names as scripts and the inspector write them.
#include <algorithm>
#include <cctype>

#include "platform/input.h"

namespace ct {

namespace {

// Converts between Key values and their text names, for scripts and for saved data. The table is
// indexed by the enum's value, so its order must match Key exactly. KeyFromName searches it
// without regard to case, then tries aliases and single digits; KeyName reads it directly, and the
// codec's Read adds error reports for bad input.
const char* const KEY_NAMES[] = {
    "None",
    "Escape", "Return", "Backspace", "Tab", "Space", "Delete", "Home", "End",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LeftControl", "RightControl", "LeftShift", "RightShift", "LeftAlt", "RightAlt",
    "JoystickButton0", "JoystickButton1", "JoystickButton2", "JoystickButton3",
};
// Checks the number of entries only; two swapped names would still compile and mislabel both keys.
static_assert(sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0]) == static_cast<size_t>(Key::Count));

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

Key KeyFromName(const std::string& name) {
    std::string n = Lower(name);
    for (size_t i = 1; i < static_cast<size_t>(Key::Count); ++i)
        if (Lower(KEY_NAMES[i]) == n) return static_cast<Key>(i);
    struct Alias { const char* name; Key key; };
    static const Alias ALIASES[] = {
        {"esc", Key::Escape}, {"back", Key::Escape}, {"enter", Key::Return}, {"return", Key::Return},
        {"up", Key::UpArrow}, {"down", Key::DownArrow}, {"left", Key::LeftArrow}, {"right", Key::RightArrow},
        {"ctrl", Key::LeftControl}, {"control", Key::LeftControl}, {"lctrl", Key::LeftControl},
        {"shift", Key::LeftShift}, {"alt", Key::LeftAlt}, {"del", Key::Delete},
    };
    // The input is already lower case, so an alias must be written in lower case to match.
    for (const Alias& a : ALIASES)
        if (n == a.name) return a.key;
    // Needs Alpha0 to Alpha9 to be consecutive: "7" gives Alpha0 + 7 = Alpha7.
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<Key>(static_cast<int>(Key::Alpha0) + (n[0] - '0'));
    return Key::None;
}

std::string KeyName(Key k) {
    size_t i = static_cast<size_t>(k);
    // Key::Count and anything beyond it give "None" instead of reading past the table.
    return i < static_cast<size_t>(Key::Count) ? KEY_NAMES[i] : "None";
}

void Codec<Key>::Read(Key& v, const Json& j, LoadContext& c) {
    if (!j.is_string()) c.Fail("expected a key name, found " + JsonTypeName(j));
    Key k = KeyFromName(j.get<std::string>());
    // KeyFromName returns None both for "None" and for unknown names, so the text itself decides;
    // only the exact spelling "None" is accepted.
    if (k == Key::None && j.get<std::string>() != "None") c.Fail("unknown key '" + j.get<std::string>() + "'");
    v = k;
}

}  // namespace ct
