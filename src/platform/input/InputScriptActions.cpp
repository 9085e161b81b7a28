// Script actions that act as a player's fingers and keys, and take screenshots:
//   tap X Y                      a tap at pixels from the bottom-left corner
//   tap-world X Y Z              a tap where that world point shows through the main camera
//   drag X1 Y1 X2 Y2 SECONDS     a finger down at the first point, moved to the second, lifted
//   key NAME                     a key pressed for one frame (Escape, R, C, Space, UpArrow…)
//   screenshot FILE              the screen at the end of this frame, as PNG
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/input.h"
#include "platform/render.h"

namespace ct {

namespace {

std::string Arg(const ScriptLine& l, size_t i) {
    if (i >= l.args.size()) throw ScriptError(l.action + ": missing argument " + std::to_string(i + 1));
    const std::string& t = l.args[i];
    return !t.empty() && t[0] == '\x01' ? t.substr(1) : t;
}

float Number(const ScriptLine& l, size_t i) {
    std::string s = Arg(l, i);
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    if (s.empty() || !end || *end != 0 || !std::isfinite(v)) throw ScriptError(l.action + ": '" + s + "' is not a finite number");
    return v;
}

void ActionTap(ScriptEnv& env, const ScriptLine& l) {
    env.world.GetService<Input>().Tap({Number(l, 0), Number(l, 1)});
}

void ActionTapWorld(ScriptEnv& env, const ScriptLine& l) {
    Camera* cam = Camera::main(env.world);
    if (!cam) throw ScriptError("tap-world: the scene has no camera");
    Vec3 s = cam->WorldToScreenPoint({Number(l, 0), Number(l, 1), Number(l, 2)});
    if (s.z <= 0) throw ScriptError("tap-world: the point is behind the camera");
    env.world.GetService<Input>().Tap({s.x, s.y});
}

void ActionDrag(ScriptEnv& env, const ScriptLine& l) {
    float seconds = Number(l, 4);
    if (seconds < 0) throw ScriptError("drag: the time must not be negative");
    env.world.GetService<Input>().Drag({Number(l, 0), Number(l, 1)}, {Number(l, 2), Number(l, 3)}, seconds);
}

void ActionKey(ScriptEnv& env, const ScriptLine& l) {
    Key k = KeyFromName(Arg(l, 0));
    if (k == Key::None) throw ScriptError("key: unknown key '" + Arg(l, 0) + "'");
    env.world.GetService<Input>().TapKey(k);
}

void ActionScreenshot(ScriptEnv& env, const ScriptLine& l) {
    std::string p = ScriptOutputPath(env, l, Arg(l, 0));
    if (!ScreenCapture::CaptureScreenshot(env.world, p)) throw ScriptError("screenshot: cannot capture to " + p);
}

}  // namespace

CT_SCRIPT_ACTION(tap, ActionTap)
CT_SCRIPT_ACTION(drag, ActionDrag)
CT_SCRIPT_ACTION(key, ActionKey)
CT_SCRIPT_ACTION(screenshot, ActionScreenshot)
// A name with a dash is not an identifier, so it is registered by hand.
static const bool ct_script_action_tap_world [[maybe_unused]] = ScriptActions::Get().Register("tap-world", ActionTapWorld);

}  // namespace ct
