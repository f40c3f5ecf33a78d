#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

#include "RenderFixture.h"
#include "backends/sdl_gl/PointerTracker.h"
#include "engine/services/PreferenceStorage.h"
#include "platform/prefs.h"
#include "platform/runtime.h"

namespace kovra::test {
namespace {

struct MapCase {
    float x, y;
    int windowW, windowH, pixelW, pixelH;
    Vec2 expected;
};

TEST(PointerMapping, WindowCoordinatesBecomeBottomLeftPixels) {
    const MapCase cases[] = {
        {0, 0, 320, 180, 320, 180, {0.5f, 179.5f}},      // top-left pixel
        {319, 179, 320, 180, 320, 180, {319.5f, 0.5f}},  // bottom-right pixel
        {10, 20, 320, 180, 320, 180, {10.5f, 159.5f}},
        {10, 20, 320, 180, 640, 360, {21, 319}},  // high-DPI: drawable twice the window
    };
    for (const MapCase& c : cases) {
        Vec2 p = WindowToScreen(c.x, c.y, c.windowW, c.windowH, c.pixelW, c.pixelH);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
    }
    Vec2 t = TouchToScreen(0.25f, 0.75f, 320, 180);
    EXPECT_FLOAT_EQ(t.x, 80);
    EXPECT_FLOAT_EQ(t.y, 45);
}

TEST(PointerMapping, AQuickClickInsideOnePollStillShowsOneHeldFrame) {
    PointerTracker t;
    t.BeginPoll();
    t.Press({5, 5});
    t.Release({6, 6});
    EXPECT_TRUE(t.Held());  // this frame sees the press...
    EXPECT_EQ(t.Position(), (Vec2{6, 6}));
    t.BeginPoll();
    EXPECT_FALSE(t.Held());  // ...and the next the release

    t.Press({1, 1});
    t.BeginPoll();
    t.Release({2, 2});  // an ordinary release in a later poll takes effect at once
    EXPECT_FALSE(t.Held());
}

// SDL events pushed into the offscreen window's queue, read back through PollEvents.
class WindowEvents : public RenderFixture {
protected:
    int FrameWidth() const override { return 320; }
    int FrameHeight() const override { return 180; }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static SDL_Event Button(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        return e;
    }
    PointerState pointer;
};

TEST_F(WindowEvents, MouseAndTouchDriveThePrimaryPointer) {
    window->PollEvents(pointer);  // drain the window's own start-up events
    Push(Button(SDL_MOUSEBUTTONDOWN, 10, 20));
    ASSERT_TRUE(window->PollEvents(pointer));
    EXPECT_TRUE(pointer.held);
    EXPECT_FLOAT_EQ(pointer.position.x, 10.5f);
    EXPECT_FLOAT_EQ(pointer.position.y, 159.5f);
    Push(Button(SDL_MOUSEBUTTONUP, 30, 40));
    window->PollEvents(pointer);
    EXPECT_FALSE(pointer.held);
    EXPECT_FLOAT_EQ(pointer.position.y, 139.5f);

    // A touch, with the synthetic mouse press SDL adds for it, counts once, at the finger.
    Push(Finger(SDL_FINGERDOWN, 0.25f, 0.75f, 7));
    Push(Button(SDL_MOUSEBUTTONDOWN, 300, 10, SDL_TOUCH_MOUSEID));
    window->PollEvents(pointer);
    EXPECT_TRUE(pointer.held);
    EXPECT_FLOAT_EQ(pointer.position.x, 80);
    EXPECT_FLOAT_EQ(pointer.position.y, 45);
    Push(Finger(SDL_FINGERDOWN, 0.9f, 0.9f, 8));  // a second finger does not take the pointer
    Push(Finger(SDL_FINGERUP, 0.9f, 0.9f, 8));
    window->PollEvents(pointer);
    EXPECT_TRUE(pointer.held);
    EXPECT_FLOAT_EQ(pointer.position.x, 80);
    Push(Finger(SDL_FINGERUP, 0.5f, 0.5f, 7));
    window->PollEvents(pointer);
    EXPECT_FALSE(pointer.held);
    EXPECT_FLOAT_EQ(pointer.position.x, 160);

    // A click whose press and release land in one poll is seen held for one frame.
    Push(Button(SDL_MOUSEBUTTONDOWN, 50, 50));
    Push(Button(SDL_MOUSEBUTTONUP, 50, 50));
    window->PollEvents(pointer);
    EXPECT_TRUE(pointer.held);
    window->PollEvents(pointer);
    EXPECT_FALSE(pointer.held);
}

TEST_F(WindowEvents, EscapeIsReportedForOneFrameAndCloseEndsTheLoop) {
    window->PollEvents(pointer);
    Push(Key(SDLK_ESCAPE));
    ASSERT_TRUE(window->PollEvents(pointer));
    EXPECT_TRUE(window->EscapePressed());
    window->PollEvents(pointer);
    EXPECT_FALSE(window->EscapePressed());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_FALSE(window->PollEvents(pointer));
}

// Minimising or hiding the window, or the system sending the app to the background, is reported
// for the one poll that read it; the engine then flushes the saved settings to the disk at once
// rather than after the store's delay (a game in the background may be ended without warning).
TEST_F(WindowEvents, LeavingTheForegroundFlushesTheSavedSettingsAtOnce) {
    window->PollEvents(pointer);
    struct Case {
        Uint32 type;
        Uint8 windowEvent;
        bool background;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, true},
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN, true},
        {SDL_APP_WILLENTERBACKGROUND, 0, true},
        {SDL_APP_DIDENTERBACKGROUND, 0, true},
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, false},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = c.type;
        e.window.event = c.windowEvent;
        Push(e);
        window->PollEvents(pointer);
        EXPECT_EQ(window->WentToBackground(), c.background) << c.type << "/" << int(c.windowEvent);
        window->PollEvents(pointer);
        EXPECT_FALSE(window->WentToBackground());
    }

    // The engine's settings store, reopened with flushes held back until asked for.
    const std::string settings = App::DataFolder() + "/settings.db";
    PreferenceStorage::SetSyncDelay(std::chrono::hours(24));
    ASSERT_TRUE(PreferenceStorage::Open(settings));
    PreferenceStore::SetInt("TotalCoin", 1250);
    ASSERT_TRUE(PreferenceStore::Save());
    Backends::SetFrontend(std::move(window));
    Step();
    EXPECT_EQ(PreferenceStorage::Syncs().durable, 0u);
    SDL_Event minimised{};
    minimised.type = SDL_WINDOWEVENT;
    minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
    Push(minimised);
    Step();
    for (int i = 0; i < 12000 && PreferenceStorage::Syncs().durable == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(PreferenceStorage::Syncs().durable, 1u);
    Backends::SetFrontend(nullptr);
    PreferenceStorage::SetSyncDelay(PreferenceStorage::SYNC_DELAY);
}

TEST_F(WindowEvents, ResizingUpdatesTheEngineScreenAtTheNextFrame) {
    window->Resize(400, 300);
    window->PollEvents(pointer);
    EXPECT_EQ(window->Width(), 400);
    EXPECT_EQ(window->Height(), 300);
    // The engine reads the frontend's size after its events, every frame; the window never
    // reaches into the engine itself.
    Backends::SetFrontend(std::move(window));
    Step();
    EXPECT_EQ(Screen::Width(), 400);
    EXPECT_EQ(Screen::Height(), 300);
}

}  // namespace
}  // namespace kovra::test
