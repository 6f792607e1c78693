/*
 * Turns a control's state flags and the colour scheme into packed ARGB colours. Several flags may
 * be set at once, so the order of the tests decides which one wins.
 */
#include "ui/theme/control_states.h"

#include "ui/theme/color_tokens.h"

namespace fc::ui {

std::optional<quint32> neutralOverlay(const ColorScheme& scheme, const ControlStates& states)
{
    // Tested before hover, which is usually set as well during a press.
    if (states.pressed)
        return withOpacity(scheme.onSurface, 0.12);
    if (states.hovered || states.focused)
        return withOpacity(scheme.onSurface, 0.08);
    return std::nullopt;
}

quint32 selectionFill(const ColorScheme& scheme, const ControlStates& states)
{
    // Disabled hides the selected state: both get the same dimmed colour.
    if (states.disabled)
        return withOpacity(scheme.onSurface, 0.38);
    return states.selected ? scheme.onSurface : scheme.onSurfaceVariant;
}

SwitchColors switchColors(const ColorScheme& scheme, const ControlStates& states)
{
    const quint32 dimmed = withOpacity(scheme.onSurface, 0.38);
    SwitchColors c;
    if (states.selected) {
        // The thumb stays in the surface colour when disabled; only the track dims.
        c.thumb = scheme.surface;
        c.track = states.disabled ? dimmed : scheme.onSurface;
        c.trackOutline = 0x00000000;
    } else {
        c.thumb = states.disabled ? dimmed : scheme.onSurfaceVariant;
        c.track = scheme.surfaceContainerHighest;
        c.trackOutline = states.disabled ? withOpacity(scheme.onSurface, 0.08) : scheme.outline;
    }
    return c;
}

} // namespace fc::ui
