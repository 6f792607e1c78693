/*
 * Stores a tint and its washed surface, signals when either changes, and derives the label and
 * surface colours.
 */
#include "screens/nowplaying/stage_wash.h"

#include "ui/theme/color_tokens.h"

namespace fc::screens {

void StageWash::set(std::optional<quint32> tint, quint32 washedSurface)
{
    // Without m_known, a first call with no tint and surface 0 would match the defaults and emit
    // nothing.
    if (m_known && tint == m_tint && washedSurface == m_washed)
        return;
    m_known = true;
    m_tint = tint;
    m_washed = washedSurface;
    emit changed();
}

quint32 StageWash::labelColor(const ui::AppTheme& theme) const
{
    if (!m_tint)
        return theme.accent.accentText;
    return ui::readableOnDark(*m_tint, m_washed);
}

quint32 stageWashedSurface(std::optional<quint32> tint, quint32 surface)
{
    return tint ? ui::blendOver(*tint, 0.3, surface | 0xff000000u) : (surface | 0xff000000u);
}

} // namespace fc::screens
