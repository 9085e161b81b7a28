// Input: touches, keys, axes and buttons, sampled once per frame.
//
//   auto& in = world().GetService<Input>();
//   if (in.touchCount() > 0 && in.GetTouch(0).phase == TouchPhase::Began) ...
//   if (in.GetKeyDown(Key::Escape)) ...          // the back key
//   float v = in.GetAxis("Vertical");             // -1..1 from the arrows, W/S and a pad's stick
//
// Contract:
// - Everything is sampled in the service's BeginFrame, the first step of a frame; what a frame
//   reads does not change during it. A touch's Began phase and a key's "down" are true in exactly
//   one frame, even when the press and the release arrive between the same two frames (the release
//   then shows in the next frame).
// - Positions are pixels of the window from its bottom-left corner. The mouse's left button is
//   touch 0 (as a phone's first finger is); real touch screens give each finger the lowest free id.
// - The scripted source (Inject*, Hold*, Tap*) feeds the same queue as the window's events, so a
//   test or a --script run goes through the same phases as a person does. Injected events take
//   effect at the next BeginFrame.
// - Frame thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core.h"

namespace ct {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{};       // pixels from the bottom-left corner
    Vec2 deltaPosition{};  // movement since the previous frame, pixels
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

enum class Key {
    None,
    Escape, Return, Backspace, Tab, Space, Delete, Home, End,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftControl, RightControl, LeftShift, RightShift, LeftAlt, RightAlt,
    JoystickButton0, JoystickButton1, JoystickButton2, JoystickButton3,
    Count
};

// "Escape", "escape", "R", "r", "UpArrow", "up", "Space", "Return", "enter", "LeftControl", "ctrl"…
// Key::None when unknown.
Key KeyFromName(const std::string& name);
std::string KeyName(Key k);
// Scene files name a key as KeyFromName reads it ("Backspace", "R", "ctrl"); unknown names are
// load errors.
template <>
struct Codec<Key> {
    static void Read(Key& v, const Json& j, LoadContext& c);
    static Json Write(const Key& v, SaveContext&) { return KeyName(v); }
    static void Copy(Key& d, const Key& s, CopyContext&) { d = s; }
};

class Input : public Service {
public:
    static std::unique_ptr<Input> CreateService(World& w);
    explicit Input(World& w);
    ~Input() override;

    // --- what gameplay reads ---------------------------------------------------------------
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Touches in order of their finger going down. Out of range gives a default (Canceled) touch.
    Touch GetTouch(int index) const;
    bool touchSupported() const { return true; }

    bool GetKey(Key k) const { return held_[Idx(k)]; }
    bool GetKeyDown(Key k) const { return down_[Idx(k)]; }
    bool GetKeyUp(Key k) const { return up_[Idx(k)]; }
    bool anyKeyDown() const;

    // "Vertical" and "Horizontal": keys move the value towards ±1 at 3 units per second and back
    // to 0 at 3 per second (snapping through 0 on a reversal); a pad's stick is read directly.
    // GetAxisRaw is -1, 0 or 1 from keys. Unknown names log an error once and read 0.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    // "Fire1" (the mouse's left button, any touch, left Ctrl, a pad's first button), "Fire2" (left
    // Alt), "Jump" (Space), "Cancel" (Escape), "Submit" (Return). Down is true in each frame in
    // which one of its inputs went down (a finger touching counts).
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    // The mouse as a mouse (the interface's hover uses it); button 0 left, 1 right, 2 middle.
    Vec2 mousePosition() const { return mousePosition_; }
    bool GetMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
    bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
    bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }
    bool mousePresent() const { return mouseSeen_; }

    // Text typed this frame (UTF-8), for the focused input field.
    const std::string& inputString() const { return inputString_; }

    // Window size in pixels, for converting the window's normalised touch positions; the drawing
    // backend keeps it current. 1280×720 without a window.
    Vec2 screenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 s) { screenSize_ = s; }

    // --- the event queue (window events and the scripted source) ------------------------------
    void QueuePointerDown(int source, Vec2 position);  // source: 0 mouse, else a touch device finger key
    void QueuePointerMove(int source, Vec2 position);
    void QueuePointerUp(int source, Vec2 position);
    void QueuePointerCancelAll();
    void QueueMouseButton(int button, bool down, Vec2 position);
    void QueueMouseMove(Vec2 position);
    void QueueKey(Key k, bool down);
    void QueueText(const std::string& utf8);
    void SetPadButton(int button, bool down);
    void SetPadAxis(const std::string& name, float value);  // "Horizontal"/"Vertical", -1..1

    // --- scripted source ----------------------------------------------------------------------
    // A finger of the script: `finger` names it (0 is the same as the mouse's left button).
    void InjectTouchDown(int finger, Vec2 position) { QueuePointerDown(ScriptSource(finger), position); }
    void InjectTouchMove(int finger, Vec2 position) { QueuePointerMove(ScriptSource(finger), position); }
    void InjectTouchUp(int finger, Vec2 position) { QueuePointerUp(ScriptSource(finger), position); }
    // Down at the next frame, up one frame later. finger -1: finger 0, or the lowest finger that
    // no running gesture uses, so that gestures started together are separate fingers.
    void Tap(Vec2 position, int finger = -1);
    // Down at the next frame, moving in a straight line over `seconds` of unscaled time (one move
    // per frame), up in the frame after it arrives.
    void Drag(Vec2 from, Vec2 to, float seconds, int finger = -1);
    void InjectKey(Key k, bool down) { QueueKey(k, down); }
    // Pressed from the next frame for `frames` frames (at least 1), then released.
    void HoldKey(Key k, int frames = 1);
    void TapKey(Key k) { HoldKey(k, 1); }
    // Holds an axis at `value` for `frames` frames (-1: until cleared); overrides keys and pad.
    void HoldAxis(const std::string& name, float value, int frames = -1);
    void ClearAxis(const std::string& name);
    // True while scripted gestures, key holds or axis holds are still running.
    bool scriptBusy() const;

    // --- frame hooks ----------------------------------------------------------------------------
    void BeginFrame() override;
    void EndFrame() override;
    // Samples now unless this frame already has been (other services that need this frame's
    // input call it from their own BeginFrame, whatever the order of the services).
    void EnsureSampled();
    int64_t sampledFrames() const { return sampledFrames_; }

private:
    struct RawEvent {
        enum Kind { PointerDown, PointerMove, PointerUp, CancelAll, MouseButton, MouseMove, KeyEvent } kind;
        int source = 0;  // pointer source, mouse button
        Vec2 position{};
        Key key = Key::None;
        bool down = false;
    };
    struct Finger {
        int source = 0;
        int fingerId = 0;
        Vec2 position{}, lastPosition{};
        bool began = true;      // not yet reported
        bool released = false;  // up arrived; reported Ended at the next sample
        bool canceled = false;
        bool reportedEnd = false;
    };
    struct Gesture {
        int finger = 0;
        Vec2 from{}, to{};
        float seconds = 0;
        double startTime = -1;
        int stage = 0;  // 0 not started, 1 down, 2 moving, 3 done
        int framesLeft = 0;
    };
    struct KeyHold {
        Key key;
        int framesLeft;
        bool pressed = false;
    };
    struct AxisHold {
        int axis;
        float value;
        int framesLeft;  // -1 forever
    };
    static size_t Idx(Key k) { return static_cast<size_t>(k); }
    static int ScriptSource(int finger) { return finger == 0 ? 0 : 1000000 + finger; }
    void Sample();
    void AdvanceScript();
    int FreeScriptFinger() const;
    void SmoothAxes(float dt);
    float KeyAxisRaw(int axis) const;
    bool PointerButton(int state) const;  // 0 held, 1 down this frame, 2 up this frame
    int AxisIndex(const std::string& name) const;

    World& world_;
    std::vector<RawEvent> queue_;
    std::vector<Finger> fingers_;
    std::vector<Gesture> gestures_;
    std::vector<KeyHold> keyHolds_;
    std::vector<AxisHold> axisHolds_;
    std::vector<Touch> touches_;
    static constexpr size_t KEY_COUNT = static_cast<size_t>(Key::Count);
    std::array<bool, KEY_COUNT> held_{}, down_{}, up_{}, rawHeld_{};
    std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
    std::array<bool, 4> padButtons_{};
    std::array<float, 2> padAxes_{};       // 0 Horizontal, 1 Vertical
    std::array<float, 2> smoothedAxes_{};
    Vec2 mousePosition_{};
    bool mouseSeen_ = false;
    std::string inputString_;
    std::string pendingText_;
    Vec2 screenSize_{1280, 720};
    bool sampledThisFrame_ = false;
    int64_t sampledFrames_ = 0;
    mutable bool warnedAxis_ = false;
};

}  // namespace ct
