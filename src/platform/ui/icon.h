// src/platform/ui/icon.h
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace engine::ui {

// One of the UI's icons (render/ui_icons.h lists the names) drawn over its
// object's rect in a colour: square and centred unless stretched. An unknown
// name is a content error. Passes the pointer through unless raycastTarget
// is on.
class Icon final : public Component {
public:
    std::string icon = "star";
    Color color;
    bool preserveAspect = true;
    bool raycastTarget = false;

    // The icon's index in the atlas; -1 for a name set from code that no icon has.
    int index() const;

    static void reflect(ClassBuilder<Icon>& c);
};

} // namespace engine::ui
