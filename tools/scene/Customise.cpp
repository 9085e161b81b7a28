/*
 * Builds the town hall, fountain and shop signs, the interface for changing their look, and a
 * small demo scene, all as JSON. Box and the interface helpers make the pieces, and the public
 * functions place them and wire them up. Wiring goes by path strings: a component names its
 * buttons and sliders as "Canvas/...", and each object must be created under exactly that name and
 * parent. The tag "color" sets the hall, the basin and the signs apart from the other boxes.
 * CustomiseFiles supplies the materials that the tagged pieces use.
 */
#include "scene/Customise.h"

namespace scene {

namespace {

// The mesh is passed with its full name, "builtin:" included. Every piece gets a box collider with
// default fields, the cylinders of the fountain too.
J Box(const std::string& name, const std::string& mesh, J position, J scale, const std::string& material) {
    J o = Obj(name);
    o["position"] = std::move(position);
    o["scale"] = std::move(scale);
    AddComp(o, Comp("MeshFilter", {{"mesh", mesh}}));
    AddComp(o, Comp("MeshRenderer", {{"sharedMaterials", J::array({Mat(material)})}}));
    AddComp(o, Comp("BoxCollider"));
    return o;
}

// The texture is a bare name, so "plaster" becomes "textures/plaster.png". The first two numbers
// of _MainTex_ST are the tiling and the last two the offset: 3 and 2 repeat the image three times
// across and twice up, unshifted.
J Material(const std::string& texture, J color, float tileX, float tileY) {
    return {{"shader", "Standard"},
            {"_MainTex", "textures/" + texture + ".png"},
            {"_MainTex_ST", J::array({tileX, tileY, 0, 0})},
            {"_Color", std::move(color)},
            {"_Glossiness", 0.15}};
}

// ---- interface pieces ----

J At(float ax, float ay, float px, float py, float x, float y, float w, float h) {
    // Both anchors are the same point, so sizeDelta is the plain width and height. The pivot is
    // the spot of the rectangle that lands on (x, y): At(1, 1, 1, 1, -160, -16, 64, 64) puts the
    // top right corner of a 64-unit square 160 left of and 16 below the parent's top right corner.
    return Comp("RectTransform", {{"anchorMin", V2(ax, ay)}, {"anchorMax", V2(ax, ay)}, {"pivot", V2(px, py)},
                                  {"anchoredPosition", V2(x, y)}, {"sizeDelta", V2(w, h)}});
}

J Caption(const std::string& name, const std::string& text, int size, J rect, J color = C4(1, 1, 1)) {
    J o = Obj(name);
    AddComp(o, std::move(rect));
    AddComp(o, Comp("Text", {{"text", text}, {"fontSize", size}, {"alignment", "MiddleCenter"}, {"color", std::move(color)},
                             {"fontStyle", "Bold"}}));
    return o;
}

// A null click leaves onClick out altogether. Most buttons here are made that way, because a
// component finds them by path; only the one that opens the texture panel passes a click.
J TextButton(const std::string& name, const std::string& text, J rect, const std::string& sprite = "ui_button", J click = nullptr) {
    J b = Obj(name);
    AddComp(b, std::move(rect));
    AddComp(b, Comp("Image", {{"sprite", "textures/" + sprite + ".png"}}));
    J f = J::object();
    if (!click.is_null()) f["onClick"] = std::move(click);
    AddComp(b, Comp("Button", f));
    // Anchors from 0 to 1 with no extra size make the caption fill the button, whatever size the
    // button has.
    AddChild(b, Caption("Text", text, 20, Comp("RectTransform", {{"anchorMin", V2(0, 0)}, {"anchorMax", V2(1, 1)}, {"sizeDelta", V2(0, 0)}})));
    return b;
}

// Hangs from the middle of the right edge, so a negative x moves it left. The texture panel at -84
// with width 290 ends at -374, and the colour panel at -384 leaves a gap of 10 beside it.
J Panel(const std::string& name, const std::string& title, float x, float w, float h) {
    J p = Obj(name);
    AddComp(p, At(1, 0.5f, 1, 0.5f, x, 40, w, h));
    AddComp(p, Comp("Image", {{"sprite", "textures/ui_panel.png"}}));
    AddChild(p, Caption("Title", title, 24, At(0.5f, 1, 0.5f, 1, 0, -12, w - 20, 34)));
    return p;
}

// A channel slider with its letter, from 0 to 1.
J ChannelSlider(const std::string& path, const std::string& name, const std::string& letter, float y, J fillColor) {
    // The path must be that of the parent the slider is added to, since the fill and handle are
    // found as path/name/Fill and path/name/Handle. Moving the slider 14 to the right leaves room
    // for the letter on its left.
    J s = Obj(name);
    AddComp(s, At(0.5f, 1, 0.5f, 1, 14, y, 220, 26));
    AddComp(s, Comp("Image", {{"sprite", "textures/slider_track.png"}, {"color", C4(1, 1, 1, 0.9f)}}));
    AddComp(s, Comp("Slider", {{"minValue", 0}, {"maxValue", 1}, {"value", 1},
                               {"fillRect", path + "/" + name + "/Fill"}, {"handleRect", path + "/" + name + "/Handle"}}));
    J fill = Obj("Fill");
    AddComp(fill, Comp("RectTransform", {{"anchorMin", V2(0, 0.25f)}, {"anchorMax", V2(1, 0.75f)}, {"sizeDelta", V2(0, 0)}}));
    // Fill and handle let the pointer through, so a press anywhere along the slider reaches the
    // track image on the slider itself.
    AddComp(fill, Comp("Image", {{"color", std::move(fillColor)}, {"raycastTarget", false}}));
    AddChild(s, fill);
    J handle = Obj("Handle");
    AddComp(handle, At(0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 34, 34));
    AddComp(handle, Comp("Image", {{"sprite", "textures/slider_knob.png"}, {"raycastTarget", false}}));
    AddChild(s, handle);
    AddChild(s, Caption("Letter", letter, 20, At(0, 0.5f, 1, 0.5f, -8, 0, 30, 30)));
    return s;
}

}  // namespace

std::vector<J> CustomiseLandmarks() {
    // The town hall faces the south street from beyond it, in the first view of the town.
    J hall = Obj("Town Hall");
    // The parts below are placed relative to this point and stack from the ground: the body is 9
    // high and centred at 4.5, and the roof, 0.8 thick and centred at 9.4, rests on it at 9. A
    // change of height has to be passed on to the roof and the tower.
    hall["position"] = V3(-8.5f, 0, -66);
    J body = Box("Hall", "builtin:cube", V3(0, 4.5f, 0), V3(15, 9, 9), "town_hall");
    body["tag"] = "color";
    AddChild(hall, body);
    AddChild(hall, Box("Roof", "builtin:cube", V3(0, 9.4f, 0), V3(16, 0.8f, 10), "roof_flat"));
    AddChild(hall, Box("Tower", "builtin:cube", V3(0, 12, 0), V3(3.4f, 6, 3.4f), "plaster_white"));
    AddChild(hall, Box("Steps", "builtin:cube", V3(0, 0.25f, 5.2f), V3(8, 0.5f, 1.6f), "pavement"));

    // The fountain in the middle of the south-west block, between its trees.
    J fountain = Obj("Fountain");
    fountain["position"] = V3(-25, 0, -25);
    J basin = Box("Basin", "builtin:cylinder", V3(0, 0.45f, 0), V3(6, 0.45f, 6), "fountain_stone");
    // The pillar shares the basin's material, but only the basin carries the tag.
    basin["tag"] = "color";
    AddChild(fountain, basin);
    AddChild(fountain, Box("Pillar", "builtin:cylinder", V3(0, 1.6f, 0), V3(0.8f, 1.2f, 0.8f), "fountain_stone"));
    AddChild(fountain, Box("Bowl", "builtin:cylinder", V3(0, 2.8f, 0), V3(2.4f, 0.15f, 2.4f), "metal"));
    return {hall, fountain};
}

// Changes the town in place. Only direct children are searched and the names must match exactly; a
// house that is not found is passed over silently. Calling it twice would hang a second sign on
// each house.
void AddShopSigns(J& town) {
    // Houses 25 to 27 stand along the south outer street, first in the view.
    for (J& house : town["children"]) {
        std::string name = house.value("name", "");
        if (name != "House 25" && name != "House 26" && name != "House 27") continue;
        // The position is relative to the house, so the sign turns and moves with it.
        J sign = Box("Shop Sign", "builtin:cube", V3(0, 3.4f, -4.3f), V3(5.5f, 1.1f, 0.25f), "shop_sign");
        sign["tag"] = "color";
        AddChild(house, sign);
    }
}

J CustomiseInterface() {
    // Assumes the caller adds the returned object to one named "Canvas"; under any other parent
    // the paths below lead nowhere.
    const std::string root = "Canvas/Customise";
    J ui = Obj("Customise");
    AddComp(ui, Comp("RectTransform", {{"anchorMin", V2(0, 0)}, {"anchorMax", V2(1, 1)}, {"sizeDelta", V2(0, 0)}}));

    // The colour picker lives on the always-present container, so the saved colour returns at the
    // start even before the panels are opened.
    const std::string picker = root + "/Colour Panel";
    // Each path names an object built further down. All but openPickerButton lie in the colour
    // panel; that button sits in the texture panel, so the picker is reached from there.
    AddComp(ui, Comp("PermanentColorChangerf", {{"colorPickerPanel", picker},
                                               {"redSlider", picker + "/Red"},
                                               {"greenSlider", picker + "/Green"},
                                               {"blueSlider", picker + "/Blue"},
                                               {"alphaSlider", picker + "/Alpha"},
                                               {"colorPreview", picker + "/Preview"},
                                               {"applyButton", picker + "/Apply"},
                                               {"cancelButton", picker + "/Cancel"},
                                               {"openPickerButton", root + "/Texture Panel/Colour"}}));

    // Opening is wired as a click action because the component has no field set for an open
    // button, and it sits on a panel that starts inactive.
    J open = TextButton("Customise Button", "🎨", At(1, 1, 1, 1, -160, -16, 64, 64), "ui_button",
                        J::array({{{"target", root + "/Texture Panel"}, {"component", "CompleteTextureChanger"},
                                   {"operation", "OpenTexturePanel"}}}));
    AddChild(ui, open);

    const std::string panel = root + "/Texture Panel";
    J tex = Panel("Texture Panel", "🖌️ Texture", -84, 290, 330);
    tex["active"] = false;
    AddComp(tex, Comp("CompleteTextureChanger", {{"texturePanel", panel},
                                                 {"previousButton", panel + "/Previous"},
                                                 {"nextButton", panel + "/Next"},
                                                 {"cancelButton", panel + "/Close"},
                                                 {"browseButton", panel + "/Browse"},
                                                 {"saveButton", panel + "/Save"},
                                                 {"textureFilterMode", "Trilinear"}}));
    // Previous and Next are 110 wide at -62 and 62, so they span -117 to 117 with a gap of 14 and
    // line up with the 234-wide buttons below.
    AddChild(tex, TextButton("Previous", "◀", At(0.5f, 1, 0.5f, 1, -62, -60, 110, 52)));
    AddChild(tex, TextButton("Next", "▶", At(0.5f, 1, 0.5f, 1, 62, -60, 110, 52)));
    AddChild(tex, TextButton("Browse", "📂 Browse…", At(0.5f, 1, 0.5f, 1, 0, -122, 234, 50)));
    AddChild(tex, TextButton("Save", "💾 Save", At(0.5f, 1, 0.5f, 1, 0, -180, 234, 50), "ui_button_green"));
    AddChild(tex, TextButton("Colour", "🎨 Colour…", At(0.5f, 1, 0.5f, 1, 0, -238, 234, 50)));
    AddChild(tex, TextButton("Close", "✖ Close", At(0.5f, 0, 0.5f, 0, 0, 14, 234, 46), "ui_button_red"));
    AddChild(ui, tex);

    J col = Panel("Colour Panel", "🎨 Colour", -384, 290, 330);
    // The names must match the slider paths given to PermanentColorChangerf. Rows are 40 apart and
    // 26 high, which leaves 14 between them.
    AddChild(col, ChannelSlider(picker, "Red", "R", -62, C4(0.95f, 0.25f, 0.2f)));
    AddChild(col, ChannelSlider(picker, "Green", "G", -102, C4(0.3f, 0.85f, 0.3f)));
    AddChild(col, ChannelSlider(picker, "Blue", "B", -142, C4(0.3f, 0.5f, 1)));
    AddChild(col, ChannelSlider(picker, "Alpha", "A", -182, C4(0.85f, 0.85f, 0.85f)));
    J preview = Obj("Preview");
    AddComp(preview, At(0.5f, 1, 0.5f, 1, 0, -236, 234, 50));
    AddComp(preview, Comp("Image", {{"cornerRadius", 10}, {"raycastTarget", false}}));
    AddChild(col, preview);
    AddChild(col, TextButton("Apply", "✔ Apply", At(0.5f, 0, 0.5f, 0, -62, 14, 114, 46), "ui_button_green"));
    AddChild(col, TextButton("Cancel", "✖ Cancel", At(0.5f, 0, 0.5f, 0, 62, 14, 114, 46), "ui_button_red"));
    AddChild(ui, col);
    return ui;
}

std::vector<AssetFile> CustomiseFiles() {
    // The materials come before the demo scene, whose signs use shop_sign.
    std::vector<AssetFile> files = {
        {"materials/town_hall.json", Material("plaster", C4(1, 0.93f, 0.8f), 3, 2)},
        {"materials/fountain_stone.json", Material("pavement", C4(0.85f, 0.85f, 0.88f), 2, 1)},
        {"materials/shop_sign.json", Material("plaster", C4(0.95f, 0.75f, 0.3f), 1, 1)},
    };

    // The demo: three signs sharing one material and the carousel that re-textures them.
    J demo;
    // The value starts as null and becomes an object with this first keyed assignment.
    demo["comment"] =
        "The simple texture carousel alone: three shop signs share one material, so the previous and next buttons "
        "re-texture all three. Written by tools/make_scene.cpp.";
    J objects = J::array();
    J cam = Obj("Main Camera");
    cam["tag"] = "MainCamera";
    cam["position"] = V3(0, 3, -11);
    cam["rotation"] = V3(8, 0, 0);
    AddComp(cam, Comp("Camera", {{"fieldOfView", 50}}));
    objects.push_back(cam);
    J sun = Obj("Sun");
    sun["rotation"] = V3(40, -30, 0);
    AddComp(sun, Comp("Light", {{"type", "Directional"}, {"intensity", 1.1}}));
    objects.push_back(sun);
    // One unit thick and centred at -0.5, so the walking surface is at height 0.
    J floor = Box("Floor", "builtin:cube", V3(0, -0.5f, 0), V3(30, 1, 30), "pavement");
    objects.push_back(floor);
    for (int i = 0; i < 3; ++i) {
        // Signs 1 to 3 stand at x = -5, 0 and 5; each is 4 wide, so a gap of 1 stays between
        // neighbours.
        J sign = Box("Sign " + std::to_string(i + 1), "builtin:cube", V3(-5.0f + 5.0f * static_cast<float>(i), 2, 0), V3(4, 2.4f, 0.3f),
                     "shop_sign");
        sign["tag"] = "color";
        objects.push_back(sign);
    }
    J canvas = Obj("Canvas");
    AddComp(canvas, Comp("Canvas", {{"referenceResolution", V2(1280, 720)}, {"matchWidthOrHeight", 0.5}}));
    J panel = Obj("Texture Panel");
    AddComp(panel, At(0.5f, 0, 0.5f, 0, 0, 20, 420, 80));
    AddComp(panel, Comp("Image", {{"sprite", "textures/ui_panel.png"}}));
    // The demo has no Customise container, so the paths run straight from Canvas to the panel. The
    // textures are a fixed list, and there is no Browse or Save button.
    AddComp(panel, Comp("SimpleTextureChanger", {{"texturePanel", "Canvas/Texture Panel"},
                                               {"previousButton", "Canvas/Texture Panel/Previous"},
                                               {"nextButton", "Canvas/Texture Panel/Next"},
                                               {"cancelButton", "Canvas/Texture Panel/Close"},
                                               {"manualTextureList", J::array({"textures/brick.png", "textures/bark.png",
                                                                               "textures/roof_tiles.png"})}}));
    AddChild(panel, TextButton("Previous", "◀", At(0.5f, 0.5f, 0.5f, 0.5f, -140, 0, 120, 56)));
    AddChild(panel, TextButton("Next", "▶", At(0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 120, 56)));
    AddChild(panel, TextButton("Close", "✖", At(0.5f, 0.5f, 0.5f, 0.5f, 140, 0, 120, 56), "ui_button_red"));
    AddChild(canvas, panel);
    objects.push_back(canvas);
    // This copies the array, so an object pushed after this point would be missing from the file.
    demo["objects"] = objects;
    files.push_back({"scenes/CustomiseDemo.json", demo});
    return files;
}

}  // namespace scene
