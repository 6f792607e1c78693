/*
 * Builds the keyboard shortcuts sheet and waits for it to finish. showShortcutsSheet hands a
 * builder to the app sheet, and the builder wraps makeShortcutsBody in a frame with a close
 * button. The body stacks one row per entry of the three shortcut tables, each row showing its
 * keys as KeyCap widgets beside the label. Labels take their theme colours and fonts once, when
 * built, while the caps read the theme at each paint.
 */
#include "ui/playback/shortcuts_sheet.h"

#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/overlays/app_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace fc::ui {

namespace {

using l10n::AppLocalizations;

constexpr int kKeyCapHeight = 26;
constexpr int kKeyCapPadding = 8;
constexpr int kKeyIconSize = 16;

// HexArgb keeps the alpha: 0xFF102030 becomes "#ff102030", which Qt style sheets read with the
// alpha first.
QString css(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

// Shared by sizeHint and paintEvent: measuring with another font than the one drawn could clip the
// text.
QFont capFont(const QWidget* widget)
{
    QFont font = themeOf(widget).text.titleSmall.font();
    font.setWeight(QFont::DemiBold);
    return font;
}

QLabel* mutedText(const QString& text, QWidget* parent)
{
    const AppTheme& theme = themeOf(parent);
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would not show as
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme.text.bodySmall.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
    return label;
}

QLabel* sectionHeading(const QString& text, QWidget* parent)
{
    const AppTheme& theme = themeOf(parent);
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("shortcutsHeading"));
    label->setTextFormat(Qt::PlainText);
    QFont font = theme.text.labelSmall.font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
    return label;
}

// The caps in a wrapping row inside the fixed key column, then the label filling the line; both
// aligned at the top.
QWidget* shortcutRow(const ShortcutEntry& entry, QWidget* parent)
{
    const AppTheme& theme = themeOf(parent);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("shortcutRow"));
    const QString label = entry.label();
    row->setAccessibleName(label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(12);
    auto* keys = new QWidget(row);
    keys->setObjectName(QStringLiteral("shortcutKeys"));
    keys->setFixedWidth(kShortcutKeyColumnWidth);
    auto* wrap = new WrapRowLayout(4, keys);
    wrap->setLineAlignment(Qt::AlignLeading);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const ShortcutKey& key : entry.keys)
        wrap->addWidget(new KeyCap(key, keys));
    // The caps may wrap onto further lines inside the fixed width, so the height has to follow
    // from the width.
    QSizePolicy wrapping(QSizePolicy::Fixed, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    keys->setSizePolicy(wrapping);
    line->addWidget(keys, 0, Qt::AlignTop);
    auto* text = new QLabel(label, row);
    text->setObjectName(QStringLiteral("shortcutLabel"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(theme.text.bodyMedium.font());
    text->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurface)));
    // A one-line label becomes at least as tall as a cap, and QLabel's default vertical centring
    // then lines it up with the first line of caps.
    text->setMinimumHeight(kKeyCapHeight);
    line->addWidget(text, 1, Qt::AlignTop);
    return row;
}

} // namespace

KeyCap::KeyCap(const ShortcutKey& key, QWidget* parent)
    : QWidget(parent)
    , m_key(key)
{
    setObjectName(QStringLiteral("keyCap"));
    // The cap is painted by hand, so this name is what assistive tools can read, also when an icon
    // replaces the text.
    setAccessibleName(m_key.label());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KeyCap::sizeHint() const
{
    // An icon cap needs 16 + 2 × 8 = 32 pixels; a narrow letter can fall below kKeyCapMinWidth and
    // then gets that width.
    const int content = m_key.icon ? kKeyIconSize : QFontMetrics(capFont(this)).horizontalAdvance(m_key.label());
    return {std::max(kKeyCapMinWidth, content + 2 * kKeyCapPadding), kKeyCapHeight};
}

void KeyCap::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen straddles its path, so the half-pixel inset keeps the border sharp and inside
    // the widget: at height 26 the edges run at 0.5 and 25.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(theme.colors.outlineVariant), 1));
    painter.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHighest));
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(QColor::fromRgba(theme.colors.onSurface));
    if (m_key.icon) {
        paintIcon(painter, QRectF(rect()), *m_key.icon, kKeyIconSize, theme.colors.onSurface);
        return;
    }
    painter.setFont(capFont(this));
    painter.drawText(rect(), Qt::AlignCenter, m_key.label());
}

QWidget* makeShortcutsBody(QWidget* parent)
{
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("shortcutsBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const ShortcutEntry& entry : kAppShortcuts)
        column->addWidget(shortcutRow(entry, body));
    // Comes on top of the column's spacing of 6, leaving 16 pixels before the heading.
    column->addSpacing(10);
    column->addWidget(sectionHeading(l10n::SettingsTexts::shortcutsStudioHeading(), body));
    for (const ShortcutEntry& entry : kStudioShortcuts)
        column->addWidget(shortcutRow(entry, body));
    column->addSpacing(10);
    column->addWidget(sectionHeading(l10n::SettingsTexts::shortcutsMediaHeading(), body));
    column->addWidget(mutedText(l10n::SettingsTexts::shortcutsMediaNote(), body));
    for (const ShortcutEntry& entry : kMediaKeyShortcuts)
        column->addWidget(shortcutRow(entry, body));
    column->addSpacing(10);
    auto* note = mutedText(l10n::SettingsTexts::shortcutsClosingNote(), body);
    note->setObjectName(QStringLiteral("shortcutsNote"));
    column->addWidget(note);
    return body;
}

QCoro::Task<> showShortcutsSheet(QWidget* context)
{
    std::function<QWidget*(SheetRoute&)> builder = [](SheetRoute& route) -> QWidget* {
        auto* close = new QPushButton(AppLocalizations::shortcutsClose());
        // The route is captured by reference, so it must live as long as the button can be
        // clicked; with the button as context, the connection ends with it.
        QObject::connect(close, &QPushButton::clicked, close, [&route] { route.dismiss(); });
        return new AppSheetFrame(AppLocalizations::shortcutsTitle(), std::nullopt, ui::icons::kKeyboard, makeShortcutsBody(), {close});
    };
    QCoro::Task<std::optional<QVariant>> sheet = showAppSheetValue(context, std::move(builder), kShortcutsSheetMaxWidth);
    // Resumes once the sheet's task is done and drops its value; PlaybackShortcuts clears its open
    // flag only after that.
    co_await std::move(sheet);
}

} // namespace fc::ui
