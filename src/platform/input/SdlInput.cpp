/*
 * Translates SDL's window events into calls on the engine's input service. InstallSdlInput
 * registers a lambda with the render service; on each event it refreshes the screen size, then a
 * switch converts the event and passes it on. The helpers above it map key codes, scale window
 * coordinates to pixels and turn finger ids into pointer numbers. Pointer 0 belongs to the left
 * mouse button and fingers start at 1, so both share one pointer stream without colliding. The
 * lambda keeps plain pointers to both services, so they must outlive the registration.
 */
#include "SdlInput.h"

#include <SDL.h>

#include "platform/input.h"
#include "platform/render.h"

namespace ct {

namespace {

// The three range tests add an offset (SDLK_c is Key::A + 2), so the letters, digits and F-keys in
// Key must stay consecutive and in SDL's order. A code found nowhere becomes Key::None, which the
// caller still queues.
Key FromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        // Android's back button arrives as SDLK_AC_BACK and so acts as Escape.
        case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Escape;
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_SPACE: return Key::Space;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_UP: return Key::UpArrow;
        case SDLK_DOWN: return Key::DownArrow;
        case SDLK_LEFT: return Key::LeftArrow;
        case SDLK_RIGHT: return Key::RightArrow;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        default: return Key::None;
    }
}

// Window coordinates (top-left origin, logical units) to drawable pixels from the bottom-left.
Vec2 ToPixels(const RenderService& render, Uint32 windowId, int x, int y) {
    float w = static_cast<float>(render.width()), h = static_cast<float>(render.height());
    int ww = 0, wh = 0;
    // An unknown window id leaves both sizes at 0, which the next line turns into a scale of 1
    // instead of a division by zero.
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &ww, &wh);
    // On a high-density display the drawable is larger than the window: 1600 pixels over 800 units
    // gives sx = 2, so x = 100 becomes 200.
    float sx = ww > 0 ? w / static_cast<float>(ww) : 1.0f, sy = wh > 0 ? h / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx, h - static_cast<float>(y) * sy};
}

// SDL's finger ids are 64-bit and can be large, so they are folded into 1 to 500000; the added 1
// keeps a finger off pointer 0. Id 7 becomes 8.
int FingerSource(SDL_FingerID id) { return 1 + static_cast<int>((id < 0 ? -id : id) % 500000); }

}  // namespace

int InstallSdlInput(Input& input, RenderService& render) {
    Input* in = &input;
    RenderService* r = &render;
    return render.AddEventListener([in, r, padsReady = false](const void* raw) mutable {
        const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
        // The game pad subsystem starts with the first event, not at registration, and only if
        // nobody started it before. SDL then reports pads already plugged in as added devices,
        // which the case below opens.
        if (!padsReady) {
            padsReady = true;
            if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
        // Refreshed before the switch, so a position is queued after the size it was scaled with.
        in->SetScreenSize({static_cast<float>(r->width()), static_cast<float>(r->height())});
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch events carry these
                // SDL numbers the buttons left, middle, right, whereas here right is 1 and middle
                // is 2, so they are mapped one by one. Side buttons give -1 and are dropped.
                int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (b < 0) break;
                Vec2 p = ToPixels(*r, e.button.windowID, e.button.x, e.button.y);
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                in->QueueMouseButton(b, down, p);
                // The left button is reported twice, as mouse button 0 and as pointer 0, so code
                // that handles touches also works with a mouse.
                if (b == 0) {
                    if (down) in->QueuePointerDown(0, p);
                    else in->QueuePointerUp(0, p);
                }
                break;
            }
            case SDL_MOUSEMOTION: {
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Vec2 p = ToPixels(*r, e.motion.windowID, e.motion.x, e.motion.y);
                in->QueueMouseMove(p);
                // The pointer moves only while the left button is held; a hovering mouse reports
                // just the mouse move.
                if (e.motion.state & SDL_BUTTON_LMASK) in->QueuePointerMove(0, p);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window from its top left, so they scale
                // straight to pixels without ToPixels. On a drawable 1000 pixels high, y = 0.25
                // becomes 750 from the bottom.
                Vec2 p{e.tfinger.x * static_cast<float>(r->width()), (1.0f - e.tfinger.y) * static_cast<float>(r->height())};
                int src = FingerSource(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) in->QueuePointerDown(src, p);
                else if (e.type == SDL_FINGERUP) in->QueuePointerUp(src, p);
                else in->QueuePointerMove(src, p);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The system's auto-repeat is dropped, so a held key gives one press and one
                // release.
                if (e.key.repeat) break;
                in->QueueKey(FromSdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                break;
            case SDL_TEXTINPUT:
                in->QueueText(e.text.text);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // For this event `which` is a device index, not an instance id. SDL sends button
                // and axis events only for pads that have been opened.
                SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                int b = -1;
                switch (e.cbutton.button) {
                    case SDL_CONTROLLER_BUTTON_A: b = 0; break;
                    case SDL_CONTROLLER_BUTTON_B: b = 1; break;
                    case SDL_CONTROLLER_BUTTON_X: b = 2; break;
                    case SDL_CONTROLLER_BUTTON_Y: b = 3; break;
                    default: break;
                }
                if (b >= 0) in->SetPadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                // SDL's range is -32768 to 32767, so v can fall a hair below -1.
                float v = static_cast<float>(e.caxis.value) / 32767.0f;
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) in->SetPadAxis("Horizontal", v);
                // SDL's stick axis grows downwards; the sign flip makes pushing up positive.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) in->SetPadAxis("Vertical", -v);
                break;
            }
            case SDL_WINDOWEVENT:
                // Releases may never arrive once the window has lost focus, so the pointers are
                // cancelled here.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in->QueuePointerCancelAll();
                break;
            default: break;
        }
    });
}

}  // namespace ct
