#pragma once
// The wash of the big displays (the Now tab and the stage view): the tint of the playing cover and
// the surface washed with it, which the pieces of either display colour themselves from.

#include "ui/theme/app_theme.h"

#include <QObject>

#include <optional>

namespace fc::screens {

class StageWash final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<quint32>& tint() const { return m_tint; }
    quint32 washedSurface() const { return m_washed; }
    void set(std::optional<quint32> tint, quint32 washedSurface);

    // The folder label's colour: the tint made readable on the washed surface, else the accent text.
    quint32 labelColor(const ui::AppTheme& theme) const;

signals:
    void changed();

private:
    std::optional<quint32> m_tint;
    quint32 m_washed = 0;
    bool m_known = false;
};

// The washed surface: the tint at 30 % over the surface, or the surface without a tint; opaque.
quint32 stageWashedSurface(std::optional<quint32> tint, quint32 surface);

} // namespace fc::screens
