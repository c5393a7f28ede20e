// src/platform/ui/image.h
#pragma once

#include "platform/core/reflection.h"

namespace engine::ui {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// A filled, optionally rounded rectangle over its object's rect; with a fill
// method, only fill_amount of it shows (progress bars, timers). Catches the
// pointer when raycastTarget is on.
class Image final : public Component {
public:
    Color color;
    float cornerRadius = 0.0f; // canvas units
    FillMethod fillMethod = FillMethod::None;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: from
    // 12 o'clock clockwise (the only origin drawn).
    int fillOrigin = 0;
    bool raycastTarget = true;

    float fill_amount() const { return m_fill_amount; }
    // Kept within 0..1 (NaN reads 0), from code and content alike.
    void set_fill_amount(float amount);

    static void reflect(ClassBuilder<Image>& c);

private:
    float m_fill_amount = 1.0f;
};

} // namespace engine::ui
