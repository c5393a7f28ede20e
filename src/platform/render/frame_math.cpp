/*
 * Does the arithmetic behind drawing a frame: pixel boxes for viewports and scissors, the order of
 * cameras, projection matrices and culling. The functions hold no state and depend on their
 * arguments alone. For culling, a view-projection goes through frustum_planes once, and each
 * object's bounds, moved to world space by world_bounds, are then tested with sphere_in_frustum.
 * The matrices follow GLM's conventions: columns come first in the indexing and cameras look down
 * their negative z axis.
 */
#include "platform/render/frame_math.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace engine::render {

namespace {

// Rounds the edges and not the size, so boxes that share an edge meet without a gap or overlap:
// halves of a 101 px drawable meet at 50.5, which rounds to 51, giving widths 51 and 50. A box
// wholly outside collapses to zero size, and so does an inverted one.
glm::ivec4 clamp_box(float x0, float y0, float x1, float y1, glm::ivec2 drawable)
{
    const auto px = [](float v, int limit) {
        // Clamping before the cast keeps a huge value within the range of int.
        return static_cast<int>(std::clamp(std::round(v), 0.0f, static_cast<float>(limit)));
    };
    const int ix0 = px(x0, drawable.x), iy0 = px(y0, drawable.y);
    const int ix1 = px(x1, drawable.x), iy1 = px(y1, drawable.y);
    return { ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0) };
}

} // namespace

glm::ivec4 viewport_pixels(glm::vec4 n, glm::ivec2 drawable)
{
    const glm::vec2 d(drawable);
    return clamp_box(n.x * d.x, n.y * d.y, (n.x + n.z) * d.x, (n.y + n.w) * d.y, drawable);
}

glm::ivec4 scissor_from_ui_clip(glm::vec4 clip, glm::ivec2 drawable)
{
    const float h = static_cast<float>(drawable.y);
    // Flips y: in a drawable 600 high, a clip at y 10 with height 50 spans 540 to 590 from the
    // bottom.
    return clamp_box(clip.x, h - (clip.y + clip.w), clip.x + clip.z, h - clip.y, drawable);
}

std::vector<std::size_t> camera_order(const std::vector<CameraView>& cameras)
{
    std::vector<std::size_t> order(cameras.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    // Sorts indices and leaves the cameras in place; the stable sort keeps submission order among
    // equals. Depths 1, 0, 1 give the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return cameras[a].depth < cameras[b].depth; });
    return order;
}

glm::mat4 projection(const CameraView& c, float aspect)
{
    // A zero or negative aspect, as from an empty viewport, becomes 1 so that the perspective
    // matrix does not divide by zero.
    aspect = aspect > 0.0f ? aspect : 1.0f;
    if (c.orthographic) {
        // Half the height; the width follows the aspect. Size 5 at aspect 2 shows x from -10 to 10
        // and y from -5 to 5.
        const float h = c.ortho_size;
        return glm::ortho(-h * aspect, h * aspect, -h, h, c.near_plane, c.far_plane);
    }
    return glm::perspective(glm::radians(c.fov_y_deg), aspect, c.near_plane, c.far_plane);
}

glm::mat4 sun_view_projection(const Lighting& l, const CameraView* camera, int map_px)
{
    // The floor keeps the box and the texel size above zero, as both are used as divisors.
    const float radius = std::max(l.shadow_radius, 0.1f);
    glm::vec3 centre { 0.0f };
    if (l.shadow_centre) {
        centre = *l.shadow_centre;
    } else if (camera) {
        // The inverse view holds the camera's world position in column 3 and its backward axis in
        // column 2, hence the minus sign. With radius 40 the centre lies 24 m ahead of the eye.
        // With neither a set centre nor a camera, the world origin is used.
        const glm::mat4 to_world = glm::inverse(camera->view);
        const glm::vec3 eye(to_world[3]);
        const glm::vec3 forward = -glm::normalize(glm::vec3(to_world[2]));
        // Most of the square lies ahead of the camera, a little behind it.
        centre = eye + forward * (radius * 0.6f);
    }
    glm::vec3 dir
        = glm::length(l.sun_direction) > 1e-6f ? glm::normalize(l.sun_direction) : glm::vec3(0, -1, 0);
    // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
    // sun uses z instead of y.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // A rotation-only view and a box snapped to whole texels in it: world
    // points keep their texels as the centre moves, so edges do not crawl.
    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f), dir, up);
    // The world size of one shadow texel: radius 40 on a 2048 px map gives 80 / 2048, about 0.039
    // m.
    const float texel = 2.0f * radius / static_cast<float>(std::max(map_px, 1));
    const glm::vec3 c(view * glm::vec4(centre, 1.0f));
    const glm::vec2 snapped = glm::floor(glm::vec2(c) / texel) * texel;
    // Depth spans tall objects well above and below the centre.
    const float half_depth = radius * 2.0f;
    // The view looks down negative z, so the centre's distance is -c.z. With c.z = -30 and radius
    // 40 the depth range is -50 to 110; a negative near plane is fine for an orthographic box.
    const glm::mat4 proj = glm::ortho(snapped.x - radius, snapped.x + radius, snapped.y - radius,
        snapped.y + radius, -c.z - half_depth, -c.z + half_depth);
    return proj * view;
}

// A point is inside when each of its clip x, y and z lies between -w and w. The sum r3 + r0
// expresses x >= -w and r3 - r0 expresses x <= w, so the order is left, right, bottom, top, near,
// far. The near plane assumes clip depth from -1 to 1.
Frustum frustum_planes(const glm::mat4& m)
{
    // Rows of the matrix combined (Gribb and Hartmann), each plane scaled to
    // a unit normal so distances are in world units.
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    Frustum f { r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2 };
    for (glm::vec4& p : f) {
        const float len = glm::length(glm::vec3(p));
        // A plane with no usable normal is left unscaled instead of being divided by almost zero.
        if (len > 1e-12f)
            p /= len;
    }
    return f;
}

// The test errs towards drawing: a sphere near a corner can be outside the volume yet not wholly
// behind a single plane, and it passes. It needs unit normals, because the signed distance is
// compared with radius directly.
bool sphere_in_frustum(const Frustum& frustum, glm::vec3 centre, float radius)
{
    for (const glm::vec4& p : frustum)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius)
            return false;
    return true;
}

Sphere world_bounds(const glm::mat4& model, const Sphere& local)
{
    // Takes the longest model axis, so a rotated and unevenly scaled mesh stays covered: scales 1,
    // 3 and 2 turn radius 2 into 6.
    const float scale = std::max({ glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
        glm::length(glm::vec3(model[2])) });
    return { glm::vec3(model * glm::vec4(local.centre, 1.0f)), local.radius * scale };
}

} // namespace engine::render
