// src/platform/core/input.h
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    long long id = 0; // stable while the finger is down
    Vec2 position { 0 }; // pixels, origin top-left
    Vec2 delta { 0 }; // movement since the previous frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

// A press, move or release of the mouse or a finger, in pixels (origin
// top-left), queued for the UI event system in arrival order.
struct PointerEvent {
    enum class Kind { Press, Move, Release, Cancel };
    Kind kind;
    long long pointer = -1; // -1 the mouse, else the touch id
    Vec2 position { 0 };
};

// The driver's controls as a gamepad gives them; automation's `drive` sets
// them too. Steer -1 left .. 1 right.
struct DriveAxes {
    float throttle = 0, brake = 0, steer = 0;
    bool handbrake = false;
};

// What the player does this frame: touches, mouse, keys, tilt, gamepad.
// The platform layer (window, browser, automation) fills it before the
// input phase; scripts and engine systems read it.
struct InputState {
    Vec2 screen_size { 1280, 720 }; // pixels of the drawable
    float ui_scale = 1.0f; // window units per drawable pixel (web: 1 / device pixel ratio)
    std::vector<Touch> touches;
    Vec2 mouse_position { 0 };
    bool mouse_down = false;
    std::vector<PointerEvent> pointer_events; // this frame's, for the event system
    std::unordered_set<std::string> keys_down; // key names: "left", "a", "space", "escape", ...
    std::unordered_set<std::string> keys_pressed; // went down this frame
    std::unordered_set<std::string> keys_released; // went up this frame
    // The pull of gravity in g, in the screen's axes as held (x right, y up,
    // z out of the screen): tilting the right edge down makes x positive.
    // Zero where there is no accelerometer.
    Vec3 acceleration { 0, 0, 0 };
    DriveAxes gamepad; // from a game controller, if one is connected
    std::optional<DriveAxes> drive_override; // automation's `drive`: wins over every device while set
    std::string text_input; // characters typed this frame (text entry)

    bool key(std::string_view name) const { return keys_down.count(std::string(name)) != 0; }
    bool key_pressed(std::string_view name) const { return keys_pressed.count(std::string(name)) != 0; }

    // Called by the platform at the start of each frame's input gathering:
    // forgets last frame's edges and finished touches.
    void begin_frame()
    {
        keys_pressed.clear();
        keys_released.clear();
        pointer_events.clear();
        text_input.clear();
        std::erase_if(touches,
            [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; });
        for (auto& t : touches) {
            t.phase = TouchPhase::Stationary;
            t.delta = Vec2(0);
        }
    }
};

} // namespace engine
