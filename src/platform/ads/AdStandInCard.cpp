/*
 * Builds a full-screen overlay out of UI objects and plays an ad on it, reporting to its owner
 * through the callbacks in the spec. Create lays out the objects, wires the two buttons and runs
 * the first Update. Each Update adds the frame's real time, reports the finish once, rewrites the
 * countdown and closes the card for a simulated viewer. The close button and Update both end in
 * Close, which reports whether the ad was finished and then destroys the whole card.
 */
#include "platform/ads/AdStandInCard.h"

#include <cmath>

namespace ct {

namespace {

RectTransform* Box(World& w, const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 position = {}, Vec2 size = {}) {
    GameObject* go = w.CreateGameObject(name, parent ? &parent->transform : nullptr);
    go->SetLayer(LAYER_UI);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

Text* Label(World& w, const std::string& name, GameObject* parent, const std::string& text, int size, float y,
            Color colour = Color(1, 1, 1, 1)) {
    // The label stretches across its parent less 80 units, and its height is 1.6 times the font
    // size, so size 30 gives 48.
    RectTransform* rt = Box(w, name, parent, {0, 0.5f}, {1, 0.5f}, {0, y}, {-80, static_cast<float>(size) * 1.6f});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = colour;
    t->alignment = TextAnchor::MiddleCenter;
    return t;
}

}  // namespace

void AdStandInCard::Describe(Schema<AdStandInCard>& s) {
    s.Operation("Close", &AdStandInCard::Close);
}

AdStandInCard* AdStandInCard::Create(World& w, const std::string& network, Color colour, ads::CardSpec spec) {
    GameObject* root = w.CreateGameObject("AdStandIn Card");
    root->SetLayer(LAYER_UI);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 30000;  // over everything the game draws
    w.DontDestroyOnLoad(root);     // the SDK's screen, not the scene's

    RectTransform* back = Box(w, "Backdrop", root, {0, 0}, {1, 1});
    auto* backImage = back->gameObject()->AddComponent<Image>();
    backImage->color = colour;
    auto* backButton = back->gameObject()->AddComponent<Button>();
    backButton->targetGraphic = backImage;
    backButton->highlightedColor = backButton->pressedColor = Color::White();  // the ad does not flash when tapped

    RectTransform* panel = Box(w, "Panel", back->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 420});
    auto* panelImage = panel->gameObject()->AddComponent<Image>();
    panelImage->color = Color(1, 1, 1, 0.12f);
    panelImage->cornerRadius = 24;
    // Taps on the panel's image fall through to the backdrop's button, so they count as clicks on
    // the ad.
    panelImage->raycastTarget = false;

    auto* title = Label(w, "Title", panel->gameObject(), "TEST AD", 72, 120, Color(1, 0.85f, 0.2f, 1));
    title->fontStyle = FontStyle::Bold;
    Label(w, "Network", panel->gameObject(), network + " stand-in: no real ad network on this device", 24, 40);
    Label(w, "Format", panel->gameObject(), spec.format + " ad", 30, -10);
    auto* countdown = Label(w, "Countdown", panel->gameObject(), "", 30, -90);

    RectTransform* close = Box(w, "Close", back->gameObject(), {1, 1}, {1, 1}, {-110, -60}, {180, 70});
    auto* closeImage = close->gameObject()->AddComponent<Image>();
    closeImage->color = Color(0.1f, 0.1f, 0.1f, 0.9f);
    closeImage->cornerRadius = 16;
    auto* closeButton = close->gameObject()->AddComponent<Button>();
    closeButton->targetGraphic = closeImage;
    // The usual 80-unit inset would leave 100 of the button's 180 units, so the label is reset to
    // the full width.
    Label(w, "Label", close->gameObject(), "✕ Close", 28, 0)->GetComponent<RectTransform>()->sizeDelta = {0, 60};

    auto* card = root->AddComponent<AdStandInCard>();
    // The placement is copied and the spec pointed at the copy, so the caller's placement has to
    // live only until Create returns. It must not be null.
    card->placement_ = *spec.placement;
    card->spec_ = std::move(spec);
    card->spec_.placement = &card->placement_;
    card->countdown_ = countdown;
    // The listeners hold a Ref and test it, so a click that arrives after the card is gone does
    // nothing.
    Ref<AdStandInCard> self(card);
    closeButton->onClick.AddListener([self] { if (self) self->Close(); });
    backButton->onClick.AddListener([self] {
        if (self && self->spec_.onClicked) self->spec_.onClicked();
    });
    // Fills in the empty countdown at once. It also counts the current frame's time, so a very
    // short ad can run its callbacks before Create returns.
    card->Update();
    return card;
}

float AdStandInCard::remaining() const { return std::max(0.0f, placement_.length - elapsed_); }

void AdStandInCard::Update() {
    if (closed_) return;
    elapsed_ += world().time.unscaledDeltaTime;
    // The skipping viewer closes the ad at skipAfter, before a countdown of the same length ends.
    if (placement_.viewer == AdViewer::Skip && elapsed_ >= placement_.skipAfter) {
        Close();
        return;
    }
    // The flag is set before the callback, so the finish is reported once even though the card
    // stays up until it is closed.
    if (!finished_ && elapsed_ >= placement_.length) {
        finished_ = true;
        if (spec_.onFinished) spec_.onFinished();
    }
    if (countdown_) {
        // Rounding up means 4.2 seconds left reads as 5, and a running countdown does not reach 0
        // before the text changes.
        int seconds = static_cast<int>(std::ceil(remaining()));
        bool rewarded = spec_.format == "Rewarded";
        countdown_->text = finished_ ? (rewarded ? "Reward earned. Close the ad to go back." : "Ad finished.")
                                     : (rewarded ? "Reward in " : "Ad ends in ") + std::to_string(seconds) + " s";
    }
    // The extra quarter second keeps the final text up briefly: a 5 second ad closes at 5.25.
    if (placement_.viewer == AdViewer::Complete && finished_ && elapsed_ >= placement_.length + 0.25f) Close();
}

void AdStandInCard::Close() {
    if (closed_) return;
    // Set before the callback, so a second Close, even from within onClosed, returns at once and
    // the close is reported once.
    closed_ = true;
    if (spec_.onClosed) spec_.onClosed(finished_);
    world().Destroy(gameObject());
}

CT_COMPONENT(AdStandInCard)

}  // namespace ct
