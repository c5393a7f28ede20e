/*
 * Describes the label's fields to the class builder under their names, with a check that the font
 * size is above 0.
 */
#include "platform/ui/text.h"

namespace engine::ui {

void Text::reflect(ClassBuilder<Text>& c)
{
    // The text goes through its getter and setter, the other fields straight to the members. A new
    // TextAlign value needs its own string in the list below to be reachable by name.
    c.property("text", &Text::get_text, &Text::set_text)
        .field("fontSize", &Text::fontSize,
            [](const float& v) { return v > 0 ? std::string() : fmt::format("{} is not above 0", v); })
        .field("color", &Text::color)
        .enumeration("alignment", &Text::alignment,
            { { "upper_left", TextAlign::UpperLeft }, { "upper_center", TextAlign::UpperCenter },
                { "upper_right", TextAlign::UpperRight }, { "middle_left", TextAlign::MiddleLeft },
                { "middle_center", TextAlign::MiddleCenter }, { "middle_right", TextAlign::MiddleRight },
                { "lower_left", TextAlign::LowerLeft }, { "lower_center", TextAlign::LowerCenter },
                { "lower_right", TextAlign::LowerRight } })
        .field("bold", &Text::bold)
        .field("raycastTarget", &Text::raycastTarget);
}

} // namespace engine::ui
