// src/platform/ui/number_alert.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"

namespace engine::ui {

// Colours a label, and an icon beside it, while the whole number the label
// starts with is at or below a threshold (a countdown's last seconds), and back to their
// own colours above it. It only reads the label, after every frame: whatever
// writes the number knows nothing of it. A label that does not start with a
// number counts as above.
class NumberAlert final : public Behaviour {
public:
    Ref<Text> label;
    Ref<Icon> icon; // optional
    float threshold = 10.0f;
    Color alertColor { 0.90f, 0.22f, 0.21f, 1.0f };

    bool alerting() const { return m_alert; }

    static void reflect(ClassBuilder<NumberAlert>& c);

private:
    void on_start() override;
    void on_late_frame() override;

    Color m_label_color, m_icon_color; // their own colours, from the start
    bool m_alert = false;
};

} // namespace engine::ui
