// The input service: one queue of raw events (window and script alike) turned into this frame's
// touches, keys and axes at the start of each frame.
#include "platform/input.h"

#include <algorithm>

#include "SdlInput.h"
#include "platform/render.h"

namespace ct {

namespace {
// Turns raw pointer, mouse and key events into state that stays readable for a whole frame. The
// window and the script both append to queue_. Once per frame Sample lets AdvanceScript add the
// script's events, drains the queue into fingers_ and the held, down and up arrays, then rebuilds
// touches_ and smooths the key axes. The getters read those results. An event that would hide an
// earlier one of the same batch is carried over to the next frame's queue. EndFrame must run
// between frames, since it clears the flag that otherwise makes EnsureSampled return early.
constexpr float AXIS_SENSITIVITY = 3.0f;  // units per second towards a pressed direction
constexpr float AXIS_GRAVITY = 3.0f;      // units per second back to rest
// Stick values below this magnitude read as 0 and the rest pass unscaled: 0.18 gives 0, 0.25 gives
// 0.25.
constexpr float PAD_DEAD_ZONE = 0.19f;
}  // namespace

std::unique_ptr<Input> Input::CreateService(World& w) { return std::make_unique<Input>(w); }

// The queue and the state arrays are already constructed when the body runs, so InstallSdlInput
// receives an object that can take events.
Input::Input(World& w) : world_(w) { InstallSdlInput(*this, w.GetService<RenderService>()); }
Input::~Input() = default;

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) {
        Touch t;
        // A default Touch has phase Began, so without this line a bad index would look like a new
        // press.
        t.phase = TouchPhase::Canceled;
        return t;
    }
    return touches_[static_cast<size_t>(index)];
}

bool Input::anyKeyDown() const {
    for (bool d : down_)
        if (d) return true;
    return false;
}

// The result indexes padAxes_ and smoothedAxes_, so callers must rule out -1 first. Names are
// case-sensitive.
int Input::AxisIndex(const std::string& name) const {
    if (name == "Horizontal") return 0;
    if (name == "Vertical") return 1;
    return -1;
}

// Opposite keys cancel out: D and A held together give 1 - 1 = 0.
float Input::KeyAxisRaw(int axis) const {
    auto h = [this](Key k) { return rawHeld_[Idx(k)]; };
    float plus, minus;
    if (axis == 0) {
        plus = (h(Key::D) || h(Key::RightArrow)) ? 1.0f : 0.0f;
        minus = (h(Key::A) || h(Key::LeftArrow)) ? 1.0f : 0.0f;
    } else {
        plus = (h(Key::W) || h(Key::UpArrow)) ? 1.0f : 0.0f;
        minus = (h(Key::S) || h(Key::DownArrow)) ? 1.0f : 0.0f;
    }
    return plus - minus;
}

float Input::GetAxis(const std::string& name) const {
    int a = AxisIndex(name);
    if (a < 0) {
        // One flag serves all names, so after the first unknown axis further ones read 0 without a
        // log line. It is mutable because the getters are const.
        if (!warnedAxis_) world_.log.Error("Input axis '" + name + "' is not set up");
        warnedAxis_ = true;
        return 0;
    }
    // A scripted hold returns before keys and pad are looked at. HoldAxis keeps at most one hold
    // per axis, so the first match is the only one.
    for (const AxisHold& h : axisHolds_)
        if (h.axis == a) return Mathf::Clamp(h.value, -1.0f, 1.0f);
    float keys = smoothedAxes_[static_cast<size_t>(a)];
    float pad = padAxes_[static_cast<size_t>(a)];
    if (std::fabs(pad) < PAD_DEAD_ZONE) pad = 0;
    // The larger magnitude wins and a tie goes to the keys: keys 0.5 with pad -0.8 gives -0.8.
    return std::fabs(pad) > std::fabs(keys) ? pad : keys;
}

float Input::GetAxisRaw(const std::string& name) const {
    int a = AxisIndex(name);
    // GetAxis logs the unknown name and returns 0, so both getters share one warning.
    if (a < 0) return GetAxis(name);
    for (const AxisHold& h : axisHolds_)
        if (h.axis == a) return Mathf::Clamp(h.value, -1.0f, 1.0f);
    float keys = KeyAxisRaw(a);
    float pad = padAxes_[static_cast<size_t>(a)];
    if (std::fabs(pad) < PAD_DEAD_ZONE) pad = 0;
    return std::fabs(pad) > std::fabs(keys) ? pad : keys;
}

namespace {
// keyState is GetKey, GetKeyDown or GetKeyUp, so one name table answers all three button queries.
// Some pad buttons serve two names: JoystickButton0 is both Fire1 and Submit. An unknown name is
// false, with no log.
template <class Fn>
bool ForButton(const std::string& name, Fn&& keyState) {
    if (name == "Fire1") return keyState(Key::LeftControl) || keyState(Key::JoystickButton0);
    if (name == "Fire2") return keyState(Key::LeftAlt) || keyState(Key::JoystickButton1);
    if (name == "Jump") return keyState(Key::Space) || keyState(Key::JoystickButton3);
    if (name == "Submit") return keyState(Key::Return) || keyState(Key::JoystickButton0);
    if (name == "Cancel") return keyState(Key::Escape) || keyState(Key::JoystickButton1);
    return false;
}
}  // namespace

// "Fire1" is also the pointer's button: the mouse's left button or any finger on a touch screen.
bool Input::PointerButton(int state) const {
    if (state == 0 ? mouseHeld_[0] : state == 1 ? mouseDown_[0] : mouseUp_[0]) return true;
    for (const Touch& t : touches_) {
        bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A touch in its Began frame counts as held and as down; an ended or canceled one counts
        // as up and no longer as held.
        if (state == 0 ? !ended : state == 1 ? t.phase == TouchPhase::Began : ended) return true;
    }
    return false;
}

bool Input::GetButton(const std::string& name) const {
    return ForButton(name, [this](Key k) { return GetKey(k); }) || (name == "Fire1" && PointerButton(0));
}
bool Input::GetButtonDown(const std::string& name) const {
    return ForButton(name, [this](Key k) { return GetKeyDown(k); }) || (name == "Fire1" && PointerButton(1));
}
// True when any one input goes up, even if another is still held: with two fingers down and one
// lifting, GetButtonUp("Fire1") and GetButton("Fire1") are both true.
bool Input::GetButtonUp(const std::string& name) const {
    return ForButton(name, [this](Key k) { return GetKeyUp(k); }) || (name == "Fire1" && PointerButton(2));
}

// --- the queue ---------------------------------------------------------------------------------

void Input::QueuePointerDown(int source, Vec2 p) { queue_.push_back({RawEvent::PointerDown, source, p, Key::None, true}); }
void Input::QueuePointerMove(int source, Vec2 p) { queue_.push_back({RawEvent::PointerMove, source, p, Key::None, false}); }
void Input::QueuePointerUp(int source, Vec2 p) { queue_.push_back({RawEvent::PointerUp, source, p, Key::None, false}); }
void Input::QueuePointerCancelAll() { queue_.push_back({RawEvent::CancelAll, 0, {}, Key::None, false}); }
void Input::QueueMouseButton(int button, bool down, Vec2 p) { queue_.push_back({RawEvent::MouseButton, button, p, Key::None, down}); }
void Input::QueueMouseMove(Vec2 p) { queue_.push_back({RawEvent::MouseMove, 0, p, Key::None, false}); }
void Input::QueueKey(Key k, bool down) {
    // Sample uses the key as an array index, and Key::Count would be one past the end.
    if (k != Key::None && k != Key::Count) queue_.push_back({RawEvent::KeyEvent, 0, {}, k, down});
}
// Text bypasses the event queue and is joined until the next Sample hands it over as inputString_.
void Input::QueueText(const std::string& utf8) { pendingText_ += utf8; }

void Input::SetPadButton(int button, bool down) {
    if (button < 0 || button >= 4) return;
    // Relies on the four JoystickButton values being consecutive in Key. Going through QueueKey
    // gives pad buttons the same down and up handling as keys.
    QueueKey(static_cast<Key>(static_cast<int>(Key::JoystickButton0) + button), down);
}

void Input::SetPadAxis(const std::string& name, float value) {
    int a = AxisIndex(name);
    if (a >= 0) padAxes_[static_cast<size_t>(a)] = Mathf::Clamp(value, -1.0f, 1.0f);
}

// --- scripted source ---------------------------------------------------------------------------

int Input::FreeScriptFinger() const {
    // Ends after at most one more try than there are gestures: with fingers 0 and 1 in use it
    // returns 2.
    for (int f = 0;; ++f) {
        bool used = false;
        for (const Gesture& g : gestures_) used = used || g.finger == f;
        if (!used) return f;
    }
}

void Input::Tap(Vec2 position, int finger) {
    Gesture g;
    g.finger = finger < 0 ? FreeScriptFinger() : finger;
    g.from = g.to = position;
    g.seconds = -1;  // a tap: no moving stage
    gestures_.push_back(g);
}

void Input::Drag(Vec2 from, Vec2 to, float seconds, int finger) {
    Gesture g;
    g.finger = finger < 0 ? FreeScriptFinger() : finger;
    g.from = from;
    g.to = to;
    // Clamped to 0 because AdvanceScript takes a negative duration for a tap and would skip the
    // move.
    g.seconds = std::max(0.0f, seconds);
    gestures_.push_back(g);
}

// The minimum of 1 matters: AdvanceScript erases holds with a negative count, so one would vanish
// right after its press and the key would never be released.
void Input::HoldKey(Key k, int frames) { keyHolds_.push_back({k, std::max(1, frames), false}); }

void Input::HoldAxis(const std::string& name, float value, int frames) {
    int a = AxisIndex(name);
    if (a < 0) {
        world_.log.Error("Input axis '" + name + "' is not set up");
        return;
    }
    // Replaces an earlier hold on this axis, so the newest value is the one the getters find.
    ClearAxis(name);
    axisHolds_.push_back({a, value, frames});
}

void Input::ClearAxis(const std::string& name) {
    int a = AxisIndex(name);
    std::erase_if(axisHolds_, [a](const AxisHold& h) { return h.axis == a; });
}

// An axis hold with -1 frames keeps this true until ClearAxis removes it.
bool Input::scriptBusy() const { return !gestures_.empty() || !keyHolds_.empty() || !axisHolds_.empty(); }

// Moves each gesture on by one stage per sample, so its down and its up fall in different frames.
void Input::AdvanceScript() {
    double now = world_.time.unscaledTime;
    for (Gesture& g : gestures_) {
        int src = ScriptSource(g.finger);
        switch (g.stage) {
            case 0:
                QueuePointerDown(src, g.from);
                g.startTime = now;
                g.stage = g.seconds < 0 ? 3 : 2;
                break;
            case 2: {
                // A zero duration skips the division and arrives at once. Otherwise t is the
                // elapsed share: 0.2 s into a 0.5 s drag gives 0.4. The cap below makes the last
                // move land on the end point.
                float t = g.seconds > 0 ? static_cast<float>((now - g.startTime) / g.seconds) : 1.0f;
                t = std::min(1.0f, t);
                QueuePointerMove(src, Vec2::Lerp(g.from, g.to, t));
                if (t >= 1.0f) g.stage = 3;
                break;
            }
            case 3:
                QueuePointerUp(src, g.to);
                g.stage = 4;
                break;
            default: break;
        }
    }
    std::erase_if(gestures_, [](const Gesture& g) { return g.stage >= 4; });

    for (KeyHold& h : keyHolds_) {
        if (!h.pressed) {
            QueueKey(h.key, true);
            h.pressed = true;
        } else if (--h.framesLeft <= 0) {
            QueueKey(h.key, false);
            h.framesLeft = -1;
        }
    }
    std::erase_if(keyHolds_, [](const KeyHold& h) { return h.framesLeft < 0; });
}

// --- sampling ----------------------------------------------------------------------------------

void Input::BeginFrame() { EnsureSampled(); }

void Input::EnsureSampled() {
    if (sampledThisFrame_) return;
    // Whichever service asks first triggers the sampling; later calls in the same frame,
    // BeginFrame included, do nothing.
    sampledThisFrame_ = true;
    Sample();
}

void Input::EndFrame() {
    sampledThisFrame_ = false;
    // Axis holds count frames of use.
    for (AxisHold& h : axisHolds_)
        if (h.framesLeft > 0) --h.framesLeft;
    // A hold of -1 is never decremented and never equals 0, so it survives here.
    std::erase_if(axisHolds_, [](const AxisHold& h) { return h.framesLeft == 0; });
}

void Input::Sample() {
    ++sampledFrames_;
    // Must come before queue_ is swapped out below, or scripted events would take effect a frame
    // late.
    AdvanceScript();

    // Fingers reported as ended last frame are gone now.
    std::erase_if(fingers_, [](const Finger& f) { return f.reportedEnd; });
    // The position at the end of the last sample becomes the base for this frame's deltaPosition.
    for (Finger& f : fingers_) f.lastPosition = f.position;

    // The down and up flags last one frame; rawHeld_ and mouseHeld_ carry over.
    down_.fill(false);
    up_.fill(false);
    mouseDown_.fill(false);
    mouseUp_.fill(false);

    std::array<bool, KEY_COUNT> wentDown{};
    std::array<bool, 3> mouseWentDown{};
    // Events put off to the next frame. Once a pointer source or key has one here, its later
    // events follow it, so their order is kept.
    std::vector<RawEvent> deferred;
    std::vector<int> deferredSources;
    std::array<bool, KEY_COUNT> keyDeferred{};

    // Skips fingers that are ending, so a new press is not merged into the old touch.
    auto findFinger = [this](int source) -> Finger* {
        for (Finger& f : fingers_)
            if (f.source == source && !f.released && !f.canceled) return &f;
        return nullptr;
    };
    // Ending fingers still occupy their id, so it is not reused in the frame that reports their
    // end. With ids 0 and 2 taken it returns 1.
    auto freeId = [this] {
        for (int id = 0;; ++id) {
            bool used = false;
            for (const Finger& f : fingers_) used = used || f.fingerId == id;
            if (!used) return id;
        }
    };

    std::vector<RawEvent> events;
    events.swap(queue_);
    for (const RawEvent& e : events) {
        bool sourceDeferred = std::find(deferredSources.begin(), deferredSources.end(), e.source) != deferredSources.end();
        switch (e.kind) {
            case RawEvent::PointerDown: {
                if (sourceDeferred) { deferred.push_back(e); break; }
                // A second down without an up only moves the finger and starts no new touch.
                if (Finger* f = findFinger(e.source)) {
                    f->position = e.position;
                    break;
                }
                // A finger that was released in this same batch and goes down again waits a frame,
                // so that its Ended and its new Began are both seen.
                bool endingNow = false;
                for (const Finger& f : fingers_) endingNow = endingNow || (f.source == e.source && !f.reportedEnd && (f.released || f.canceled));
                if (endingNow) {
                    deferred.push_back(e);
                    deferredSources.push_back(e.source);
                    break;
                }
                Finger f;
                f.source = e.source;
                f.fingerId = freeId();
                f.position = f.lastPosition = e.position;
                fingers_.push_back(f);
                break;
            }
            case RawEvent::PointerMove:
                if (sourceDeferred) { deferred.push_back(e); break; }
                if (Finger* f = findFinger(e.source)) f->position = e.position;
                break;
            case RawEvent::PointerUp:
                if (sourceDeferred) { deferred.push_back(e); break; }
                if (Finger* f = findFinger(e.source)) {
                    f->position = e.position;
                    // Only a mark: the touch loop below reports Ended, one frame later if the
                    // finger also went down in this batch.
                    f->released = true;
                }
                break;
            case RawEvent::CancelAll:
                for (Finger& f : fingers_) f.canceled = true;
                break;
            case RawEvent::MouseButton: {
                size_t b = static_cast<size_t>(e.source);
                // A negative button becomes a huge size_t, so this one test rejects both ends of
                // the range.
                if (b >= 3) break;
                mousePosition_ = e.position;
                mouseSeen_ = true;
                if (e.down && !mouseHeld_[b]) {
                    mouseHeld_[b] = mouseDown_[b] = mouseWentDown[b] = true;
                } else if (!e.down && mouseHeld_[b]) {
                    // Pressed in this same batch: the release waits a frame, so the press is seen
                    // as held at least once.
                    if (mouseWentDown[b]) { deferred.push_back(e); break; }
                    mouseHeld_[b] = false;
                    mouseUp_[b] = true;
                }
                break;
            }
            case RawEvent::MouseMove:
                mousePosition_ = e.position;
                mouseSeen_ = true;
                break;
            case RawEvent::KeyEvent: {
                size_t k = Idx(e.key);
                // For down, up, down in one batch, the first press shows now, and the release and
                // second press both show next frame.
                if (keyDeferred[k]) { deferred.push_back(e); break; }
                // Only a change of state counts, so a repeated down for a held key does not set
                // down_ again.
                if (e.down && !rawHeld_[k]) {
                    rawHeld_[k] = down_[k] = wentDown[k] = true;
                } else if (!e.down && rawHeld_[k]) {
                    if (wentDown[k]) {  // pressed and released between two frames: up shows next frame
                        keyDeferred[k] = true;
                        deferred.push_back(e);
                        break;
                    }
                    rawHeld_[k] = false;
                    up_[k] = true;
                }
                break;
            }
        }
    }
    // Whatever arrived while we were sampling (nothing, on one thread) goes after the deferred.
    deferred.insert(deferred.end(), queue_.begin(), queue_.end());
    // The deferred events now lead the queue, ahead of whatever is queued before the next sample.
    queue_.swap(deferred);
    held_ = rawHeld_;

    inputString_ = std::move(pendingText_);
    // A moved-from string has an unspecified value, so it must be cleared before more text is
    // appended.
    pendingText_.clear();

    touches_.clear();
    for (Finger& f : fingers_) {
        Touch t;
        t.fingerId = f.fingerId;
        t.position = f.position;
        // Tested before canceled and released, so a finger that went down and up in one batch
        // shows Began now and its end in the next frame.
        if (f.began) {
            t.phase = TouchPhase::Began;
            t.deltaPosition = {};
            f.began = false;
        } else if (f.canceled) {
            t.phase = TouchPhase::Canceled;
            t.deltaPosition = f.position - f.lastPosition;
            // The finger stays in fingers_ until the next Sample erases it, which gives the end
            // phase exactly one frame.
            f.reportedEnd = true;
        } else if (f.released) {
            t.phase = TouchPhase::Ended;
            t.deltaPosition = f.position - f.lastPosition;
            f.reportedEnd = true;
        } else {
            t.deltaPosition = f.position - f.lastPosition;
            t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        touches_.push_back(t);
    }

    // Runs after the key events, so the axes already respond to this frame's presses.
    SmoothAxes(world_.time.unscaledDeltaTime);
}

void Input::SmoothAxes(float dt) {
    for (int a = 0; a < 2; ++a) {
        float raw = KeyAxisRaw(a);
        float& v = smoothedAxes_[static_cast<size_t>(a)];
        if (raw != 0) {
            // With dt 0.1 the step is 0.3: holding W gives 0.3, 0.6, 0.9, 1. Switching to S at 0.9
            // drops to 0 and gives -0.3 in the same frame.
            if (v * raw < 0) v = 0;  // a reversal snaps through rest
            v = Mathf::MoveTowards(v, raw, AXIS_SENSITIVITY * dt);
        } else {
            v = Mathf::MoveTowards(v, 0, AXIS_GRAVITY * dt);
        }
    }
}

}  // namespace ct
