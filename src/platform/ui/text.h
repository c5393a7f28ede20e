// src/platform/ui/text.h
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace engine::ui {

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// A label drawn within its object's rect. Passes the pointer through unless
// raycastTarget is on (a label on a button leaves the press to the button
// either way: events go up to the nearest widget).
class Text final : public Component {
public:
    std::string text; // UTF-8; '\n' starts a new line
    float fontSize = 24.0f; // line height in canvas units
    Color color;
    TextAlign alignment = TextAlign::UpperLeft;
    bool bold = false;
    bool raycastTarget = false;

    std::string get_text() const { return text; }
    void set_text(std::string value) { text = std::move(value); }

    static void reflect(ClassBuilder<Text>& c);
};

} // namespace engine::ui
