// src/platform/ui/ui.h
#pragma once

#include "platform/core/reflection.h"

namespace engine {
class World;
namespace automation {
class Protocol;
}
} // namespace engine

namespace engine::ui {

// Registers the UI components under their content names: Canvas, UiRect,
// Image, Text, Icon, Button, InputField, TouchArea, SteeringWheel,
// KitTouchInput, NumberAlert, Speedometer, VehicleSpecs.
void register_classes(Registry& r);
// The UI's automation ops: find (with a widget's screen rectangle), click
// and tap, and the advert card's button in ads (docs/automation.md).
void add_automation_ops(automation::Protocol& protocol, World& world);

} // namespace engine::ui
