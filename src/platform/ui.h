// The interface: canvases, rectangles, images, rich-text labels, buttons, sliders, drop-downs,
// input fields and the event system that routes pointers to them.
//
// Layout. A Canvas is a screen overlay whose units are the pixels of a reference resolution
// (1280×720 unless the level author says otherwise), scaled to the window by matching its width
// and height (matchWidthOrHeight 0 = width, 1 = height, geometric blend between). Every element
// below it carries a RectTransform: its rectangle is the parent's rectangle cut down to the anchor
// region, then grown by sizeDelta and moved by anchoredPosition, around the pivot — the rules
// level authors know from Unity. The object's Transform local scale scales the rectangle about
// the pivot; its position and rotation are not used by the interface.
//
// Drawing. Canvases draw after the 3D scene, in order of sortingOrder, each in hierarchy order
// (later siblings on top). Without a window the widgets work the same, only nothing is drawn.
//
// Events. Each frame, right after input is sampled, the EventSystem takes every touch (the mouse
// is touch 0) and finds the topmost Graphic with raycastTarget under it; the event goes to the
// nearest component on that object or its parents that handles it (IPointerDownHandler…).
// Handlers run on the frame thread before Start and Update of that frame. An element that is
// inactive, or a Selectable that is not interactable, takes no clicks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core.h"
#include "input.h"

namespace ct {

class Texture2D;  // render.h
class Camera;     // render.h
class Canvas;
class Graphic;
class Text;
class Image;
class RectTransform;
namespace ui { class FontLibrary; }

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
    Rect() = default;
    Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    static void Describe(Schema<Rect>& s);
};

// ---- pointer events ---------------------------------------------------------------------------

struct PointerEventData {
    int pointerId = 0;          // the touch's finger id
    Vec2 position{};            // screen pixels from the bottom-left corner
    Vec2 delta{};
    Vec2 pressPosition{};
    Camera* pressEventCamera = nullptr;  // none for screen overlays (the only kind drawn)
    Ref<GameObject> pointerPress;        // the object that took the press
    Ref<GameObject> pointerEnter;        // the object under the pointer
    bool dragging = false;
    int clickCount = 0;
};

class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
// Called for every frame in which the pressed pointer moved, on the object that took the press
// (or the nearest drag handler above it), wherever the pointer is now.
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };

// ---- layout -----------------------------------------------------------------------------------

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    static void Describe(Schema<RectTransform>& s);

    // The rectangle in this element's own units, relative to its pivot: (-pivot × size, size).
    Rect rect() const;
    // In canvas units (the reference resolution's pixels), from the canvas's bottom-left corner.
    Rect canvasRect() const;
    // In window pixels from the bottom-left corner, scale included.
    Rect screenRect() const;
    // Window pixels per canvas unit (the canvas's scale factor; 1 outside a canvas).
    float screenScale() const;
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsets(Vec2 offsetMin, Vec2 offsetMax);
    void SetSizeWithCurrentAnchors(int axis, float size);  // 0 horizontal, 1 vertical
    Canvas* canvas() const;  // the nearest canvas above (itself included); null outside one
    RectTransform* parentRect() const;
};

namespace RectTransformUtility {
// The screen point in the rectangle's local space, relative to its pivot. `cam` is the press
// event's camera (null for overlays). False when it cannot be converted (no rectangle, or a
// rectangle of zero scale); `localPoint` is then left as it was.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint, const Camera* cam, Vec2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint, const Camera* cam = nullptr);
}  // namespace RectTransformUtility

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
inline std::vector<std::string> EnumNames(RenderMode) { return {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"}; }

// A root of the interface. Only screen overlays are drawn (ScreenSpaceCamera is treated as one).
// Its own RectTransform (added at Awake when missing) covers the screen in canvas units.
class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool scaleWithScreenSize = true;
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;
    float constantScaleFactor = 1;  // when not scaling with the screen size
    static void Describe(Schema<Canvas>& s);

    void Awake() override;
    // Window pixels per canvas unit.
    float scaleFactor() const;
    // The canvas's size in its own units.
    Vec2 size() const;
};

// ---- graphics ---------------------------------------------------------------------------------

// Something drawn in a rectangle. raycastTarget makes it catch pointers (and hide what is behind).
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    static void Describe(Schema<Graphic>& s);

    RectTransform* rectTransform() const;
    // The colour the Selectable that drives this graphic tints it with (white when none).
    Color tint = Color::White();
    void CrossFadeColor(Color target) { tint = target; }
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
inline std::vector<std::string> EnumNames(ImageType) { return {"Simple", "Sliced", "Tiled", "Filled"}; }
inline std::vector<std::string> EnumNames(FillMethod) { return {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"}; }

// A picture (or a plain colour without one). Filled images show fillAmount of the picture:
// horizontal fills from the left (fillOrigin 0) or right (1), vertical from the bottom (0) or top
// (1), radial clockwise from the top when fillClockwise.
class Image : public Graphic {
public:
    std::shared_ptr<Texture2D> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    // Rounded corners in canvas units for plain-colour panels and buttons (0: square).
    float cornerRadius = 0;
    static void Describe(Schema<Image>& s);
};

// A texture drawn as it is (no sprite rules), through a part of it: uvRect in 0..1 texture
// coordinates, (0, 0, 1, 1) the whole texture. A video player draws into one.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};
    static void Describe(Schema<RawImage>& s);
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
inline std::vector<std::string> EnumNames(TextAnchor) {
    return {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}
inline std::vector<std::string> EnumNames(FontStyle) { return {"Normal", "Bold", "Italic", "BoldAndItalic"}; }

// A label. With richText, "<color=green>", "<color=#RRGGBB>" or "#RRGGBBAA", "<size=40>", "<b>",
// "<i>" and their closing tags style spans; "\n" breaks lines; long lines wrap at word boundaries
// inside the rectangle. Emoji are drawn in colour from the system's colour emoji font; the text
// font is found through fontconfig (DejaVu Sans unless `font` names another family). Tags that are
// not understood are shown as written; a tag left open runs to the end of the text.
class Text : public Graphic {
public:
    std::string text;
    std::string font = "DejaVu Sans";
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool horizontalWrap = true;  // off: lines overflow the rectangle
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    Text() { raycastTarget = false; color = Color(0.196f, 0.196f, 0.196f, 1); }
    static void Describe(Schema<Text>& s);

    // The text with the rich-text tags removed.
    std::string PlainText() const;
    // Size of the laid-out text in canvas units at fontSize, without wrapping.
    float preferredWidth() const;
    float preferredHeight() const;
};

// ---- controls ---------------------------------------------------------------------------------

enum class SelectableState { Normal, Highlighted, Pressed, Disabled };

// Base of the controls: an interactable flag and the colour tint of its targetGraphic
// (normal, highlighted under the mouse, pressed, disabled).
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler,
                   public IPointerEnterHandler, public IPointerExitHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // its own Graphic when not set
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    static void Describe(Schema<Selectable>& s);

    bool IsInteractable() const;  // interactable, enabled and present
    SelectableState state() const;
    void Awake() override;
    void LateUpdate() override;  // applies the tint
    void OnDisable() override;   // forgets a press or hover it will not hear the end of
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

protected:
    bool pressed_ = false;
    bool hovered_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    // Bound calls from the scene file run first, then code listeners. RemoveAllListeners() leaves
    // the bound calls.
    Event<> onClick;
    static void Describe(Schema<Button>& s);
    void OnPointerClick(PointerEventData& e) override;
    // A click as the event system delivers it: ignored unless IsInteractable().
    void Press();
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
inline std::vector<std::string> EnumNames(SliderDirection) { return {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"}; }

// A value between minValue and maxValue. value() is always inside the range, whatever order the
// range and the value were set in; SetValue notifies onValueChanged when the value changes,
// SetValueWithoutNotify never does. Dragging anywhere on the slider sets the value at the pointer.
class Slider : public Selectable, public IDragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;    // stretched from the start to the value
    Ref<RectTransform> handleRect;  // placed at the value
    Event<float> onValueChanged;
    static void Describe(Schema<Slider>& s);

    float value() const;
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);
    // The fill graphic (the Image on fillRect), to colour it; null when there is none.
    Image* fillImage() const;

    void Start() override;
    void LateUpdate() override;  // places the fill and the handle
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

private:
    void SetFromPointer(const PointerEventData& e);
    float Clamp(float v) const;
    float value_ = 0;
    friend struct SliderAccess;
};

struct OptionData {
    std::string text;
    std::shared_ptr<Texture2D> image;
    OptionData() = default;
    OptionData(std::string t) : text(std::move(t)) {}
    static void Describe(Schema<OptionData>& s);
};

// A list of options with one selected: value() is its index (0 when there are no options).
// A click opens the option list under (or above, when there is no room) the control; a click on
// an option selects it and closes the list, a click elsewhere closes it.
class Dropdown : public Selectable, public IPointerClickHandler {
public:
    Ref<Text> captionText;   // shows the selected option
    Ref<Image> captionImage;
    std::vector<OptionData> options;
    float itemHeight = 40;   // canvas units per option row
    Event<int> onValueChanged;
    static void Describe(Schema<Dropdown>& s);

    int value() const { return value_; }
    void SetValue(int index);  // notifies when it changes; clamped to the options
    void SetValueWithoutNotify(int index);
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& opts);
    void RefreshShownValue();
    void Show();
    void Hide();
    bool IsExpanded() const { return expanded_; }
    // The rectangle of option `i` of the open list, in window pixels.
    Rect OptionScreenRect(int i) const;
    // Option under a screen point of the open list, or -1.
    int OptionAt(Vec2 screenPoint) const;

    void Start() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnDisable() override;

private:
    int value_ = 0;
    bool expanded_ = false;
};

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, Password };
inline std::vector<std::string> EnumNames(ContentType) { return {"Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Name", "Password"}; }

// A one-line text field. A click focuses it; typed text (from the window's text input) is added
// at the end, Backspace removes the last character, Return or a click elsewhere ends the edit.
// `text` is what was typed; setting it from code changes what is shown (SetText also notifies).
class InputField : public Selectable, public IPointerClickHandler {
public:
    std::string text;
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;  // shown while text is empty
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;    // 0: no limit
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    static void Describe(Schema<InputField>& s);

    void SetText(const std::string& t);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    void Update() override;
    void LateUpdate() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnDisable() override;

private:
    bool Accepts(uint32_t codepoint) const;
    bool focused_ = false;
};

// ---- the event system -------------------------------------------------------------------------

// The service that routes pointers and draws the canvases (when there is a window).
class EventSystem : public Service {
public:
    static std::unique_ptr<EventSystem> CreateService(World& w);
    explicit EventSystem(World& w);
    ~EventSystem() override;

    // True while the pointer with this finger id is over an element that catches pointers (a
    // Graphic with raycastTarget under a canvas), from the frame its touch began until it ends.
    bool IsPointerOverGameObject(int fingerId = 0) const;
    // The topmost raycast target under a screen point; null when none.
    GameObject* RaycastTop(Vec2 screenPoint) const;
    // Every raycast target under the point, topmost first.
    std::vector<GameObject*> RaycastAll(Vec2 screenPoint) const;
    // A click on an object, as a tap on it would deliver it (down, up, click), whatever is on
    // top of it. False (logged) when it is not present or nothing on it takes clicks.
    bool Click(GameObject* go);

    // The focused input field (typed text goes there), or the open drop-down.
    Ref<Component> selected;
    Ref<Dropdown> openDropdown;

    // The glyph cache of the labels (layout works without a window too).
    ui::FontLibrary& fonts();

    // Window size in pixels (what the canvases scale to); 1280×720 without a window.
    Vec2 screenSize() const;
    World& world() const { return world_; }
    void SetScreenSize(Vec2 s) { screenSize_ = s; }

    void BeginFrame() override;
    // Called by the drawing backend's overlay pass with the window's size in pixels.
    void Draw(int width, int height);
    // The canvases in drawing order.
    std::vector<Canvas*> SortedCanvases() const;

    // Handlers: the nearest component of type H on `go` or its parents.
    template <class H>
    static H* FindHandler(GameObject* go) {
        for (Transform* t = go ? &go->transform : nullptr; t; t = t->parent())
            for (auto& c : t->gameObject()->components())
                if (!c->IsDestroying() && c->isActiveAndEnabled())
                    if (auto* h = dynamic_cast<H*>(c.get())) return h;
        return nullptr;
    }

private:
    struct Pointer {
        int fingerId = 0;
        PointerEventData data;
        bool overUi = false;
        bool pressed = false;
    };
    void Process();
    void ProcessPointer(Pointer& p, const Touch& t);
    World& world_;
    std::vector<Pointer> pointers_;
    Ref<GameObject> hoverMouse_;
    Vec2 screenSize_{0, 0};
    bool overlayRegistered_ = false;
    struct DrawState;
    std::unique_ptr<DrawState> draw_;
    friend class UIDrawer;
};

// Parses a colour as rich text writes it: a name ("red", "green", "lime", "orange"…) or
// "#RGB", "#RRGGBB", "#RRGGBBAA". False when it is neither.
bool ParseRichTextColor(const std::string& s, Color& out);

// The quality levels in a drop-down (Low, Medium, High), showing the one in force; choosing one
// applies it at once.
class QualityDropdown : public Component {
public:
    Ref<Dropdown> dropdown;  // this object's own when unset
    void Start() override;
    void Update() override;
    void Choose(int index);
    static void Describe(Schema<QualityDropdown>& s);

private:
    void Show();
    bool shown_ = false;
};

// ---- the frame overlay ----------------------------------------------------------------------------

// F3 shows and hides a panel in the top-left corner with what a frame costs: frames a second,
// frame time, the render scale, the draw calls and triangles the renderer counted (and the shadow
// pass's share), rigid bodies (and how many are awake) and the sound voices playing. The figures
// are the ones tests and benchmarks read; they are refreshed four times a second.
class FrameStatsOverlay : public Service {
public:
    explicit FrameStatsOverlay(World& w);
    static std::unique_ptr<FrameStatsOverlay> CreateService(World& w);

    struct Figures {
        float frameMilliseconds = 0, renderScale = 1;
        int drawCalls = 0, triangles = 0, shadowDrawCalls = 0, shadowTriangles = 0;
        int bodies = 0, awakeBodies = 0, voices = 0;
    };
    Figures Measure() const;
    static std::string Format(const Figures& f);
    void SetVisible(bool on);
    bool visible() const { return visible_; }
    // The panel's label while it is shown (null before it was first shown).
    Text* label() const { return text_.get(); }

    void BeginFrame() override;

private:
    World& world_;
    bool visible_ = false;
    Ref<GameObject> root_;
    Ref<Text> text_;
    float sinceUpdate_ = 0;
};

}  // namespace ct
