// Contrast of the accent text button and the rename pencil against the dark surfaces, run by hand
// (never a test): ./build/tools/bench_contrast
//
// For the default seed and each colour the profile offers: the room's "Stage view" text button on
// the app bar's surface and the rename pencil (at rest and with the focus) on the darkest and the
// lightest surface, in the colours they are drawn in now beside the ones they were drawn in before
// (the raw seed; the muted ink at 35 % opacity).
#include "screens/home/profile/profile_rules.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_tokens.h"

#include <QColor>

#include <cstdio>

using namespace fc::ui;

namespace {
QByteArray hex(quint32 argb) { return QColor::fromRgba(argb).name().toLatin1(); }
} // namespace

int main()
{
    std::printf("%-9s | %-28s %-28s | %-20s %-20s | %s\n", "seed", "Stage view before", "Stage view now", "pencil before",
                "pencil at rest now", "pencil focused now");
    for (const quint32 seed : fc::screens::kThemePalette) {
        const AppTheme theme = buildAppTheme(seed);
        const ColorScheme& c = theme.colors;
        const quint32 accent = buttonColors(theme, ButtonVariant::text).icon;
        const quint32 formerPencil = blendOver(c.onSurfaceVariant, 0.35, c.surface);
        std::printf("%-9s | %s on %s %5.2f:1   %s on %s %5.2f:1   | %s %5.2f:1       %5.2f:1 / %5.2f:1      | %5.2f:1 / %5.2f:1\n",
                    hex(seed).constData(), hex(c.primary).constData(), hex(c.surface).constData(),
                    contrastRatio(c.primary, c.surface), hex(accent).constData(), hex(c.surface).constData(),
                    contrastRatio(accent, c.surface), hex(formerPencil).constData(), contrastRatio(formerPencil, c.surface),
                    contrastRatio(c.onSurfaceVariant, c.surface), contrastRatio(c.onSurfaceVariant, c.surfaceContainerHighest),
                    contrastRatio(theme.accent.accentText, c.surface),
                    contrastRatio(theme.accent.accentText, c.surfaceContainerHighest));
    }
    return 0;
}
