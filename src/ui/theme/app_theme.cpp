#include "ui/theme/app_theme.h"

namespace fc::ui {

QColor seedColor(quint32 argb)
{
    return QColor::fromRgba(argb);
}

QPalette buildAppTheme(const QColor& seed)
{
    const int hue = seed.hslHue() < 0 ? 270 : seed.hslHue();
    const auto tone = [hue](int saturation, int lightness) { return QColor::fromHsl(hue, saturation, lightness); };

    const QColor surface = tone(18, 16);
    const QColor surfaceHigh = tone(20, 24);
    const QColor onSurface = tone(20, 232);
    const QColor onSurfaceMuted = tone(14, 170);
    const QColor primary = tone(80, 190);
    const QColor onPrimary = tone(90, 28);

    QPalette palette;
    palette.setColor(QPalette::Window, surface);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Base, surfaceHigh);
    palette.setColor(QPalette::AlternateBase, surface);
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::PlaceholderText, onSurfaceMuted);
    palette.setColor(QPalette::Button, surfaceHigh);
    palette.setColor(QPalette::ButtonText, onSurface);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::ToolTipBase, surfaceHigh);
    palette.setColor(QPalette::ToolTipText, onSurface);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::Disabled, QPalette::Text, onSurfaceMuted);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, onSurfaceMuted);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, onSurfaceMuted);
    return palette;
}

} // namespace fc::ui
