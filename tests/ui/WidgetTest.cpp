/*
 * Exercises the widgets mostly in one pattern: build elements, register listeners that count or
 * record, inject input, step frames, then compare what was heard with the widget's state. Injected
 * input needs a step to take effect, while direct calls such as SetValue or Click act at once. At
 * the starting screen size the canvas scale is 1, so element centres double as tap points; the
 * rectangle test changes the size to check the scale.
 */
#include "UiFixture.h"

namespace ct::test {

using WidgetTest = UiFixture;

TEST_F(WidgetTest, SliderValueSetWithoutNotifyCallsNoListener) {
    RectTransform* rt = Element("Slider", {640, 100}, {400, 40});
    rt->gameObject()->AddComponent<Image>();
    auto* slider = rt->gameObject()->AddComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });

    slider->SetValueWithoutNotify(7);
    EXPECT_FLOAT_EQ(slider->value(), 7);
    EXPECT_TRUE(heard.empty());

    slider->SetValue(3);
    slider->SetValue(3);   // unchanged: no second call
    slider->SetValue(42);  // limited to the range
    // Listeners run after the clamp, so the call with 42 is heard as 10, and three calls leave two
    // entries.
    EXPECT_EQ(heard, (std::vector<float>{3, 10}));
    EXPECT_FLOAT_EQ(slider->value(), 10);
}

TEST_F(WidgetTest, SliderFollowsTheFingerAlongItsTrack) {
    RectTransform* rt = Element("Slider", {640, 100}, {400, 40});
    rt->gameObject()->AddComponent<Image>();
    auto* slider = rt->gameObject()->AddComponent<Slider>();
    slider->minValue = 20;
    slider->maxValue = 60;
    slider->SetValueWithoutNotify(40);
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    Step();
    // The track is 400 wide around x = 640, so it runs from 440 to 840 and the drag covers it end
    // to end. Starting at 40, in the middle of the range, shows that the press alone moves the
    // value.
    input->Drag({440, 100}, {840, 100}, 0.1f);
    Step(4);
    ASSERT_FALSE(heard.empty());
    EXPECT_FLOAT_EQ(heard.front(), 20);  // pressed at the left end
    // The drag lasts 0.1 s, about six frames, so the four steps above end inside it and these ten
    // carry it past its end.
    Step(10);
    EXPECT_FLOAT_EQ(slider->value(), 60);  // dragged to the right end
    EXPECT_FLOAT_EQ(heard.back(), 60);
}

TEST_F(WidgetTest, NonInteractableButtonIgnoresClicks) {
    Button* b = MakeButton("Drop", {640, 360});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    Step();
    TapAndStep({640, 360});
    EXPECT_EQ(clicks, 1);

    b->interactable = false;
    TapAndStep({640, 360});
    // Click returns true even though the button is disabled and onClick does not run, so its
    // result does not tell whether a listener was called.
    EXPECT_TRUE(events->Click(b->gameObject()));
    b->Press();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->state(), SelectableState::Disabled);
    EXPECT_EQ(b->targetGraphic->tint, b->disabledColor);  // the disabled look

    b->interactable = true;
    // No frame is stepped after the flag changes: it is read when the click arrives.
    EXPECT_TRUE(events->Click(b->gameObject()));
    EXPECT_EQ(clicks, 2);

    // Held down, the button shows its press tint; released, its normal colour.
    input->InjectTouchDown(0, {640, 360});
    Step();
    EXPECT_EQ(b->targetGraphic->tint, b->pressedColor);
    input->InjectTouchUp(0, {640, 360});
    Step(2);
    EXPECT_EQ(b->targetGraphic->tint, b->normalColor);
    // Lifting the finger over the button it pressed is a click as well, which takes the count from
    // 2 to 3.
    EXPECT_EQ(clicks, 3);
}

TEST_F(WidgetTest, AClickNeedsTheFingerToLiftOnTheSameButton) {
    Button* a = MakeButton("A", {300, 360});
    Button* b = MakeButton("B", {900, 360});
    int ca = 0, cb = 0;
    a->onClick.AddListener([&] { ++ca; });
    b->onClick.AddListener([&] { ++cb; });
    Step();
    input->Drag({300, 360}, {900, 360}, 0.05f);
    // The drag takes 0.05 s, three frames, so eight steps include the lift over B.
    Step(8);
    EXPECT_EQ(ca, 0);
    EXPECT_EQ(cb, 0);
}

TEST_F(WidgetTest, RemovingAllListenersRemovesThem) {
    Button* b = MakeButton("OK", {640, 360});
    int first = 0, second = 0;
    b->onClick.AddListener([&] { ++first; });
    b->onClick.AddListener([&] { ++second; });
    b->onClick.RemoveAllListeners();
    EXPECT_EQ(b->onClick.listenerCount(), 0);
    int third = 0;
    // The event must stay usable after it is cleared: a listener added later still hears the tap.
    b->onClick.AddListener([&] { ++third; });
    Step();
    TapAndStep({640, 360});
    EXPECT_EQ(first + second, 0);
    EXPECT_EQ(third, 1);
}

TEST_F(WidgetTest, DropdownOptionsAndSelection) {
    RectTransform* rt = Element("Bombs", {640, 500}, {300, 60});
    rt->gameObject()->AddComponent<Image>();
    RectTransform* cap = Element("Label", {0, 0}, {280, 50}, rt->gameObject());
    auto* caption = cap->gameObject()->AddComponent<Text>();
    auto* dd = rt->gameObject()->AddComponent<Dropdown>();
    dd->captionText = caption;
    dd->itemHeight = 40;
    std::vector<int> heard;
    dd->onValueChanged.AddListener([&](int v) { heard.push_back(v); });

    dd->ClearOptions();
    EXPECT_TRUE(dd->options.empty());
    // With no options the value rests at 0, so the options added next show their first entry in
    // the caption without a refresh.
    EXPECT_EQ(dd->value(), 0);
    dd->AddOptions(std::vector<std::string>{"Missile", "Nuke", "Laser"});
    EXPECT_EQ(dd->options.size(), 3u);
    EXPECT_EQ(caption->text, "Missile");

    dd->SetValueWithoutNotify(2);
    EXPECT_EQ(caption->text, "Laser");
    EXPECT_TRUE(heard.empty());
    // 7 is clamped to 2, which is already the value, so no listener runs and `heard` later holds
    // just the 1.
    dd->SetValue(7);  // limited to the last option
    EXPECT_EQ(dd->value(), 2);
    dd->SetValue(1);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    dd->options[1].text = "Big Nuke";
    // Editing an option in place does not go through the drop-down, so the caption has to be
    // refreshed by hand.
    dd->RefreshShownValue();
    EXPECT_EQ(caption->text, "Big Nuke");

    // A tap opens the list below the control; a tap on the third row picks it.
    Step();
    TapAndStep({640, 500});
    ASSERT_TRUE(dd->IsExpanded());
    Rect row = dd->OptionScreenRect(0);
    // The control is 60 high around y = 500, so its lower edge is at 470, where the top of row 0
    // must meet it.
    EXPECT_NEAR(row.yMax(), 470, 0.5f);  // right under the control
    TapAndStep(dd->OptionScreenRect(0).center());
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 0);
    // A row picked by touch notifies listeners just as SetValue does.
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));

    // A tap elsewhere closes the list without choosing.
    TapAndStep({640, 500});
    ASSERT_TRUE(dd->IsExpanded());
    TapAndStep({100, 100});
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 0);
}

TEST_F(WidgetTest, TouchBeginningOverAButtonIsOverTheInterface) {
    MakeButton("Drop", {640, 360});
    Step();
    input->InjectTouchDown(0, {640, 360});
    input->InjectTouchDown(1, {100, 600});
    Step();
    ASSERT_EQ(input->touchCount(), 2);
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Began);
    // The query takes a finger id, not an index. Finger 0 is on the button, which spans 540 to 740
    // by 320 to 400; finger 1 at (100, 600) is well outside it.
    EXPECT_TRUE(events->IsPointerOverGameObject(input->GetTouch(0).fingerId));
    EXPECT_FALSE(events->IsPointerOverGameObject(input->GetTouch(1).fingerId));
}

TEST_F(WidgetTest, HiddenAndNonTargetElementsLetTouchesThrough) {
    Button* b = MakeButton("Drop", {640, 360});
    RectTransform* labelRt = Element("Caption", {640, 360}, {200, 80});
    labelRt->gameObject()->AddComponent<Text>()->text = "Drop";  // labels are not raycast targets
    Step();
    // The caption covers exactly the button's box, so the button is found here because the ray
    // passes through the label.
    EXPECT_EQ(events->RaycastTop({640, 360}), b->gameObject());
    b->gameObject()->SetActive(false);
    // The caption is still active at this point, so a null result shows again that it takes no
    // touches. Hiding the button works at once, with no step between.
    EXPECT_EQ(events->RaycastTop({640, 360}), nullptr);
}

TEST_F(WidgetTest, InputFieldTakesTypedText) {
    RectTransform* rt = Element("Amount", {640, 200}, {300, 60});
    rt->gameObject()->AddComponent<Image>();
    RectTransform* tr = Element("Text", {0, 0}, {280, 50}, rt->gameObject());
    auto* shown = tr->gameObject()->AddComponent<Text>();
    auto* field = rt->gameObject()->AddComponent<InputField>();
    field->textComponent = shown;
    field->contentType = ContentType::IntegerNumber;
    std::string ended;
    field->onEndEdit.AddListener([&](std::string s) { ended = s; });
    Step();
    TapAndStep({640, 200});
    ASSERT_TRUE(field->isFocused());
    input->QueueText("-2x5");
    Step();
    // Characters are filtered one by one: the x is dropped and the rest of the queued text is
    // kept.
    EXPECT_EQ(field->text, "-25");
    input->TapKey(Key::Backspace);
    Step(2);
    EXPECT_EQ(field->text, "-2");
    input->TapKey(Key::Return);
    Step(2);
    EXPECT_FALSE(field->isFocused());
    // Return ends the edit, which hands the final text to onEndEdit and gives up the focus.
    EXPECT_EQ(ended, "-2");
}

TEST_F(WidgetTest, RectanglesFollowAnchorsPivotAndCanvasScale) {
    // A panel stretched over the top half with 10-unit margins, and a child pinned to its
    // top-right corner with its pivot there.
    GameObject* panelGo = world->CreateGameObject("Panel", &canvasObject->transform);
    auto* panel = panelGo->AddComponent<RectTransform>();
    panel->anchorMin = {0, 0.5f};
    panel->anchorMax = {1, 1};
    panel->SetOffsets({10, 10}, {-10, -10});
    GameObject* childGo = world->CreateGameObject("Corner", &panelGo->transform);
    auto* child = childGo->AddComponent<RectTransform>();
    child->anchorMin = child->anchorMax = {1, 1};
    child->pivot = {1, 1};
    child->sizeDelta = {100, 50};

    // Rectangles are asked for before any frame is stepped, so they must be worked out on demand.
    // The anchors cover y from 360 to 720 and the margins take 10 off each side: y = 370, height
    // 720 - 10 - 370 = 340, width 1280 - 20 = 1260.
    Rect p = panel->canvasRect();
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 370);
    EXPECT_FLOAT_EQ(p.width, 1260);
    EXPECT_FLOAT_EQ(p.height, 340);
    Rect c = child->canvasRect();
    // Anchors and pivot both at the top-right corner put the child's corner on the panel's: (1270,
    // 710).
    EXPECT_FLOAT_EQ(c.xMax(), 1270);
    EXPECT_FLOAT_EQ(c.yMax(), 710);

    Vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(child, {1220, 700}, nullptr, local));
    // 1220 - 1270 = -50 and 700 - 710 = -10.
    EXPECT_FLOAT_EQ(local.x, -50);  // relative to the pivot at the top-right corner
    EXPECT_FLOAT_EQ(local.y, -10);

    // Twice the reference resolution: everything doubles on screen, local units stay.
    events->SetScreenSize({2560, 1440});
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    Rect s = child->screenRect();
    EXPECT_FLOAT_EQ(s.xMax(), 2540);
    EXPECT_FLOAT_EQ(s.width, 200);
    // At scale 2 this screen point is (1220, 700) in canvas units, the same spot as before, so the
    // local result must not change.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(child, {2440, 1400}, nullptr, local));
    EXPECT_FLOAT_EQ(local.x, -50);
    EXPECT_FLOAT_EQ(local.y, -10);
}

TEST_F(WidgetTest, RichTextColoursAndPlainText) {
    RectTransform* rt = Element("Counter", {640, 360}, {600, 80});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = "House Destroyed <color=black>:</color> <color=green>3</color>/<color=red>10</color> <b>x</b><size=40>y</size>";
    EXPECT_EQ(t->PlainText(), "House Destroyed : 3/10 xy");
    // An unknown colour or tag is left in the text as written, closing tag included, rather than
    // stripped.
    t->text = "<color=nonsense>a</color> <foo>";
    EXPECT_EQ(t->PlainText(), "<color=nonsense>a</color> <foo>");

    struct Case { const char* text; bool ok; Color c; };
    // Named green is 128 of 255, not full green. Eight hex digits carry alpha last, so 80 gives
    // 128 / 255, and five digits fit no accepted form.
    const Case cases[] = {
        {"green", true, {0, 128 / 255.0f, 0, 1}}, {"red", true, {1, 0, 0, 1}}, {"#00FF00", true, {0, 1, 0, 1}},
        {"#ff000080", true, {1, 0, 0, 128 / 255.0f}}, {"#12345", false, {}}, {"chartreuse-ish", false, {}},
    };
    for (const Case& k : cases) {
        Color c;
        EXPECT_EQ(ParseRichTextColor(k.text, c), k.ok) << k.text;
        if (k.ok) {
            EXPECT_NEAR(c.r, k.c.r, 1e-3f) << k.text;
            EXPECT_NEAR(c.g, k.c.g, 1e-3f) << k.text;
            EXPECT_NEAR(c.a, k.c.a, 1e-3f) << k.text;
        }
    }
    EXPECT_GT(t->preferredWidth(), 100);
}

TEST_F(WidgetTest, PointerEnterReachesHoverHandlers) {
    // Sits on the same object as the Button, so one pointer entry has to reach both: the counter
    // here and the button's Highlighted state.
    struct Hover : Component, IPointerEnterHandler {
        int entered = 0;
        void OnPointerEnter(PointerEventData&) override { ++entered; }
    };
    Button* b = MakeButton("Play", {640, 360});
    auto* h = b->gameObject()->AddComponent<Hover>();
    Step();
    input->QueueMouseMove({100, 100});
    Step();
    EXPECT_EQ(h->entered, 0);
    input->QueueMouseMove({640, 360});
    Step();
    // Ten units across and five up stays inside the 200 × 80 button, so moving within it must not
    // count as a second entry.
    input->QueueMouseMove({650, 365});
    Step();
    EXPECT_EQ(h->entered, 1);
    EXPECT_EQ(b->state(), SelectableState::Highlighted);
}

}  // namespace ct::test
