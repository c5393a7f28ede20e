// src/platform/ui/ui.h
#pragma once

#include "platform/core/reflection.h"

namespace engine::ui {

// Registers the UI components under their content names: Canvas, UiRect,
// Image, Text, Button, InputField, TouchArea, SteeringWheel.
void register_classes(Registry& r);

} // namespace engine::ui
