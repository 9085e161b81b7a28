/*
 * Builds the quality drop-down as one object with a caption and a gear icon as children. The
 * drop-down finds its caption by full path, so the result has to hang under an object named
 * "Canvas".
 */
#include "scene/Settings.h"

namespace scene {

J QualityMenu() {
    auto rect = [](J anchorMin, J anchorMax, J pivot, J pos, J size) {
        return Comp("RectTransform", {{"anchorMin", std::move(anchorMin)}, {"anchorMax", std::move(anchorMax)}, {"pivot", std::move(pivot)},
                                      {"anchoredPosition", std::move(pos)}, {"sizeDelta", std::move(size)}});
    };
    J menu = Obj("Quality");
    // Anchor and pivot are both the top right corner: the box ends 16 units from the right edge
    // and starts 120 below the top.
    AddComp(menu, rect(V2(1, 1), V2(1, 1), V2(1, 1), V2(-16, -120), V2(168, 34)));
    AddComp(menu, Comp("Image", {{"color", C4(0, 0, 0, 0.5f)}, {"cornerRadius", 8}}));
    AddComp(menu, Comp("Dropdown", {{"captionText", "Canvas/Quality/Label"}, {"itemHeight", 34}}));
    AddComp(menu, Comp("QualityDropdown"));
    J label = Obj("Label");
    AddComp(label, rect(V2(0, 0), V2(1, 1), V2(0.5f, 0.5f), V2(0, 0), V2(0, 0)));
    AddComp(label, Comp("Text", {{"text", "Medium"}, {"fontSize", 16}, {"alignment", "MiddleCenter"}, {"color", C4(1, 1, 1, 0.95f)}}));
    AddChild(menu, label);
    J gear = Obj("Icon");
    AddComp(gear, rect(V2(0, 0), V2(0, 1), V2(0, 0.5f), V2(8, 0), V2(28, 0)));
    // Lets clicks on the gear through to the drop-down.
    AddComp(gear, Comp("Text", {{"text", "⚙️"}, {"fontSize", 16}, {"alignment", "MiddleCenter"}, {"raycastTarget", false}}));
    AddChild(menu, gear);
    return menu;
}

}  // namespace scene
