/*
 * Looks up single pixels in RGBA8 images and moves whole images to and from PNG files through stb.
 * Failures of the file functions come back in the Result with the file's name in the message.
 */
#include "platform/render/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace engine::render {

glm::u8vec4 Image::at(int x, int y) const
{
    // Rows are packed without padding, four bytes per pixel: in an image 10 wide, x 3 and y 2 give
    // (2 * 10 + 3) * 4 = 92. Casting first keeps the product out of int range limits.
    const std::size_t i
        = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return { rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3] };
}

Result<void> write_png(const Image& image, const std::filesystem::path& file)
{
    if (image.width <= 0 || image.height <= 0
        || image.rgba.size()
            != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return fail(
            "render: {}: image {}x{} has no or mismatched pixels", file.string(), image.width, image.height);
    if (!stbi_write_png(
            file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4))
        return fail("render: {} cannot be written", file.string());
    return {};
}

Result<Image> read_png(const std::filesystem::path& file)
{
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb convert to four channels, so the copy below takes w * h * 4 bytes
    // whatever `channels` reports.
    stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!pixels)
        return fail("render: {} cannot be read as an image ({})", file.string(), stbi_failure_reason());
    Image img { w, h, {} };
    img.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return img;
}

} // namespace engine::render
