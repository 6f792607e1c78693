#pragma once
// Colours of a control by its interaction state (pressed, hovered, focused, selected, disabled),
// shared by the application style's switches, radio buttons, checkboxes and segmented buttons.

#include "ui/theme/tonal_scheme.h"

#include <QtGlobal>

#include <optional>

namespace fc::ui {

struct ControlStates {
    bool pressed = false;
    bool hovered = false;
    bool focused = false;
    bool selected = false;
    bool disabled = false;
};

// The press/hover halo: onSurface at 0.12 pressed, at 0.08 hovered or focused, else none.
std::optional<quint32> neutralOverlay(const ColorScheme& scheme, const ControlStates& states);

// Fill of a selected radio button or checkbox: onSurface at 0.38 disabled, onSurface selected,
// onSurfaceVariant otherwise.
quint32 selectionFill(const ColorScheme& scheme, const ControlStates& states);

// A selected switch is a light track with a dark thumb.
struct SwitchColors {
    quint32 thumb = 0;
    quint32 track = 0;
    quint32 trackOutline = 0;
    bool operator==(const SwitchColors&) const = default;
};
SwitchColors switchColors(const ColorScheme& scheme, const ControlStates& states);

} // namespace fc::ui
