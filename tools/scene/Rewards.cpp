/*
 * Builds the rewards part of the game's canvas as one JSON tree: an open button and a panel
 * holding a seven-day calendar, a daily claim form and a result popup. Small helpers make the
 * rectangles, labels, buttons and boxes, and the main function nests them. Three components on the
 * outer object then drive it, finding their widgets through path strings. Those paths repeat the
 * object names by hand, so renaming or moving an object means changing its path as well.
 */
#include "scene/Rewards.h"

namespace scene {

namespace {

// Places a rectangle of fixed size against one point of its parent: both anchors are the same (ax,
// ay), so w and h are the real size. (px, py) is the point of the rectangle that lands at offset
// (x, y). With y pointing up, offsets from a top anchor are negative: At(1, 1, 1, 1, -14, -12, 56,
// 52) leaves 14 to the right and 12 above.
J At(float ax, float ay, float px, float py, float x, float y, float w, float h) {
    return Comp("RectTransform", {{"anchorMin", V2(ax, ay)}, {"anchorMax", V2(ax, ay)}, {"pivot", V2(px, py)},
                                  {"anchoredPosition", V2(x, y)}, {"sizeDelta", V2(w, h)}});
}
// Stretches over the whole parent. With the anchors at opposite corners, sizeDelta is the
// difference from the parent's size, so zero means equal to it.
J Fill() { return Comp("RectTransform", {{"anchorMin", V2(0, 0)}, {"anchorMax", V2(1, 1)}, {"sizeDelta", V2(0, 0)}}); }

J Label(const std::string& name, const std::string& text, int size, J rect, const std::string& align = "MiddleCenter",
        J color = C4(1, 1, 1), bool bold = true) {
    J o = Obj(name);
    AddComp(o, std::move(rect));
    J f = {{"text", text}, {"fontSize", size}, {"alignment", align}, {"color", std::move(color)}};
    if (bold) f["fontStyle"] = "Bold";
    AddComp(o, Comp("Text", f));
    return o;
}

// `sprite` is a texture name without folder or extension. The caption is a child named "Text" that
// covers the whole button.
J TextButton(const std::string& name, const std::string& text, int size, J rect, const std::string& sprite = "ui_button") {
    J b = Obj(name);
    AddComp(b, std::move(rect));
    AddComp(b, Comp("Image", {{"sprite", "textures/" + sprite + ".png"}}));
    AddComp(b, Comp("Button"));
    AddChild(b, Label("Text", text, size, Fill()));
    return b;
}

// A translucent backdrop that groups widgets. It is not a raycast target, so it does not catch
// clicks itself.
J DarkBox(const std::string& name, J rect, float alpha = 0.35f) {
    J o = Obj(name);
    AddComp(o, std::move(rect));
    AddComp(o, Comp("Image", {{"color", C4(0, 0, 0, alpha)}, {"cornerRadius", 12}, {"raycastTarget", false}}));
    return o;
}

// One calendar day: the bomb it gives and how many are added to the stock.
struct Day {
    std::string bomb;
    int stock;
};

}  // namespace

// The result must be attached under an object named "Canvas", because the paths below start there.
// `bombNames` must hold at least one name, since the calendar takes an index modulo its size.
// `catalogue` is passed on unchanged to both reward managers.
J RewardsInterface(const std::string& catalogue, const std::vector<std::string>& bombNames) {
    const std::string root = "Canvas/Rewards";
    const std::string panel = root + "/Rewards Panel";
    J ui = Obj("Rewards");
    AddComp(ui, Fill());

    // The button sits left of the customise and lamp buttons.
    AddChild(ui, TextButton("Rewards Button", "🎁", 30, At(1, 1, 1, 1, -232, -16, 64, 64)));

    J p = Obj("Rewards Panel");
    AddComp(p, At(0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1060, 600));
    AddComp(p, Comp("Image", {{"sprite", "textures/ui_panel.png"}}));
    AddChild(p, Label("Title", "🎁 Rewards", 32, At(0.5f, 1, 0.5f, 1, 0, -12, 600, 44)));
    AddChild(p, TextButton("Close", "✖", 26, At(1, 1, 1, 1, -14, -12, 56, 52), "ui_button_red"));

    // The calendar: seven days in a row, what each gives under its number.
    std::vector<Day> days;
    const int amounts[7] = {2, 3, 3, 4, 5, 6, 10};
    // Names repeat when there are fewer than seven: with three, the days use 0, 1, 2, 0, 1, 2, 0.
    for (int i = 0; i < 7; ++i) days.push_back({bombNames[static_cast<size_t>(i) % bombNames.size()], amounts[i]});
    J week = DarkBox("Weekly", At(0.5f, 1, 0.5f, 1, 0, -64, 1010, 262));
    AddChild(week, Label("Heading", "📅 7-day calendar", 22, At(0, 1, 0, 1, 16, -6, 400, 32), "MiddleLeft"));
    J records = J::array();
    for (int i = 0; i < 7; ++i) {
        std::string name = "Day " + std::to_string(i + 1);
        J b = Obj(name);
        // Buttons are 128 wide at a step of 144, leaving gaps of 16. The centres run from -432
        // through 0 on day 4 to 432, so the row spans 992 of the box's 1010.
        AddComp(b, At(0.5f, 1, 0.5f, 1, -432.0f + 144.0f * static_cast<float>(i), -44, 128, 132));
        AddComp(b, Comp("Image", {{"sprite", std::string("textures/") + (i == 6 ? "ui_button_red" : "ui_button_green") + ".png"}}));
        AddComp(b, Comp("Button"));
        AddChild(b, Label("Number", name, 22, At(0.5f, 1, 0.5f, 1, 0, -8, 124, 30)));
        AddChild(b, Label("Reward", days[static_cast<size_t>(i)].bomb + "\n+" + std::to_string(days[static_cast<size_t>(i)].stock), 18,
                          At(0.5f, 0, 0.5f, 0, 0, 10, 124, 70)));
        AddChild(week, b);
        // Records are appended in day order, and each points at the button just built, so `name`
        // has to be the same in both places.
        records.push_back({{"rewardName", days[static_cast<size_t>(i)].bomb},
                           {"addStock", days[static_cast<size_t>(i)].stock},
                           {"dayButton", panel + "/Weekly/" + name}});
    }
    AddChild(week, Label("Info", "", 20, At(0, 0, 0, 0, 16, 10, 760, 58), "MiddleLeft", C4(1, 0.95f, 0.7f)));
    AddChild(week, TextButton("Reset", "🔄 Reset", 18, At(1, 0, 1, 0, -14, 14, 150, 48), "ui_button_red"));
    AddChild(p, week);

    // The daily claim: a bomb, an amount, Claim.
    J daily = DarkBox("Daily", At(0.5f, 0, 0.5f, 0, 0, 22, 1010, 220));
    AddChild(daily, Label("Heading", "☀️ Daily claim", 22, At(0, 1, 0, 1, 16, -6, 400, 32), "MiddleLeft"));
    AddChild(daily, Label("Bomb Label", "Bomb", 18, At(0, 1, 0, 1, 20, -50, 260, 26), "MiddleLeft"));
    J dd = Obj("Bomb Dropdown");
    AddComp(dd, At(0, 1, 0, 1, 20, -80, 260, 52));
    AddComp(dd, Comp("Image", {{"color", C4(1, 1, 1, 0.95f)}, {"cornerRadius", 8}}));
    AddComp(dd, Comp("Dropdown", {{"captionText", panel + "/Daily/Bomb Dropdown/Caption"}, {"itemHeight", 44}}));
    AddChild(dd, Label("Caption", "", 20, Comp("RectTransform", {{"anchorMin", V2(0, 0)}, {"anchorMax", V2(1, 1)},
                                                                 {"sizeDelta", V2(-24, 0)}}),
                       "MiddleLeft", C4(0.15f, 0.15f, 0.18f)));
    AddChild(daily, dd);
    AddChild(daily, Label("Amount Label", "Amount", 18, At(0, 1, 0, 1, 300, -50, 200, 26), "MiddleLeft"));
    J field = Obj("Amount");
    AddComp(field, At(0, 1, 0, 1, 300, -80, 200, 52));
    AddComp(field, Comp("Image", {{"color", C4(1, 1, 1, 0.95f)}, {"cornerRadius", 8}}));
    // Both paths refer to children added just below. Six characters limit the amount to 999999.
    AddComp(field, Comp("InputField", {{"textComponent", panel + "/Daily/Amount/Text"},
                                       {"placeholder", panel + "/Daily/Amount/Placeholder"},
                                       {"contentType", "IntegerNumber"},
                                       {"characterLimit", 6}}));
    // Text and placeholder share this rectangle, 24 narrower than the field, so the hint sits
    // exactly where typed digits appear. The hint "1" is only shown; the text itself starts empty.
    J inner = Comp("RectTransform", {{"anchorMin", V2(0, 0)}, {"anchorMax", V2(1, 1)}, {"sizeDelta", V2(-24, 0)}});
    AddChild(field, Label("Text", "", 20, inner, "MiddleLeft", C4(0.15f, 0.15f, 0.18f)));
    AddChild(field, Label("Placeholder", "1", 20, inner, "MiddleLeft", C4(0.5f, 0.5f, 0.55f), false));
    AddChild(daily, field);
    AddChild(daily, TextButton("Claim", "✔ Claim", 24, At(0, 1, 0, 1, 530, -80, 190, 52), "ui_button_green"));
    AddChild(daily, Label("Info", "", 20, At(0, 0, 0, 0, 20, 12, 960, 62), "MiddleLeft", C4(1, 0.95f, 0.7f)));
    AddChild(p, daily);

    // The calendar's result, over everything else in the panel.
    J popup = Obj("Reward Popup");
    AddComp(popup, At(0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 520, 330));
    AddComp(popup, Comp("Image", {{"sprite", "textures/ui_panel.png"}}));
    AddChild(popup, Label("Text", "", 24, At(0.5f, 1, 0.5f, 1, 0, -20, 480, 220), "UpperCenter", C4(1, 1, 1), false));
    AddChild(popup, TextButton("OK", "OK", 26, At(0.5f, 0, 0.5f, 0, 0, 16, 180, 58), "ui_button_green"));
    // Added after the calendar and the daily box, since later siblings are drawn on top.
    AddChild(p, popup);
    AddChild(ui, p);

    // The components sit on the outer object and not on the panel, so hiding the panel does not
    // take them with it.
    AddComp(ui, Comp("RewardsMenu", {{"rewardsPanel", panel}, {"openButton", root + "/Rewards Button"},
                                     {"closeButton", panel + "/Close"}}));
    AddComp(ui, Comp("WeeklyRewardManager", {{"bombUIManager", catalogue},
                                             {"dailyRewards", records},
                                             {"infoText", panel + "/Weekly/Info"},
                                             {"resetButton", panel + "/Weekly/Reset"},
                                             {"rewardPopup", panel + "/Reward Popup"},
                                             {"popupText", panel + "/Reward Popup/Text"},
                                             {"closePopupButton", panel + "/Reward Popup/OK"}}));
    AddComp(ui, Comp("DailyRewardManager", {{"bombUIManager", catalogue},
                                            {"bombDropdown", panel + "/Daily/Bomb Dropdown"},
                                            {"addAmountField", panel + "/Daily/Amount"},
                                            {"claimButton", panel + "/Daily/Claim"},
                                            {"infoText", panel + "/Daily/Info"}}));
    return ui;
}

}  // namespace scene
