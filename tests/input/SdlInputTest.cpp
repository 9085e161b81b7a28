// Window events as SDL delivers them (pushed into SDL's own queue) reach the input service: the
// mouse as touch 0 in pixels from the bottom-left corner, keys, typed text.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/render.h"
#include "support/Offscreen.h"

namespace ct::test {

TEST(SdlInputTest, MouseKeysAndTextFromTheWindow) {
    WorldOptions wo;
    wo.logToStderr = false;
    World world(wo);
    RenderService& render = world.GetService<RenderService>();
    ASSERT_TRUE(render.OpenWindow(test::Offscreen(320, 200))) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    Input& in = world.GetService<Input>();

    SDL_Window* win = SDL_GL_GetCurrentWindow();
    ASSERT_NE(win, nullptr);
    Uint32 id = SDL_GetWindowID(win);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win, &ww, &wh);

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = ww / 4;
    e.button.y = wh / 4;  // a quarter down from the top
    SDL_PushEvent(&e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.windowID = id;
    k.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&k);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = id;
    SDL_strlcpy(t.text.text, "7", sizeof(t.text.text));
    SDL_PushEvent(&t);

    render.PollEvents();
    world.Step(1.0f / 60.0f);
    ASSERT_EQ(in.touchCount(), 1);
    Touch touch = in.GetTouch(0);
    EXPECT_EQ(touch.fingerId, 0);
    EXPECT_EQ(touch.phase, TouchPhase::Began);
    EXPECT_NEAR(touch.position.x, render.width() / 4.0f, 1.0f);
    EXPECT_NEAR(touch.position.y, render.height() * 0.75f, 1.0f);  // from the bottom
    EXPECT_TRUE(in.GetKeyDown(Key::Escape));
    EXPECT_EQ(in.inputString(), "7");
    EXPECT_TRUE(in.GetButtonDown("Fire1"));  // the mouse's left button presses Fire1

    SDL_Event up = e;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    SDL_PushEvent(&up);
    render.PollEvents();
    world.Step(1.0f / 60.0f);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FALSE(in.GetKeyDown(Key::Escape));
    EXPECT_TRUE(in.GetKey(Key::Escape));
}

}  // namespace ct::test
