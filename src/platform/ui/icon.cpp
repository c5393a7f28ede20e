/*
 * Looks up an icon's name in the render icon table and describes the component's fields to
 * reflection, refusing names the table lacks.
 */
#include "platform/ui/icon.h"

#include "platform/render/ui_icons.h"

namespace engine::ui {

int Icon::index() const
{
    return render::icon_index(icon).value_or(-1);
}

void Icon::reflect(ClassBuilder<Icon>& c)
{
    c.field("icon", &Icon::icon,
         [](const std::string& v) {
             // An empty string accepts the value; any other string is the error, here listing
             // every valid name.
             if (render::icon_index(v))
                 return std::string();
             std::string names;
             for (const auto n : render::kIconNames)
                 names += (names.empty() ? "" : ", ") + std::string(n);
             return fmt::format("\"{}\" is not an icon (one of: {})", v, names);
         })
        .field("color", &Icon::color)
        .field("preserveAspect", &Icon::preserveAspect)
        .field("raycastTarget", &Icon::raycastTarget);
}

} // namespace engine::ui
