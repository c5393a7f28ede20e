/*
 * Draws the UI's icons and a disc on the CPU into one RGBA image and works out where each lies in
 * it. Shapes are signed distance functions over a cell running from 0 to 1: the smaller of two
 * distances joins shapes, the larger intersects them, and subtracting a constant grows a shape and
 * rounds its corners. An icon name picks a list of layers, painted or cut in list order at every
 * pixel of the icon's cell, so a later layer covers or opens what came before. Cells follow the
 * order of kIconNames, and the disc comes after the last icon.
 */
#include "platform/render/ui_atlas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include "platform/render/ui_icons.h"

namespace engine::render {
namespace {

using glm::vec2;

// Signed distances in cell units (0..1 across, y down); negative inside.
using Sdf = std::function<float(vec2)>;

float circle(vec2 p, vec2 c, float r)
{
    return glm::length(p - c) - r;
}

// half reaches to the outer edge, corners included: r rounds the corners inward and does not
// enlarge the box. With half 0.2 both ways and r 0.1, a point 0.2 to the right of the centre has
// q.x = 0.1, and 0.1 - 0.1 gives 0, the edge.
float box(vec2 p, vec2 c, vec2 half, float r = 0)
{
    const vec2 q = glm::abs(p - c) - half + r;
    return glm::length(glm::max(q, vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float segment(vec2 p, vec2 a, vec2 b, float r)
{
    const vec2 pa = p - a, ba = b - a;
    // h is how far along from a to b the nearest point lies, held to 0..1 so the ends come out
    // round. The two points must differ, or this divides zero by zero.
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Takes the distance to the nearest edge and its sign from counting the edges that a level ray
// from p crosses: an odd count means inside. The points may run either way round, but neighbours
// must differ, since each edge's squared length is a divisor.
float polygon(vec2 p, std::initializer_list<vec2> pts)
{
    const vec2* v = pts.begin();
    const std::size_t n = pts.size();
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const vec2 e = v[j] - v[i], w = p - v[i];
        const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // The height test takes in an edge's upper end but not its lower one, so where the outline
        // runs on through a corner at p's height just one of the two edges counts. A level edge
        // never flips the sign.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

// r is the radius of the middle of the band: r 0.3 and width 0.05 cover 0.275 to 0.325 from the
// centre.
float ring(vec2 p, vec2 c, float r, float width)
{
    return std::abs(glm::length(p - c) - r) - width * 0.5f;
}

// Bearing of p round c, degrees clockwise from 12 o'clock (y down).
float bearing(vec2 p, vec2 c)
{
    // Passing x first and the negated y turns atan2's zero to straight up and makes it grow
    // clockwise; a point to the right of c gives 90.
    const float a = glm::degrees(std::atan2(p.x - c.x, -(p.y - c.y)));
    return a < 0 ? a + 360.0f : a;
}

// A ring from one bearing to the next (clockwise), with round ends.
float arc(vec2 p, vec2 c, float r, float width, float from_deg, float to_deg)
{
    float a = bearing(p, c) - from_deg;
    // Bearings start again at 0, so a span may run past 360. The lock's shackle goes from 270 to
    // 450: straight up is bearing 0, which becomes -270, then 90, within the span of 180.
    if (a < 0)
        a += 360.0f;
    if (a <= to_deg - from_deg)
        return ring(p, c, r, width);
    const auto end = [&](float deg) {
        const float t = glm::radians(deg);
        return glm::length(p - (c + vec2(std::sin(t), -std::cos(t)) * r)) - width * 0.5f;
    };
    return std::min(end(from_deg), end(to_deg));
}

// Turns p clockwise on screen for a positive angle. Callers turn the sample point rather than the
// shape, so the shape itself shows up turned the other way.
vec2 turn(vec2 p, vec2 c, float deg)
{
    const float t = glm::radians(deg), cs = std::cos(t), sn = std::sin(t);
    const vec2 d = p - c;
    return c + vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
}

// One layer of an icon: painted in its grey (1 white) or cut out.
struct Layer {
    Sdf sdf;
    float shade = 1.0f;
    bool cut = false;
};

Layer paint(Sdf s, float shade = 1.0f)
{
    return { std::move(s), shade, false };
}

Layer cut(Sdf s)
{
    return { std::move(s), 0.0f, true };
}

float arrow(vec2 p)
{
    // Pointing left: a head and a shaft, corners softened.
    const float head = polygon(p, { { 0.14f, 0.5f }, { 0.52f, 0.16f }, { 0.52f, 0.84f } });
    // The shaft starts at x 0.46, inside the head, which ends at 0.52, so the two join without a
    // seam. Subtracting 0.03 then carries the tip from 0.14 out to 0.11.
    const float shaft = box(p, { 0.66f, 0.5f }, { 0.2f, 0.13f });
    return std::min(head, shaft) - 0.03f;
}

float speaker(vec2 p)
{
    return std::min(box(p, { 0.22f, 0.5f }, { 0.08f, 0.12f }, 0.02f),
               polygon(p, { { 0.26f, 0.38f }, { 0.5f, 0.18f }, { 0.5f, 0.82f }, { 0.26f, 0.62f } }))
        - 0.015f;
}

float star(vec2 p, vec2 c, float outer, float inner)
{
    std::array<vec2, 10> pts {};
    // Points step 36 degrees clockwise from 12 o'clock, outer on even steps and inner on odd,
    // which gives five tips.
    for (int i = 0; i < 10; ++i) {
        const float t = glm::radians(36.0f * static_cast<float>(i));
        const float r = i % 2 ? inner : outer;
        pts[static_cast<std::size_t>(i)] = c + vec2(std::sin(t), -std::cos(t)) * r;
    }
    // polygon takes an initializer_list, which cannot be made from an array, so the points are
    // written out. The 0.025 rounds the tips and adds to their reach: outer 0.42 ends at 0.445.
    return polygon(p, { pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7], pts[8], pts[9] })
        - 0.025f;
}

float pedal_ridges(vec2 p, float x0, float x1, std::initializer_list<float> ys)
{
    float d = 1e9f;
    for (float y : ys)
        d = std::min(d, segment(p, { x0, y }, { x1, y }, 0.025f));
    return d;
}

// Gives the layers for a name, bottom first. A name with no branch here gives an empty list, which
// draw_cell turns into a transparent cell, so a new entry in kIconNames needs a branch to show
// anything.
std::vector<Layer> icon_layers(std::string_view name)
{
    // The lambdas capture this by value because they are stored in the layers and run after this
    // function has returned.
    const vec2 mid { 0.5f, 0.5f };
    if (name == "arrow_left")
        return { paint(arrow) };
    if (name == "arrow_right")
        return { paint([](vec2 p) { return arrow({ 1 - p.x, p.y }); }) };
    // Swapping x and y moves the tip from (0.14, 0.5) to (0.5, 0.14), which is the top since y
    // runs down.
    if (name == "arrow_up")
        return { paint([](vec2 p) { return arrow({ p.y, p.x }); }) };
    if (name == "accelerator")
        // A tall ribbed pad on its hinge.
        return { paint([](vec2 p) {
                    return std::min(box(p, { 0.5f, 0.44f }, { 0.2f, 0.36f }, 0.1f),
                        segment(p, { 0.36f, 0.9f }, { 0.64f, 0.9f }, 0.04f));
                }),
            paint(
                [](vec2 p) {
                    return pedal_ridges(p, 0.41f, 0.59f, { 0.24f, 0.36f, 0.48f, 0.6f });
                },
                0.55f) };
    if (name == "brake")
        // A wide ribbed pad on its arm.
        return { paint([](vec2 p) {
                    return std::min(box(p, { 0.5f, 0.38f }, { 0.36f, 0.22f }, 0.09f),
                        box(p, { 0.5f, 0.74f }, { 0.07f, 0.18f }, 0.03f));
                }),
            paint(
                [](vec2 p) {
                    return pedal_ridges(p, 0.28f, 0.72f, { 0.3f, 0.46f });
                },
                0.55f) };
    if (name == "pause")
        return { paint([](vec2 p) {
            return std::min(box(p, { 0.34f, 0.5f }, { 0.1f, 0.32f }, 0.05f),
                box(p, { 0.66f, 0.5f }, { 0.1f, 0.32f }, 0.05f));
        }) };
    if (name == "play")
        return { paint([](vec2 p) {
            return polygon(p, { { 0.3f, 0.2f }, { 0.8f, 0.5f }, { 0.3f, 0.8f } }) - 0.05f;
        }) };
    if (name == "home")
        return { paint([](vec2 p) {
                    return std::min(polygon(p, { { 0.5f, 0.12f }, { 0.9f, 0.48f }, { 0.1f, 0.48f } }) - 0.02f,
                        box(p, { 0.5f, 0.66f }, { 0.27f, 0.22f }, 0.03f));
                }),
            cut([](vec2 p) {
                return box(p, { 0.5f, 0.74f }, { 0.08f, 0.15f }, 0.03f);
            }) };
    if (name == "retry")
        return { paint([mid](vec2 p) {
            return std::min(arc(p, mid, 0.3f, 0.12f, 60.0f, 330.0f),
                polygon(p, { { 0.4f, 0.1f }, { 0.62f, 0.24f }, { 0.4f, 0.38f } }) - 0.02f);
        }) };
    if (name == "next")
        return { paint([](vec2 p) {
            return std::min(polygon(p, { { 0.2f, 0.2f }, { 0.66f, 0.5f }, { 0.2f, 0.8f } }) - 0.04f,
                box(p, { 0.76f, 0.5f }, { 0.07f, 0.3f }, 0.04f));
        }) };
    if (name == "coin")
        return { paint([mid](vec2 p) { return circle(p, mid, 0.4f); }),
            paint([mid](vec2 p) { return ring(p, mid, 0.3f, 0.05f); }, 0.72f),
            paint([mid](vec2 p) { return star(p, mid, 0.18f, 0.08f); }, 0.8f) };
    if (name == "lock")
        return { paint([](vec2 p) {
                    // The arc's ends at x 0.3 and 0.7 are carried down by segments of the same
                    // thickness, radius 0.05 against width 0.1, to y 0.5, below the body's top at
                    // 0.44.
                    return std::min(arc(p, { 0.5f, 0.42f }, 0.2f, 0.1f, 270.0f, 450.0f),
                        std::min(segment(p, { 0.3f, 0.42f }, { 0.3f, 0.5f }, 0.05f),
                            segment(p, { 0.7f, 0.42f }, { 0.7f, 0.5f }, 0.05f)));
                }),
            paint([](vec2 p) {
                return box(p, { 0.5f, 0.66f }, { 0.3f, 0.22f }, 0.06f);
            }),
            cut([](vec2 p) {
                return std::min(
                    circle(p, { 0.5f, 0.62f }, 0.06f), segment(p, { 0.5f, 0.62f }, { 0.5f, 0.76f }, 0.03f));
            }) };
    if (name == "star")
        return { paint([](vec2 p) { return star(p, { 0.5f, 0.53f }, 0.42f, 0.19f); }) };
    if (name == "sound")
        return { paint(speaker), paint([](vec2 p) {
                    return std::min(arc(p, { 0.5f, 0.5f }, 0.14f, 0.07f, 45.0f, 135.0f),
                        arc(p, { 0.5f, 0.5f }, 0.29f, 0.07f, 40.0f, 140.0f));
                }) };
    if (name == "sound_off")
        return { paint(speaker), paint([](vec2 p) {
                    return std::min(segment(p, { 0.62f, 0.36f }, { 0.88f, 0.64f }, 0.045f),
                        segment(p, { 0.88f, 0.36f }, { 0.62f, 0.64f }, 0.045f));
                }) };
    if (name == "music")
        return { paint([](vec2 p) {
            const float heads
                = std::min(circle(p, { 0.3f, 0.74f }, 0.11f), circle(p, { 0.7f, 0.66f }, 0.11f));
            const float stems = std::min(
                box(p, { 0.38f, 0.46f }, { 0.035f, 0.28f }), box(p, { 0.78f, 0.38f }, { 0.035f, 0.28f }));
            const float beam
                = polygon(p, { { 0.345f, 0.16f }, { 0.815f, 0.08f }, { 0.815f, 0.22f }, { 0.345f, 0.3f } });
            return std::min(heads, std::min(stems, beam));
        }) };
    if (name == "settings")
        return { paint([mid](vec2 p) {
                    float d = circle(p, mid, 0.29f);
                    for (int i = 0; i < 8; ++i)
                        d = std::min(d,
                            box(turn(p, mid, 45.0f * static_cast<float>(i)), { 0.5f, 0.16f },
                                { 0.075f, 0.1f }, 0.03f));
                    return d;
                }),
            cut([mid](vec2 p) { return circle(p, mid, 0.12f); }) };
    if (name == "garage")
        return { paint([](vec2 p) {
                    return std::min(
                        polygon(p, { { 0.5f, 0.1f }, { 0.92f, 0.36f }, { 0.08f, 0.36f } }) - 0.02f,
                        box(p, { 0.5f, 0.62f }, { 0.36f, 0.28f }, 0.03f));
                }),
            paint(
                [](vec2 p) {
                    return box(p, { 0.5f, 0.7f }, { 0.24f, 0.2f }, 0.02f);
                },
                0.55f),
            paint([](vec2 p) {
                return std::min(
                    box(p, { 0.5f, 0.62f }, { 0.24f, 0.02f }), box(p, { 0.5f, 0.76f }, { 0.24f, 0.02f }));
            }) };
    if (name == "clock")
        return { paint([mid](vec2 p) { return ring(p, mid, 0.34f, 0.1f); }), paint([mid](vec2 p) {
                    return std::min(
                        segment(p, mid, { 0.5f, 0.28f }, 0.045f), segment(p, mid, { 0.66f, 0.58f }, 0.045f));
                }) };
    if (name == "close")
        return { paint([](vec2 p) {
            return std::min(segment(p, { 0.24f, 0.24f }, { 0.76f, 0.76f }, 0.075f),
                segment(p, { 0.76f, 0.24f }, { 0.24f, 0.76f }, 0.075f));
        }) };
    if (name == "speedometer")
        return { paint([](vec2 p) {
                    // 480 is 120 degrees after a full turn, so the dial leaves a third of the
                    // circle open at the bottom.
                    return arc(p, { 0.5f, 0.58f }, 0.34f, 0.09f, 240.0f, 480.0f);
                }),
            paint([](vec2 p) {
                return std::min(
                    segment(p, { 0.5f, 0.58f }, { 0.7f, 0.36f }, 0.045f), circle(p, { 0.5f, 0.58f }, 0.08f));
            }) };
    if (name == "bus")
        return { paint([](vec2 p) {
                    return box(p, { 0.5f, 0.46f }, { 0.42f, 0.24f }, 0.07f);
                }),
            cut([](vec2 p) {
                float d = box(p, { 0.84f, 0.4f }, { 0.05f, 0.1f }, 0.02f);
                for (float x : { 0.2f, 0.38f, 0.56f })
                    d = std::min(d, box(p, { x, 0.38f }, { 0.07f, 0.08f }, 0.02f));
                return d;
            }),
            paint(
                [](vec2 p) {
                    return std::min(circle(p, { 0.27f, 0.72f }, 0.1f), circle(p, { 0.73f, 0.72f }, 0.1f));
                },
                0.45f) };
    if (name == "car")
        return { paint([](vec2 p) {
                    return std::min(box(p, { 0.5f, 0.6f }, { 0.42f, 0.12f }, 0.07f),
                        polygon(p, { { 0.28f, 0.5f }, { 0.36f, 0.3f }, { 0.64f, 0.3f }, { 0.74f, 0.5f } })
                            - 0.03f);
                }),
            cut([](vec2 p) {
                return std::min(
                    polygon(p, { { 0.36f, 0.48f }, { 0.41f, 0.36f }, { 0.49f, 0.36f }, { 0.49f, 0.48f } }),
                    polygon(p, { { 0.53f, 0.48f }, { 0.53f, 0.36f }, { 0.61f, 0.36f }, { 0.67f, 0.48f } }));
            }),
            paint(
                [](vec2 p) {
                    return std::min(circle(p, { 0.28f, 0.72f }, 0.1f), circle(p, { 0.72f, 0.72f }, 0.1f));
                },
                0.45f) };
    if (name == "flag")
        return { paint([](vec2 p) {
                    return segment(p, { 0.24f, 0.12f }, { 0.24f, 0.9f }, 0.04f);
                }),
            paint([](vec2 p) {
                return box(p, { 0.55f, 0.33f }, { 0.29f, 0.2f }, 0.02f);
            }),
            paint(
                [](vec2 p) {
                    float d = 1e9f;
                    // Squares of one colour of a four by two check: the step of 0.145 is twice the
                    // half width 0.0725, so they meet at the corners. An even i + j picks four of
                    // the eight.
                    for (int i = 0; i < 4; ++i)
                        for (int j = 0; j < 2; ++j)
                            if ((i + j) % 2 == 0)
                                d = std::min(d,
                                    box(p,
                                        { 0.33f + 0.145f * static_cast<float>(i),
                                            0.23f + 0.2f * static_cast<float>(j) },
                                        { 0.0725f, 0.1f }));
                    // The larger distance keeps just what lies in both, so the check is trimmed to
                    // the flag's rounded corners.
                    return std::max(d, box(p, { 0.55f, 0.33f }, { 0.29f, 0.2f }, 0.02f));
                },
                0.3f) };
    if (name == "check")
        return { paint([](vec2 p) {
            return std::min(segment(p, { 0.2f, 0.52f }, { 0.42f, 0.74f }, 0.08f),
                segment(p, { 0.42f, 0.74f }, { 0.8f, 0.28f }, 0.08f));
        }) };
    if (name == "snowflake")
        return { paint([mid](vec2 p) {
            float d = 1e9f;
            for (int i = 0; i < 6; ++i) {
                // One arm with its two barbs is described pointing up, and the sample point is
                // turned to it in steps of 60 degrees.
                const vec2 q = turn(p, mid, 60.0f * static_cast<float>(i));
                d = std::min(d, segment(q, mid, { 0.5f, 0.12f }, 0.04f));
                d = std::min(d, segment(q, { 0.5f, 0.26f }, { 0.4f, 0.18f }, 0.03f));
                d = std::min(d, segment(q, { 0.5f, 0.26f }, { 0.6f, 0.18f }, 0.03f));
            }
            return d;
        }) };
    if (name == "camera")
        // A camera body with its viewfinder bump and a round lens.
        return { paint([](vec2 p) {
                    return std::min(box(p, { 0.5f, 0.57f }, { 0.38f, 0.24f }, 0.07f),
                        box(p, { 0.5f, 0.3f }, { 0.13f, 0.06f }, 0.03f));
                }),
            cut([](vec2 p) {
                return circle(p, { 0.5f, 0.57f }, 0.16f);
            }),
            paint([](vec2 p) {
                // Has to come after the cut: a white disc of radius 0.085 within the opened 0.16,
                // leaving a clear ring between.
                return circle(p, { 0.5f, 0.57f }, 0.085f);
            }) };
    return {};
}

// Paints layers into one cell, premultiplied, coverage from the distance.
void draw_cell(Image& img, int cx, int cy, const std::vector<Layer>& layers)
{
    const int n = UiAtlas::kCell;
    const float px = static_cast<float>(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const vec2 p((static_cast<float>(x) + 0.5f) / px, (static_cast<float>(y) + 0.5f) / px);
            float c = 0, a = 0;
            for (const Layer& l : layers) {
                // Turns distance into a ramp one pixel wide: 0.5 on the edge itself, 1 from half a
                // pixel inside, 0 from half a pixel outside. At 128 pixels a cell, half a pixel is
                // 1/256.
                const float cover = std::clamp(0.5f - l.sdf(p) * px, 0.0f, 1.0f);
                if (l.cut) {
                    // Scaling colour and alpha by the same factor keeps the pixel premultiplied.
                    c *= 1 - cover;
                    a *= 1 - cover;
                } else {
                    // Premultiplied source over: a ridge of shade 0.55 fully covering white gives
                    // c = 0.55 and a = 1, stored as 140 and 255.
                    c = l.shade * cover + c * (1 - cover);
                    a = cover + a * (1 - cover);
                }
            }
            const auto at = (static_cast<std::size_t>(cy * n + y) * static_cast<std::size_t>(img.width)
                                + static_cast<std::size_t>(cx * n + x))
                * 4;
            const auto byte = [](float v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            img.rgba[at] = img.rgba[at + 1] = img.rgba[at + 2] = byte(c);
            img.rgba[at + 3] = byte(a);
        }
}

} // namespace

UiAtlas make_ui_atlas()
{
    constexpr int columns = 8;
    const int cells = static_cast<int>(kIconNames.size()) + 1; // the icons, then the disc
    // Rounds up: 27 icons and the disc make 28 cells, (28 + 7) / 8 = 4 rows, so the image is 1024
    // x 512.
    const int rows = (cells + columns - 1) / columns;
    UiAtlas atlas;
    atlas.image.width = columns * UiAtlas::kCell;
    atlas.image.height = rows * UiAtlas::kCell;
    // Zero is transparent black, which is what the cells left over in the last row keep.
    atlas.image.rgba.assign(static_cast<std::size_t>(atlas.image.width * atlas.image.height) * 4, 0);
    const glm::vec2 size(atlas.image.width, atlas.image.height);
    const auto cell_uv = [&](int i, float inset) {
        const glm::vec2 p0(static_cast<float>((i % columns) * UiAtlas::kCell) + inset,
            static_cast<float>((i / columns) * UiAtlas::kCell) + inset);
        const glm::vec2 p1 = p0 + glm::vec2(static_cast<float>(UiAtlas::kCell) - 2 * inset);
        return glm::vec4(p0 / size, p1 / size);
    };
    // An icon has one index throughout: its cell, its place in atlas.icons and the result of
    // icon_index must agree.
    for (std::size_t i = 0; i < kIconNames.size(); ++i) {
        const int k = static_cast<int>(i);
        draw_cell(atlas.image, k % columns, k / columns, icon_layers(kIconNames[i]));
        atlas.icons.push_back(cell_uv(k, 0));
    }
    const int disc = cells - 1;
    const float r = UiAtlas::kDiscRadius / static_cast<float>(UiAtlas::kCell);
    draw_cell(atlas.image, disc % columns, disc / columns, { paint([r](vec2 p) {
        return circle(p, { 0.5f, 0.5f }, r);
    }) });
    // The inset is 64 - 56 = 8 pixels, which trims the rectangle to the disc itself. Cell 27 is
    // column 3, row 3, so it spans 392 to 504 pixels both ways: u 0.383 to 0.492, v 0.766 to
    // 0.984.
    atlas.disc = cell_uv(disc, static_cast<float>(UiAtlas::kCell) * 0.5f - UiAtlas::kDiscRadius);
    return atlas;
}

} // namespace engine::render
