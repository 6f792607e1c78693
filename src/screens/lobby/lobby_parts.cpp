/*
 * Supplies the pieces a lobby page is put together from: painted tiles and cards, a row that
 * places a field, its error and a button, a notice with a close button, and small makers of
 * labels, fields, buttons and icons. The custom painting reads the theme as it draws, while labels
 * and icons store their colours and need them set again when the theme changes. ActionRow uses one
 * geometry calculation both to measure itself and to place its children, so the two agree.
 */
#include "screens/lobby/lobby_parts.h"

#include "l10n/app_localizations.h"
#include "screens/lobby/lobby_rules.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/theme_tokens.h"
#include "util/room/room_id_input.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace fc::screens::lobby_parts {

using Text = l10n::AppLocalizations;
using ui::themeOf;

// Paints a glyph into an icon with its colour fixed, so another colour needs a new icon. The
// pixmap is sized in device pixels: size 18 at a ratio of 2 gives 36 by 36.
QIcon glyphIcon(char16_t glyph, quint32 argb, int size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    // Set before the painter opens, which then draws in logical units from 0 to size.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ui::paintIcon(painter, QRectF(0, 0, size, size), glyph, size, argb);
    return QIcon(pixmap);
}

QLabel* plainLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // Texts show as typed; the label's default format would render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A wrapped line may be as narrow as a phone needs; its height follows its width.
    label->setMinimumWidth(1);
    return label;
}

// The colour goes in as #AARRGGBB, which keeps its alpha: 0x80FFFFFF becomes #80ffffff. The font
// is made for the label's text scale.
void styleLabel(QLabel* label, const ui::TextStyle& style, quint32 argb, bool bold)
{
    QFont font = style.font(ui::textScaleOf(label));
    if (bold)
        font.setWeight(QFont::Bold);
    label->setFont(font);
    // The application's style sheet colours every label and wins over a palette; a sheet of the
    // label's own wins over it.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name(QColor::HexArgb)));
}

GlyphTile::GlyphTile(char16_t glyph, int size, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
{
    setFixedSize(size, size);
}

void GlyphTile::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(shape, QColor::fromRgba(theme.colors.primaryContainer));
    ui::paintIcon(p, QRectF(rect()), m_glyph, width() * 0.5, theme.colors.onPrimaryContainer);
}

RoomCardBody::RoomCardBody(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kTile);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Takes over a room and asks for a repaint; the result tells whether anything changed. The
// comparison covers id, name, join code and member count, so another field drawn on the card has
// to be added there too. The first room is taken without comparing, as m_shown is still empty.
bool RoomCardBody::setRoom(const protocol::RoomSummary& room)
{
    if (m_shown && room.id() == m_shown->id() && room.name() == m_shown->name() && room.joinCode() == m_shown->joinCode()
        && room.memberCount() == m_shown->memberCount())
        return false;
    m_shown = room;
    m_id = room.id();
    m_name = QString::fromStdString(room.name());
    m_line = roomCardLine(room);
    m_live = roomIsLive(room);
    update();
    return true;
}

void RoomCardBody::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, kTile, kTile), 10, 10);
    p.fillPath(tile, QColor::fromRgba(theme.colors.primaryContainer));
    ui::paintIcon(p, QRectF(0, 0, kTile, kTile), ui::icons::kMeetingRoom, 20, theme.colors.onPrimaryContainer);

    const double chevron = 24;
    const double left = kTile + 12;
    // The text gets what the tile, the chevron and their gaps leave, and zero in a body too
    // narrow. With left at 60, a width of 200 leaves 200 - 60 - 24 - 8 = 108.
    const double textWidth = std::max(0.0, width() - left - chevron - 8);
    ui::paintIcon(p, QRectF(width() - chevron, (kTile - chevron) / 2, chevron, chevron), ui::icons::kChevronRight, chevron,
                  theme.colors.onSurfaceVariant);

    QFont nameFont = theme.text.titleSmall.font();
    nameFont.setWeight(QFont::DemiBold);
    const QFontMetricsF nameMetrics(nameFont);
    p.setFont(nameFont);
    p.setPen(QColor::fromRgba(theme.colors.onSurface));
    p.drawText(QRectF(left, 0, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               ui::elidedLine(nameMetrics, m_name, textWidth));

    const QFont lineFont = theme.text.bodySmall.font();
    const QFontMetricsF lineMetrics(lineFont);
    const double lineTop = kTile - lineMetrics.height();
    const double dot = 6;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(m_live ? kLiveGreen : ui::withOpacity(theme.colors.onSurfaceVariant, 0.5)));
    p.drawEllipse(QRectF(left, lineTop + (lineMetrics.height() - dot) / 2, dot, dot));
    p.setFont(lineFont);
    p.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    const double lineLeft = left + dot + 6;
    const double lineWidth = std::max(0.0, textWidth - dot - 6);
    p.drawText(QRectF(lineLeft, lineTop, lineWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               ui::elidedLine(lineMetrics, m_line, lineWidth));
}

// Reshapes the input instead of refusing it: the formatter's text replaces what was typed and the
// state is Acceptable whatever came in. The cursor is passed as a selection whose two ends meet.
QValidator::State JoinCodeCapsValidator::validate(QString& input, int& pos) const
{
    const JoinCodeCapsFormatter::Value formatted =
        JoinCodeCapsFormatter::formatEditUpdate({}, {.text = input, .selectionStart = pos, .selectionEnd = pos});
    input = formatted.text;
    return Acceptable;
}

QWidget* actionHeader(char16_t icon, const QString& title, const QString& line, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new GlyphTile(icon, 34, header), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = plainLabel(header, title);
    titleLabel->setObjectName(QStringLiteral("actionTitle"));
    auto* lineLabel = plainLabel(header, line);
    lineLabel->setObjectName(QStringLiteral("actionLine"));
    texts->addWidget(titleLabel);
    texts->addWidget(lineLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return header;
}

// Takes the three widgets, none of them null, as its children and so owns them. No layout is
// involved: place() sets their rectangles.
ActionRow::ActionRow(QLineEdit* field, QLabel* error, QPushButton* button, QWidget* parent)
    : QWidget(parent)
    , m_field(field)
    , m_error(error)
    , m_button(button)
{
    for (QWidget* child : std::initializer_list<QWidget*>{field, error, button})
        child->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a parent layout ask heightForWidth, since the height depends on whether the button
    // stands beside the field and on how the error wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Having a value decides whether the error shows, not its text. The visibility changes before
// place(), which reads it, and place() is called outright because an unchanged outer size brings
// no resize event.
void ActionRow::setError(const std::optional<QString>& error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    updateGeometry();
    place();
}

int ActionRow::heightForWidth(int width) const
{
    const Geometry g = geometryFor(width);
    return g.height;
}

QSize ActionRow::sizeHint() const
{
    const int width = m_field->sizeHint().width() + kGap + m_button->sizeHint().width();
    return {width, heightForWidth(width)};
}

void ActionRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// Works out the rectangles without moving anything. With a field 40 high, an error line of 16 and
// a button 44 high, the wide form is 56 + kErrorGap high and the stacked one 100 + kErrorGap +
// kGap.
ActionRow::Geometry ActionRow::geometryFor(int width) const
{
    Geometry g;
    const bool wide = width >= kActionRowWideWidth;
    // A size hint takes no account of a minimum set on the widget; a layout would add that, so
    // here it is done by hand, as for the field's height below.
    const QSize buttonHint = m_button->sizeHint().expandedTo(m_button->minimumSize());
    const int fieldWidth = wide ? std::max(0, width - kGap - buttonHint.width()) : width;
    const int fieldHeight = std::max(m_field->sizeHint().height(), m_field->minimumHeight());
    g.field = QRect(0, 0, fieldWidth, fieldHeight);
    // The error's first line is kept free under the field whether or not an error shows: an error
    // that appears moves neither the field nor what follows the row.
    int errorHeight = m_error->fontMetrics().lineSpacing();
    // isHidden tells whether the error itself was hidden; isVisible would also be false while the
    // row is not on screen yet.
    if (!m_error->isHidden()) {
        // The height at the field's width: a wrapped label's own size hint is that of a narrow
        // paragraph, many lines tall.
        const int forWidth = m_error->heightForWidth(fieldWidth);
        errorHeight = std::max(errorHeight, forWidth > 0 ? forWidth : m_error->sizeHint().height());
    }
    g.error = QRect(0, fieldHeight + kErrorGap, fieldWidth, errorHeight);
    const int columnHeight = fieldHeight + kErrorGap + errorHeight;
    if (wide) {
        g.button = QRect(width - buttonHint.width(), 0, buttonHint.width(), buttonHint.height());
        g.height = std::max(columnHeight, buttonHint.height());
    } else {
        g.button = QRect(0, columnHeight + kGap, width, buttonHint.height());
        g.height = columnHeight + kGap + buttonHint.height();
    }
    return g;
}

void ActionRow::place()
{
    const Geometry g = geometryFor(width());
    m_field->setGeometry(g.field);
    if (!m_error->isHidden())
        m_error->setGeometry(g.error);
    m_button->setGeometry(g.button);
}

NoticeCard::NoticeCard(Config config, QWidget* parent)
    : QWidget(parent)
    , m_tone(config.tone)
    , m_icon(config.icon)
{
    auto* row = new QHBoxLayout(this);
    // paintEvent puts the icon at the left and top margins, 14 and 12, with a size of 22, so the
    // numbers in both places must change together. The texts start at 14 + 22 + 12 = 48.
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    row->addSpacing(22 + 12); // the icon, painted, and its gap (a spacer item takes no layout spacing)
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = plainLabel(this);
    m_title->setObjectName(QStringLiteral("noticeTitle"));
    m_body = plainLabel(this, config.body);
    m_body->setObjectName(QStringLiteral("noticeBody"));
    column->addWidget(m_title);
    column->addWidget(m_body);
    if (!config.actionLabel.isEmpty() && config.action) {
        auto* action = new QPushButton(config.actionLabel, this);
        action->setObjectName(QStringLiteral("noticeAction"));
        action->setProperty("variant", QStringLiteral("outlined"));
        connect(action, &QPushButton::clicked, this, config.action);
        column->addWidget(action, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("noticeDismiss"));
    close->setToolTip(Text::dismissButton());
    close->setAccessibleName(Text::dismissButton());
    close->setAutoRaise(true);
    close->setIcon(glyphIcon(ui::icons::kClose, 0xFFFFFFFF, 18));
    connect(close, &QToolButton::clicked, this, config.dismiss);
    row->addWidget(close, 0, Qt::AlignTop);
}

// Renews the colours that are stored in the labels and the close icon; the frame and the tone icon
// follow the theme when painted.
void NoticeCard::applyTheme()
{
    const ui::AppTheme& theme = themeOf(this);
    styleLabel(m_title, theme.text.titleSmall, theme.colors.onSurface, true);
    styleLabel(m_body, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
    // The button is found by the object name set in the constructor, so the two names have to
    // match.
    if (auto* close = findChild<QToolButton*>(QStringLiteral("noticeDismiss")))
        close->setIcon(glyphIcon(ui::icons::kClose, theme.colors.onSurfaceVariant, 18));
}

void NoticeCard::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = themeOf(this);
    const quint32 tone = m_tone == Tone::warning ? theme.colors.error : theme.colors.onSurfaceVariant;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(ui::withOpacity(tone, 0.35)), 1));
    p.setBrush(QColor::fromRgba(ui::withOpacity(tone, 0.08)));
    p.drawRoundedRect(box, ui::tokens::kCardRadius, ui::tokens::kCardRadius);
    ui::paintIcon(p, QRectF(14, 12, 22, 22), m_icon, 22, tone);
}

// The placeholder goes away once something is typed; the accessible name keeps the label for
// assistive tools.
QLineEdit* actionField(const QString& label, char16_t icon, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    ui::addLeadingIcon(field, glyphIcon(icon, 0xFFB0B0C0));
    return field;
}

// Starts hidden, which ActionRow reads as no error to show.
QLabel* errorLabel(QWidget* parent, const char* name)
{
    auto* label = plainLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->hide();
    return label;
}

// The icon is white whatever the theme; the caller connects the click.
QPushButton* filledButton(const QString& label, char16_t icon, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(glyphIcon(icon, 0xFFFFFFFF, 18));
    return button;
}

} // namespace fc::screens::lobby_parts
