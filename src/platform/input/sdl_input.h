// src/platform/input/sdl_input.h
#pragma once

#include "platform/core/world.h"

struct _SDL_GameController;
struct _SDL_Sensor;
union SDL_Event;

namespace engine::render {
class Window;
}

namespace engine::input {

// The player's devices into the world's InputState. With a window (the
// world's render::Display has one) it starts each frame by forgetting the
// last frame's edges and pumping SDL's events: keys by lowercase SDL name,
// the mouse and fingers as PointerEvents in drawable pixels (SDL's
// touch-emulated mouse is dropped), fingers also as Touches, typed text, the
// drawable size, a game controller (left stick steers, right / left triggers
// are throttle / brake, A the handbrake) and an accelerometer if there is
// one; focus changes go to the behaviours and the operating-system service,
// closing the window ends the game, F11 toggles fullscreen. Without a window
// nobody pumps: automation fills the state between frames, and the frame's
// edges are spent at its end, so each is delivered once.
// Whether the device gives no keyboard of its own, so the game shows its
// on-screen one while a text field is edited: a phone's browser (the page's
// main pointer is a finger), which raises no keyboard for a canvas. A phone's
// native app gets the system keyboard from SDL's text input, and a desktop
// has keys, so natively this is false (docs/controls.md has the overrides).
bool needs_screen_keyboard();

class SdlInput final : public System {
public:
    SdlInput() = default;
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void begin_frame(World& world, double real_dt) override;
    void end_frame(World& world) override;

private:
    void open_devices();
    void handle(World& world, render::Window& window, const SDL_Event& e);

    _SDL_GameController* m_pad = nullptr;
    _SDL_Sensor* m_accel = nullptr;
    bool m_devices_tried = false;
    bool m_pumped = false; // this frame's input came from SDL
    bool m_text_input = false; // SDL's text input is on (a text field has the focus)
};

} // namespace engine::input
