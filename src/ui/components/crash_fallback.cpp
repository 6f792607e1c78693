/*
 * Builds a static screen once, in the constructor: a darkened surface and three labels stacked in
 * a column. A shared helper makes the labels, then each gets its own font or colours. Texts, fonts
 * and palette are read at construction, and nothing here updates them later.
 */
#include "ui/components/crash_fallback.h"

#include "l10n/app_localizations.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QLabel>
#include <QVBoxLayout>

namespace fc::ui {

namespace {

QLabel* centredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Markup characters in the text show literally instead of being detected as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

CrashFallback::CrashFallback(QWidget* parent)
    : QWidget(parent)
{
    using Text = l10n::AppLocalizations;
    setObjectName(QStringLiteral("CrashFallback"));
    // Without this, a child widget leaves its parent's background showing and the Window colour
    // below goes unpainted.
    setAutoFillBackground(true);
    QPalette surface = palette();
    // A factor of 130 divides the colour's brightness by 1.3: 130 becomes 100.
    surface.setColor(QPalette::Window, surface.color(QPalette::Window).darker(130));
    setPalette(surface);

    auto* icon = centredLabel(QString(QChar(ui::icons::kErrorOutline)), this);
    icon->setObjectName(QStringLiteral("icon"));
    // The icon is a character, so it needs the font that holds its glyph.
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(48);
    icon->setFont(iconFont);
    QPalette iconColours = icon->palette();
    iconColours.setColor(QPalette::WindowText, QColor(0xF2, 0xB8, 0xB5)); // the dark scheme's error tone
    icon->setPalette(iconColours);

    auto* title = centredLabel(Text::crashFallbackTitle(), this);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    // Scaled from the inherited size: 10 pt gives 12.5.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);

    auto* hint = centredLabel(Text::crashFallbackHint(), this);
    hint->setObjectName(QStringLiteral("hint"));
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 0.9);
    hint->setFont(hintFont);
    QPalette muted = hint->palette();
    // A label draws its text in WindowText, so the muted colour is copied into that role.
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    hint->setPalette(muted);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    // Equal stretches above and below keep the group vertically centred.
    layout->addStretch(1);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addStretch(1);
}

} // namespace fc::ui
