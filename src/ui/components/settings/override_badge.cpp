/*
 * Keeps one flag and lets apply() turn it into the word, the accessible name and the text colour,
 * both when setCustom changes the flag and when the theme changes.
 */
#include "ui/components/settings/override_badge.h"

#include "l10n/app_localizations.h"
#include "ui/components/theme_scope.h"

namespace fc::ui {

using L = l10n::AppLocalizations;

OverrideBadge::OverrideBadge(bool custom, QWidget* parent)
    : QLabel(parent)
    , m_custom(custom)
{
    setObjectName(QStringLiteral("overrideBadge"));
    setTextFormat(Qt::PlainText);
    // Bold and spacing are set once; apply() leaves the font alone.
    TextStyle style = themeOf(parent).text.labelSmall;
    style.weight = 700;
    style.letterSpacing = 0.4;
    setFont(style.font());
    followTheme(this, [this] { apply(); });
}

void OverrideBadge::setCustom(bool custom)
{
    if (custom == m_custom)
        return;
    m_custom = custom;
    apply();
}

void OverrideBadge::apply()
{
    const AppTheme& theme = themeOf(this);
    setText(m_custom ? L::overrideCustom() : L::overrideDefault());
    setAccessibleName(text());
    // HexArgb keeps the theme colour's alpha in the style sheet.
    setStyleSheet(QStringLiteral("color: %1;")
                      .arg(QColor::fromRgba(m_custom ? theme.accent.accentText : theme.colors.onSurfaceVariant).name(QColor::HexArgb)));
}

} // namespace fc::ui
