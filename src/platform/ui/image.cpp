/*
 * Holds the fill amount within its range and describes the image's fields to reflection, with
 * checks on the corner radius and fill origin.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void Image::set_fill_amount(float amount)
{
    // NaN is tested first because std::clamp would pass it through. 1.4 becomes 1 and -0.2 becomes
    // 0.
    m_fill_amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::reflect(ClassBuilder<Image>& c)
{
    // A cornerRadius of -1 gets an error message, while fill_amount goes through its setter.
    c.field("color", &Image::color)
        .field("cornerRadius", &Image::cornerRadius,
            [](const float& v) { return v >= 0 ? std::string() : fmt::format("{} is below 0", v); })
        .enumeration("fillMethod", &Image::fillMethod,
            { { "none", FillMethod::None }, { "horizontal", FillMethod::Horizontal },
                { "vertical", FillMethod::Vertical }, { "radial360", FillMethod::Radial360 } })
        .field("fillOrigin", &Image::fillOrigin,
            [](const int& v) {
                return v >= 0 && v <= 3 ? std::string() : fmt::format("{} is outside 0..3", v);
            })
        .property("fill_amount", &Image::fill_amount, &Image::set_fill_amount)
        .field("raycastTarget", &Image::raycastTarget);
}

} // namespace engine::ui
