/*
 * Shows a small panel of frame, physics and audio figures that F3 turns on and off. BeginFrame
 * reads the key, and while the panel is visible it regularly collects numbers with Measure, turns
 * them into text with Format and writes that to the label. SetVisible builds the panel's objects
 * the first time it is shown and afterwards just switches them on or off.
 */
#include <cstdio>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

std::unique_ptr<FrameStatsOverlay> FrameStatsOverlay::CreateService(World& w) { return std::make_unique<FrameStatsOverlay>(w); }

FrameStatsOverlay::FrameStatsOverlay(World& w) : world_(w) { w.GetService<Input>(); }

FrameStatsOverlay::Figures FrameStatsOverlay::Measure() const {
    Figures f;
    // Without a render service the rendering figures keep their initial values, and bodies and
    // voices are still counted.
    if (RenderService* r = world_.FindService<RenderService>()) {
        const RenderStats& s = r->stats();
        f.frameMilliseconds = s.frameMilliseconds;
        f.drawCalls = s.drawCalls;
        f.triangles = s.triangles;
        f.shadowDrawCalls = s.shadowDrawCalls;
        f.shadowTriangles = s.shadowTriangles;
        f.renderScale = s.renderScale;
    }
    for (Rigidbody* b : world_.FindObjectsOfType<Rigidbody>()) {
        ++f.bodies;
        // Kinematic bodies count towards the total but not as awake, whatever their sleep state.
        if (!b->isKinematic && !b->IsSleeping()) ++f.awakeBodies;
    }
    for (AudioSource* a : world_.FindObjectsOfType<AudioSource>()) f.voices += a->playingVoiceCount();
    return f;
}

std::string FrameStatsOverlay::Format(const Figures& f) {
    char buf[512];
    // A frame time of 16 ms gives 62.5 fps; zero, as before anything was measured, gives 0 instead
    // of a division by zero.
    double fps = f.frameMilliseconds > 0 ? 1000.0 / f.frameMilliseconds : 0;
    std::snprintf(buf, sizeof buf,
                  "%.1f fps   %.1f ms   scale %.2f\n"
                  "draw calls %d (shadow %d)\n"
                  "triangles %d (shadow %d)\n"
                  "bodies %d (%d awake)   voices %d",
                  fps, static_cast<double>(f.frameMilliseconds), static_cast<double>(f.renderScale), f.drawCalls, f.shadowDrawCalls,
                  f.triangles, f.shadowTriangles, f.bodies, f.awakeBodies, f.voices);
    return buf;
}

void FrameStatsOverlay::SetVisible(bool on) {
    visible_ = on;
    GameObject* root = root_.get();
    // Hiding an overlay that was not yet built creates nothing. If the root is gone, the next
    // showing builds a new one.
    if (on && !root) {
        // Its own canvas above every other, kept across scene loads.
        root = world_.CreateGameObject("Frame Overlay");
        root->SetLayer(LAYER_UI);
        world_.DontDestroyOnLoad(root);
        Canvas* c = root->AddComponent<Canvas>();
        c->sortingOrder = 32000;
        GameObject* panel = world_.CreateGameObject("Panel", &root->transform);
        auto* rt = panel->AddComponent<RectTransform>();
        // Top centre: clear of the game's counter, buttons and joysticks.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1};
        rt->anchoredPosition = {0, -8};
        rt->sizeDelta = {480, 116};
        auto* bg = panel->AddComponent<Image>();
        bg->color = {0, 0, 0, 0.6f};
        bg->raycastTarget = false;
        GameObject* label = world_.CreateGameObject("Figures", &panel->transform);
        auto* lrt = label->AddComponent<RectTransform>();
        lrt->anchorMin = {0, 0};
        lrt->anchorMax = {1, 1};
        lrt->sizeDelta = {-16, -12};
        Text* t = label->AddComponent<Text>();
        t->fontSize = 22;
        t->color = {0.85f, 1, 0.85f, 1};
        t->richText = false;
        text_ = t;
        root_ = root;
    }
    if (root) root->SetActive(on);
    // Far beyond the refresh interval, so the next BeginFrame fills in fresh figures at once
    // instead of showing old ones.
    sinceUpdate_ = 1e9f;
}

void FrameStatsOverlay::BeginFrame() {
    // Read before the visibility test below, or the key could not bring a hidden overlay back.
    if (world_.GetService<Input>().GetKeyDown(Key::F3)) SetVisible(!visible_);
    Text* t = text_.get();
    if (!visible_ || !t) return;
    // Four times a second: figures that change every frame cannot be read.
    sinceUpdate_ += world_.time.unscaledDeltaTime;
    // At 20 ms a frame, the text changes every 13th frame, when the sum reaches 0.26.
    if (sinceUpdate_ < 0.25f) return;
    sinceUpdate_ = 0;
    t->text = Format(Measure());
}

}  // namespace ct
