/*
 * Builds the splash, loading and main menu scenes as JSON and writes them, and builds the pause
 * menu and loader objects for the game scene. Small helpers turn positions, images, texts and
 * buttons into checked components, and the scene functions nest these under a canvas. Objects
 * refer to each other by path, such as "Canvas/Loading Panel/Bar", so renaming or moving one means
 * changing each string that names it. Children are copied into their parent, so an object has to
 * be finished before it is added.
 */
#include "flow.h"

#include "scene/Ads.h"
#include "scene/SceneJson.h"

#include <cmath>
#include <fstream>
#include <iostream>

namespace flow {

namespace fs = std::filesystem;

namespace {

using scene::C4;
using scene::Comp;
using scene::V2;

// Components keep the order given, and later edits count on it: index 0 is the rectangle and index
// 1 the image or text. Empty lists write no key at all.
J Obj(const std::string& name, std::vector<J> comps = {}, std::vector<J> children = {}) {
    J o;
    o["name"] = name;
    if (!comps.empty()) o["components"] = comps;
    if (!children.empty()) o["children"] = children;
    return o;
}
// Passing a named object adds a copy, so later changes to that variable don't reach the parent.
// Code that edits afterwards goes through the parent's "children" instead.
void Child(J& parent, J child) { scene::AddChild(parent, std::move(child)); }
// Arguments run anchor min, anchor max, pivot, position, size. On an axis where the two anchors
// differ, the size is added to the stretched length: -12 with a centred pivot leaves 6 units free
// on each side.
J Rect(float aminX, float aminY, float amaxX, float amaxY, float px, float py, float x, float y, float w, float h) {
    return Comp("RectTransform", {{"anchorMin", V2(aminX, aminY)}, {"anchorMax", V2(amaxX, amaxY)}, {"pivot", V2(px, py)},
                                  {"anchoredPosition", V2(x, y)}, {"sizeDelta", V2(w, h)}});
}
// Both anchors are the same point, so w and h are the real size and x and y run from that point to
// the rectangle's centre.
J At(float ax, float ay, float x, float y, float w, float h) { return Rect(ax, ay, ax, ay, 0.5f, 0.5f, x, y, w, h); }
J Fill() { return Rect(0, 0, 1, 1, 0.5f, 0.5f, 0, 0, 0, 0); }
// An empty sprite name gives a plain coloured rectangle. The raycast and corner keys are written
// only when they differ from the defaults here, which leaves the component's own defaults in
// force.
J Img(const std::string& sprite, J color = C4(1, 1, 1), bool raycast = true, float corner = 0) {
    J f;
    if (!sprite.empty()) f["sprite"] = "textures/" + sprite + ".png";
    f["color"] = std::move(color);
    if (!raycast) f["raycastTarget"] = false;
    if (corner > 0) f["cornerRadius"] = corner;
    return Comp("Image", f);
}
J Txt(const std::string& text, int size, J color = C4(1, 1, 1), bool bold = false, const std::string& align = "MiddleCenter") {
    J f = {{"text", text}, {"fontSize", size}, {"alignment", align}, {"color", color}};
    if (bold) f["fontStyle"] = "Bold";
    return Comp("Text", f);
}
// The text component is at index 1, where the main menu reaches in to change font size and
// wrapping.
J Label(const std::string& name, const std::string& text, int size, J rect, J color = C4(1, 1, 1), bool bold = false) {
    return Obj(name, {std::move(rect), Txt(text, size, std::move(color), bold)});
}
// Null args leave the key out, for operations without parameters; otherwise args is an array, as
// in ["MainMenu"].
J Call(const std::string& target, const std::string& component, const std::string& op, J args = nullptr) {
    J c = {{"target", target}, {"component", component}, {"operation", op}};
    if (!args.is_null()) c["args"] = std::move(args);
    return c;
}
// A button with a caption; `calls` run on click (the click sound first, where there is one).
J Btn(const std::string& name, const std::string& caption, J rect, const std::string& sprite, J calls, bool hover = true) {
    // The calls are an array and keep their order. The caption becomes child 0, which the theme
    // buttons rely on.
    J b = Obj(name, {std::move(rect), Img(sprite), Comp("Button", {{"onClick", std::move(calls)}})});
    if (hover) b["components"].push_back(Comp("UIButtonHoverSound"));
    Child(b, Label("Text", caption, 28, Fill(), C4(1, 1, 1), true));
    return b;
}
// A horizontal bar: the track, a fill stretched to the value, no handle.
J Bar(const std::string& name, const std::string& path, J rect, J fillColor) {
    // The slider finds its fill by full path, so `path` has to be the place where the caller
    // really puts this bar, its own name included.
    J bar = Obj(name, {std::move(rect), Img("slider_track", C4(1, 1, 1, 0.9f)),
                       Comp("Slider", {{"fillRect", path + "/Fill Area/Fill"}, {"interactable", false}})});
    J area = Obj("Fill Area", {Rect(0, 0, 1, 1, 0.5f, 0.5f, 0, 0, -12, -12)});
    // Both horizontal anchors are 0, so the fill has no width until the slider stretches it.
    Child(area, Obj("Fill", {Rect(0, 0, 0, 1, 0, 0.5f, 0, 0, 0, 0), Img("", std::move(fillColor), false, 8)}));
    Child(bar, area);
    return bar;
}
// A higher order draws on top. The game scene uses -1 for the pause button, 10 for the pause menu
// and 20 for the loader.
J Canvas(const std::string& name, int order = 0) {
    return Obj(name, {Comp("Canvas", {{"referenceResolution", V2(1280, 720)}, {"matchWidthOrHeight", 0.5}, {"sortingOrder", order}})});
}
J Camera(J background) {
    J cam = Obj("Main Camera", {Comp("Camera", {{"clearFlags", "SolidColor"}, {"backgroundColor", std::move(background)}}),
                                Comp("AudioListener")});
    cam["tag"] = "MainCamera";
    return cam;
}
// The notice shown while the device reports no network route.
J OfflineNotice(const std::string& name, const std::string& tag = "") {
    // Starts inactive, so it stays hidden until something switches it on. The two splash cards
    // pass its path to their gate component; the loading and menu scenes give it a tag instead.
    J n = Obj(name, {At(0.5f, 0.5f, 0, -200, 760, 120), Img("", C4(0.55f, 0.08f, 0.08f, 0.92f), true, 18)});
    n["active"] = false;
    if (!tag.empty()) n["tag"] = tag;
    Child(n, Label("Title", "📡 No internet connection", 30, At(0.5f, 1, 0, -34, 720, 44), C4(1, 1, 1), true));
    Child(n, Label("Text", "Turn on Wi-Fi or mobile data to continue.", 22, At(0.5f, 0, 0, 34, 720, 36), C4(1, 0.9f, 0.85f)));
    return n;
}
// Says what the route report is when it is forced on the command line.
// On a dark pill, so that it reads on the light studio card as on the dark splashes.
J RouteNote() {
    J note = Obj("Route Note", {At(0.5f, 0, 0, 26, 780, 34), Img("", C4(0, 0, 0, 0.6f), false, 14), Comp("NetworkRouteNote")});
    Child(note, Label("Text", "", 16, Fill(), C4(1, 1, 0.75f)));
    return note;
}

J SceneDoc(const std::string& comment, J objects) { return J{{"comment", comment}, {"objects", std::move(objects)}}; }

// Shared by the loading splash and the main menu's loading panel.
const std::vector<std::string> TIPS = {
    "Tip: tap the ground to place the target marker, then press DROP.",
    "Tip: the left joystick moves the camera, the right one turns it.",
    "Tip: an empty bomb type can be refilled by watching a short ad.",
    "Tip: the nuke's shock wave grows — watch it from a distance.",
    "Tip: press R to flatten the terrain again, C to save a screenshot.",
    "Tip: lasers sweep; aim them down a street for the longest trail.",
};
const std::vector<std::string> FACTS = {
    "Cratertown has nine blocks, and every house is built from separate walls, floors and roofs.",
    "Craters are dug into the real terrain height map; scorch marks are painted into its texture.",
    "Cars follow waypoint loops around the blocks until something lands on them.",
    "The absorb bomb pulls loose building parts into an orbit before it hurls them away.",
    "The destruction counter compares what is standing with what stood on the first frame.",
};

// The gate on the "Splash" object holds the path of the offline notice, so the canvas and the
// notice have to keep their names.
J Splash() {
    J objects = J::array();
    objects.push_back(Camera(C4(0.05f, 0.06f, 0.10f)));
    J canvas = Canvas("Canvas");
    Child(canvas, Obj("Background", {Fill(), Img("", C4(0.07f, 0.08f, 0.14f), false)}));
    Child(canvas, Label("Title", "💥 CRATERTOWN", 84, At(0.5f, 0.5f, 0, 90, 1100, 120), C4(1, 0.78f, 0.35f), true));
    Child(canvas, Label("Subtitle", "a destruction sandbox", 30, At(0.5f, 0.5f, 0, 10, 900, 50), C4(0.85f, 0.88f, 0.95f)));
    // Hidden by the gate as the scene starts; the remote configuration shows its own state there.
    J cfg = Label("Config Status", "Fetching configuration…", 20, At(0.5f, 0, 0, 70, 900, 30), C4(0.7f, 0.8f, 1));
    // Set before the label is added, since adding copies it.
    cfg["tag"] = "json";
    Child(canvas, cfg);
    Child(canvas, OfflineNotice("Offline Notice"));
    Child(canvas, RouteNote());
    objects.push_back(canvas);
    objects.push_back(Obj("Splash", {Comp("splash", {{"bajingan", "Canvas/Offline Notice"}})}));
    // The run's first scene starts the configuration fetch, which the ad scenes after it read.
    objects.push_back(scene::ConfigLoader());
    return objects;
}

// The background repeats the camera's clear colour, so both need changing together.
J SplashLogo() {
    J objects = J::array();
    objects.push_back(Camera(C4(0.96f, 0.94f, 0.90f)));
    J canvas = Canvas("Canvas");
    Child(canvas, Obj("Background", {Fill(), Img("", C4(0.96f, 0.94f, 0.90f), false)}));
    // A corner radius of 110 is half of the 220 side, which makes the square a circle.
    J badge = Obj("Logo", {At(0.5f, 0.5f, 0, 70, 220, 220), Img("", C4(0.85f, 0.25f, 0.15f), false, 110)});
    Child(badge, Label("Mark", "CT", 96, Fill(), C4(1, 1, 1), true));
    Child(canvas, badge);
    Child(canvas, Label("Studio", "CRATERTOWN WORKS", 40, At(0.5f, 0.5f, 0, -90, 900, 60), C4(0.2f, 0.18f, 0.2f), true));
    Child(canvas, Label("Line", "made with our own engine, one crater at a time", 22, At(0.5f, 0.5f, 0, -135, 900, 36),
                        C4(0.35f, 0.32f, 0.35f)));
    Child(canvas, OfflineNotice("Offline Notice"));
    Child(canvas, RouteNote());
    objects.push_back(canvas);
    objects.push_back(Obj("Splash", {Comp("splashlogo1", {{"bajingan", "Canvas/Offline Notice"}})}));
    return objects;
}

// `root` is the name of the canvas the panel will hang under; the bar needs it for its full path.
// `facts` adds the second text line, which only the loading splash uses.
J LoadingPanel(const std::string& root, bool facts) {
    // Opaque: the scene's own title would show through behind the bar and its percentage.
    J panel = Obj("Loading Panel", {Fill(), Img("", C4(0.04f, 0.05f, 0.09f, 1))});
    Child(panel, Label("Heading", "LOADING", 44, At(0.5f, 0.5f, 0, 150, 800, 60), C4(1, 0.78f, 0.35f), true));
    Child(panel, Bar("Bar", root + "/Loading Panel/Bar", At(0.5f, 0.5f, 0, 40, 820, 44), C4(0.3f, 0.85f, 0.35f)));
    Child(panel, Label("Percent", "0%", 30, At(0.5f, 0.5f, 0, -18, 300, 44), C4(1, 1, 1), true));
    Child(panel, Label("Tip", "", 24, At(0.5f, 0.5f, 0, -90, 1100, 70), C4(0.85f, 0.9f, 1)));
    if (facts) Child(panel, Label("Fact", "", 20, At(0.5f, 0.5f, 0, -170, 1100, 70), C4(0.7f, 0.75f, 0.85f)));
    return panel;
}

J SplashLoading() {
    J objects = J::array();
    objects.push_back(Camera(C4(0.1f, 0.12f, 0.2f)));
    J canvas = Canvas("Canvas");
    Child(canvas, Obj("Background", {Fill(), Img("", C4(0.12f, 0.14f, 0.24f), false)}));
    Child(canvas, Label("Title", "💣 CRATERTOWN", 72, At(0.5f, 0.5f, 0, 60, 1100, 110), C4(1, 0.78f, 0.35f), true));
    Child(canvas, Label("Subtitle", "getting the town ready…", 28, At(0.5f, 0.5f, 0, -20, 900, 44), C4(0.85f, 0.88f, 0.95f)));
    // Stays active from the start here, unlike in the main menu, and covers the title added before
    // it.
    Child(canvas, LoadingPanel("Canvas", true));
    // Added after the opaque panel, so that it draws over it.
    Child(canvas, OfflineNotice("No Internet", "noinet"));
    objects.push_back(canvas);
    // These paths follow the names given in LoadingPanel and Bar; a renamed label there has to be
    // renamed here and in the main menu too.
    objects.push_back(Obj("Loader", {Comp("SplashScreenWithLoading",
                                          {{"loadingPanel", "Canvas/Loading Panel"},
                                           {"loadingBar", "Canvas/Loading Panel/Bar"},
                                           {"percentageText", "Canvas/Loading Panel/Percent"},
                                           {"loadingTipText", "Canvas/Loading Panel/Tip"},
                                           {"gameDataText", "Canvas/Loading Panel/Fact"},
                                           {"splashDelay", 3.5},
                                           {"minLoadingTime", 3},
                                           {"loadingBarColor", C4(0.3f, 0.85f, 0.35f)},
                                           {"loadingTips", TIPS},
                                           {"gameDataFacts", FACTS}}),
                                     Comp("DemoSceneControllersplash1")}));
    return objects;
}

// The "Menu" object at the end holds the logic, and the buttons before it call it by that name.
// Both use paths only, so the order of the top-level objects doesn't matter to them.
J MainMenuScene() {
    J objects = J::array();
    objects.push_back(Camera(C4(0, 0, 0)));
    objects.push_back(Obj("UIAudio", {Comp("AudioSource", {{"clip", "sounds/ui_hover.wav"}, {"playOnAwake", false}, {"volume", 0.6}})}));
    objects.push_back(Obj("Click Audio", {Comp("AudioSource", {{"clip", "sounds/ui_click.wav"}, {"playOnAwake", false}})}));
    objects.push_back(Obj("Music", {Comp("AudioSource", {{"clip", "sounds/menu_music_loop.wav"}, {"loop", true}, {"volume", 0.5}})}));

    J canvas = Canvas("Canvas");
    // The player and its two helpers sit on one object and refer to it by path. The player doesn't
    // start by itself; VideoBG is given the film's name.
    Child(canvas, Obj("Video", {Fill(), Comp("RawImage", {{"raycastTarget", false}}),
                                Comp("VideoPlayer", {{"playOnAwake", false}, {"isLooping", true}}),
                                Comp("VideoBGAutoFit", {{"videoPlayer", "Canvas/Video"}}),
                                Comp("VideoBG", {{"videoPlayer", "Canvas/Video"}, {"videoName", "intro.mp4"}})}));
    // Darkens the left 42 % behind the menu. On a canvas 1280 wide that is about 538 units, while
    // the panel, 420 wide and centred at 22 %, ends near 492.
    Child(canvas, Obj("Shade", {Rect(0, 0, 0.42f, 1, 0, 0.5f, 0, 0, 0, 0), Img("", C4(0, 0, 0, 0.35f), false)}));
    Child(canvas, Label("Title", "CRATERTOWN", 64, At(0.22f, 0.82f, 0, 0, 560, 100), C4(1, 0.8f, 0.4f), true));
    // back() is the title just added, so this and the next line have to come before any other
    // child. Index 1 is its text component. The title stays on one line.
    canvas["children"].back()["components"][1]["fields"]["horizontalWrap"] = false;
    canvas["children"].back()["components"].push_back(Comp("typewriter", {{"delay", 0.3}}));

    // Puts the click sound ahead of the button's own action, so each menu button makes both calls.
    auto click = [](J call) { return J::array({Call("Menu", "MainMenu", "Click_Sound"), std::move(call)}); };
    J panel = Obj("Menu Panel", {At(0.22f, 0.45f, 0, 0, 420, 330), Img("ui_panel", C4(1, 1, 1, 0.92f))});
    Child(panel, Btn("Play", "▶ PLAY", At(0.5f, 1, 0, -70, 340, 84), "ui_button_green", click(Call("Menu", "MainMenu", "PlayGame"))));
    Child(panel, Btn("Quit", "QUIT", At(0.5f, 1, 0, -170, 340, 70), "ui_button_red", click(Call("Menu", "MainMenu", "QuitGame"))));
    // The panel's backdrop, switched by the three swatches under it.
    J themes = Obj("Themes", {At(0.5f, 0, 0, 40, 340, 50)});
    const char* names[3] = {"Night", "Plaster", "Brick"};
    // Places the buttons at x = -115, 0 and 115; at 105 wide they leave gaps of 10. The index i is
    // also the argument of ChangeBackground, so the names have to stay in the order of
    // backgroundSprites below.
    for (int i = 0; i < 3; ++i)
        Child(themes, Btn(names[i], names[i], At(0.5f, 0.5f, -115.0f + 115.0f * static_cast<float>(i), 0, 105, 44), "ui_button",
                          click(Call("Menu", "BackgroundSwitcher", "ChangeBackground", J::array({i})))));
    // Child 0 is the caption and component 1 its text; 18 replaces Btn's 28 so that the names fit
    // the narrow buttons. This has to happen before the themes are copied into the panel.
    for (auto& t : themes["children"]) t["children"][0]["components"][1]["fields"]["fontSize"] = 18;
    Child(panel, themes);
    Child(canvas, panel);

    // Sound settings, bottom left.
    J audio = Obj("Audio Settings", {At(0.22f, 0.1f, 0, 0, 420, 70), Img("", C4(0, 0, 0, 0.55f), true, 14)});
    Child(audio, Label("Icon", "🔊", 28, At(0, 0.5f, 34, 0, 50, 50)));
    // Unlike Bar, this slider can be dragged, so it has a handle as well. Both paths spell out the
    // full way from the canvas.
    J slider = Obj("Volume", {At(0.5f, 0.5f, -10, 0, 240, 30), Img("slider_track"),
                              Comp("Slider", {{"fillRect", "Canvas/Audio Settings/Volume/Fill Area/Fill"},
                                              {"handleRect", "Canvas/Audio Settings/Volume/Handle Area/Handle"}, {"value", 1}})});
    J area = Obj("Fill Area", {Rect(0, 0, 1, 1, 0.5f, 0.5f, 0, 0, -10, -10)});
    Child(area, Obj("Fill", {Rect(0, 0, 0, 1, 0, 0.5f, 0, 0, 0, 0), Img("", C4(1, 0.75f, 0.25f), false, 6)}));
    Child(slider, area);
    J handleArea = Obj("Handle Area", {Rect(0, 0, 1, 1, 0.5f, 0.5f, 0, 0, -20, 0)});
    // The handle is a fixed 36 by 36 square, anchored to a point at the left end of its area. It
    // takes no raycasts itself.
    Child(handleArea, Obj("Handle", {Rect(0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 0, 36, 36), Img("slider_knob", C4(1, 1, 1), false)}));
    Child(slider, handleArea);
    Child(audio, slider);
    // Has no onClick list: AudioSettingsUI below is given this button and its text by path.
    J mute = Obj("Mute", {At(1, 0.5f, -50, 0, 80, 48), Img("ui_button"), Comp("Button"), Comp("UIButtonHoverSound")});
    Child(mute, Label("Text", "ON", 22, Fill(), C4(1, 1, 1), true));
    Child(audio, mute);
    Child(canvas, audio);

    Child(canvas, Obj("Online Badge", {At(1, 1, -110, -30, 190, 36), Img("", C4(0.1f, 0.45f, 0.2f, 0.8f), false, 12)}));
    // The badge was passed as a temporary, so its label is added through the canvas's last child.
    Child(canvas["children"].back(), Label("Text", "🌐 online", 18, Fill()));
    J noinet = OfflineNotice("No Internet", "noinet");
    Child(canvas, noinet);
    J loading = LoadingPanel("Canvas", false);
    // Hidden until the menu starts loading; set before the copy into the canvas.
    loading["active"] = false;
    Child(canvas, loading);
    objects.push_back(canvas);

    // MainMenu gets the same panel parts as the loading splash, except the fact line, which
    // LoadingPanel leaves out here. BackgroundSwitcher works on the image of the menu panel, not
    // on the film behind it.
    objects.push_back(Obj("Menu", {Comp("MainMenu", {{"clickSound", "Click Audio"},
                                                     {"loadingPanel", "Canvas/Loading Panel"},
                                                     {"loadingBar", "Canvas/Loading Panel/Bar"},
                                                     {"percentageText", "Canvas/Loading Panel/Percent"},
                                                     {"loadingTipText", "Canvas/Loading Panel/Tip"},
                                                     {"minLoadingTime", 3},
                                                     {"loadingTips", TIPS}}),
                                   Comp("BackgroundSwitcher", {{"backgroundImage", "Canvas/Menu Panel"},
                                                               {"backgroundSprites", J::array({"textures/ui_panel.png", "textures/plaster.png",
                                                                                               "textures/brick.png"})}}),
                                   Comp("AudioSettingsUI", {{"volumeSlider", "Canvas/Audio Settings/Volume"},
                                                            {"muteButton", "Canvas/Audio Settings/Mute"},
                                                            {"muteButtonText", "Canvas/Audio Settings/Mute/Text"}}),
                                   Comp("SimpleInternetController", {{"onlineObjects", J::array({"Canvas/Online Badge"})}})}));
    return objects;
}

// Creates the folder if needed and replaces an existing file. A file that can't be opened gives
// false and a "FAILED" line, while a folder that can't be created throws.
bool Write(const fs::path& p, const J& j) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p);
    f << j.dump(1) << "\n";
    bool ok = static_cast<bool>(f);
    std::cout << (ok ? "wrote " : "FAILED ") << p.string() << "\n";
    return ok;
}

}  // namespace

// Positions are build indices: the first splash moves to index 1 and the second to index 2, and
// the loading splash takes the next one, so a scene added in between shifts those targets. The
// last entry is not among the scenes WriteScenes writes.
std::vector<std::string> BuildOrder() {
    return {"scenes/Splash.json", "scenes/SplashLogo.json", "scenes/SplashLoading.json", "scenes/MainMenu.json", "scenes/MainGame.json"};
}

// Returns four top-level objects to be placed in the game scene. Their names are part of the paths
// and call targets used here, so they have to stay top-level and unchanged.
std::vector<J> GameMenuObjects() {
    J canvas = Canvas("Game Menu Canvas", 10);
    auto click = [](J call) { return J::array({Call("Game Menu", "GameManager", "Click_Sound"), std::move(call)}); };
    // Leaving the scene from the pause menu: the clock runs again first, so that the loader's
    // timed steps go on; then an interstitial. The ad's card is the network's screen and stays up
    // over the scene change; an AdMob ad stops the clock, so the way back to the menu waits behind
    // it at 100 % until it is closed, and a restarted game starts when it is.
    auto leave = [](J call) {
        // The interstitial call needs an object named "PriorityInterstitialManager" in the same
        // scene.
        return J::array({Call("Game Menu", "GameManager", "Click_Sound"), Call("Game Menu", "GameMenu", "Resume"),
                         Call("PriorityInterstitialManager", "PriorityInterstitialManager", "ShowInterstitial"), std::move(call)});
    };
    // The pause button sits with the game's own controls, under the game's panels (the bomb
    // chooser's title is where it is); the pause menu itself is over everything of the game.
    J pauseCanvas = Canvas("Pause Canvas", -1);
    // Anchor and pivot are at the top centre, so the button hangs 14 units below the screen's
    // upper edge.
    Child(pauseCanvas, Btn("Pause Button", "⏸", Rect(0.5f, 1, 0.5f, 1, 0.5f, 1, 0, -14, 72, 60), "ui_button",
                           click(Call("Game Menu", "GameMenu", "Pause")), false));
    // Fills the screen to dim the game; GameMenu gets this object as its menuPanel.
    J panel = Obj("Menu Panel", {Fill(), Img("", C4(0, 0, 0, 0.55f))});
    // The buttons are 74 high and 90 apart, which leaves gaps of 16. The last ends 357 below the
    // top of the 420 box, so a fourth at this spacing would not fit.
    J box = Obj("Box", {At(0.5f, 0.5f, 0, 0, 460, 420), Img("ui_panel")});
    Child(box, Label("Title", "PAUSED", 44, At(0.5f, 1, 0, -50, 420, 60), C4(1, 1, 1), true));
    Child(box, Btn("Resume", "▶ RESUME", At(0.5f, 1, 0, -140, 360, 74), "ui_button_green", click(Call("Game Menu", "GameMenu", "Resume")), false));
    Child(box, Btn("Restart", "↻ RESTART", At(0.5f, 1, 0, -230, 360, 74), "ui_button", leave(Call("Game Menu", "GameManager", "RestartGame")), false));
    Child(box, Btn("Main Menu", "⌂ MAIN MENU", At(0.5f, 1, 0, -320, 360, 74), "ui_button_red",
                   leave(Call("Loader", "LoadingSystem", "LoadScene", J::array({"MainMenu"}))), false));
    Child(panel, box);
    Child(canvas, panel);

    // The way back to the menu has no loading screen of its own: the kept loader shows one.
    J loader = Canvas("Loader", 20);
    J lp = Obj("Panel", {Fill(), Img("", C4(0.04f, 0.05f, 0.09f, 0.96f))});
    Child(lp, Bar("Bar", "Loader/Panel/Bar", At(0.5f, 0.5f, 0, 0, 820, 44), C4(1, 0.75f, 0.25f)));
    Child(lp, Label("Text", "Loading 0%", 30, At(0.5f, 0.5f, 0, -60, 600, 44), C4(1, 1, 1), true));
    Child(loader, lp);
    // Goes on the canvas object itself, so that the Main Menu button's call to "Loader" finds it.
    loader["components"].push_back(
        Comp("LoadingSystem", {{"progressBar", "Loader/Panel/Bar"}, {"loadingText", "Loader/Panel/Text"}, {"loadingPanel", "Loader/Panel"}}));

    // The click sound's path names this same object, which carries the audio source.
    J manager = Obj("Game Menu", {Comp("GameManager", {{"clickSound", "Game Menu"}}),
                                  Comp("AudioSource", {{"clip", "sounds/ui_click.wav"}, {"playOnAwake", false}}),
                                  Comp("GameMenu", {{"menuPanel", "Game Menu Canvas/Menu Panel"},
                                                    {"pauseButton", "Pause Canvas/Pause Button"}})});
    return {pauseCanvas, canvas, loader, manager};
}

// Returns true only if all files were written. The hook, when set, gets each scene's name and
// objects before that scene is written.
bool WriteScenes(const fs::path& assets, const SceneHook& hook) {
    struct S {
        const char* name;
        const char* comment;
        J objects;
    };
    // All four scenes are built before the first write, so a component rejected while building
    // them throws before any scene file is touched.
    std::vector<S> scenes = {
        {"Splash", "First splash: waits for a network route, then moves to build index 1.", Splash()},
        {"SplashLogo", "Second splash: the studio card; the same gate, to build index 2.", SplashLogo()},
        {"SplashLoading", "Splash with a paced loading panel, tips and facts; loads the next scene of the build.", SplashLoading()},
        {"MainMenu", "Main menu: film background, typewriter title, Play and Quit, sound settings, themes.", MainMenuScene()},
    };
    bool ok = true;
    for (auto& s : scenes) {
        if (hook) hook(s.name, s.objects);
        // `&=` still calls Write after a failure, so one bad file doesn't keep the rest from being
        // written. The objects are moved out, so the entry is spent afterwards.
        ok &= Write(assets / "scenes" / (std::string(s.name) + ".json"),
                    SceneDoc(std::string(s.comment) + " Written by tools/make_scene.cpp.", std::move(s.objects)));
    }
    return ok;
}

}  // namespace flow
