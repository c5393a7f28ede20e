// src/platform/ui/advert_overlay.h
#pragma once

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/world.h"
#include "platform/json/json.h"

namespace engine::render {
struct Frame;
}

namespace engine::ui {

// The advertising stand-in on screen (there is no advert network): a house
// advert for one of the game's own modes, marked "Ad", over the dimmed game,
// with a close button once it may close; a rewarded advert counts down and
// offers a skip button; the banner is a strip along the top. While a card is up it takes every pointer event,
// so the game underneath gets none. It acts on the world's advertising service.
class AdvertOverlay final : public System {
public:
    // After the platform pumped input, before the world's input phase.
    void begin_frame(World& world, double real_dt) override;
    // A UI pass after the game's UI, so it draws on top.
    static void draw(const World& world, render::Frame& f, glm::ivec2 drawable);
    // An automation tap at a point while a card is up: it lands on the card.
    static std::optional<Result<content::Node>> tap(World& world, glm::vec2 p);
    // The card's button (drawable pixels) on a screen of that size.
    static glm::vec4 button_rect(glm::ivec2 screen);
};

} // namespace engine::ui
