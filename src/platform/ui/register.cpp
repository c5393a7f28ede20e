/*
 * Adds the UI classes to the registry, each under a string equal to its C++ name.
 */
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/icon.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/kit_touch_input.h"
#include "platform/ui/number_alert.h"
#include "platform/ui/screen_keyboard.h"
#include "platform/ui/speedometer.h"
#include "platform/ui/steering_wheel.h"
#include "platform/ui/text.h"
#include "platform/ui/touch_area.h"
#include "platform/ui/touch_surface.h"
#include "platform/ui/ui.h"
#include "platform/ui/vehicle_specs.h"

namespace engine::ui {

void register_classes(Registry& r)
{
    // The string is given apart from the type, so renaming a C++ class leaves its registered name
    // as it was until the string is changed too. A further class needs both its header above and a
    // line here.
    r.add<Canvas>("Canvas");
    r.add<UiRect>("UiRect");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Icon>("Icon");
    r.add<Button>("Button");
    r.add<InputField>("InputField");
    r.add<ScreenKeyboard>("ScreenKeyboard");
    r.add<ScreenKey>("ScreenKey");
    r.add<TouchArea>("TouchArea");
    r.add<TouchSurface>("TouchSurface");
    r.add<SteeringWheel>("SteeringWheel");
    r.add<KitTouchInput>("KitTouchInput");
    r.add<NumberAlert>("NumberAlert");
    r.add<Speedometer>("Speedometer");
    r.add<VehicleSpecs>("VehicleSpecs");
}

} // namespace engine::ui
