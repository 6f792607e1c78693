/*
 * Turns the player's state into what the bar shows during a break, as a large countdown, a single
 * row or the phone bar. The countdown and the row each watch position, item and clap listening,
 * reduce them to a look (ready-made texts and flags), and touch their widgets when that look
 * differs from the last one. The buttons act on the player directly, and their effect comes back
 * through the same watches. The slot and the phone bar have no layout: they place their content by
 * hand from its size hint, so they must do so again whenever their size changes.
 */
#include "screens/nowplaying/break_display.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "screens/nowplaying/transport_buttons.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/playback_shortcuts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// A centred label for one line of break text. Plain text keeps Qt from reading markup into the
// string, and the HexArgb colour name carries the style's alpha into the style sheet, which a
// plain #rrggbb would lose.
QLabel* breakLineLabel(const ui::TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font(ui::textScaleOf(parent)));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(style.color).name(QColor::HexArgb)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

ui::TextStyle headerStyle(const ui::AppTheme& theme)
{
    ui::TextStyle style = theme.text.labelLarge;
    style.weight = 600;
    style.letterSpacing = 1.4;
    style.color = theme.colors.onSurfaceVariant;
    return style;
}

// The next button shared by the large and the one-row display. The press handler holds the player
// by reference, so the player must outlive the button.
TransportIconButton* breakNextButton(audio::PlayerController& player, std::optional<quint32> color, double size,
                                     double iconSize, QWidget* parent)
{
    // Read once here so that the button has the right tooltip from the start; the watch below
    // handles later changes.
    const QString tip = breakNextTooltip(player.value().fillerActive());
    auto* next = new TransportIconButton(
        {.tooltip = tip, .onPressed = [&player] { player.next(); }, .icon = ui::icons::kSkipNext, .color = color, .size = size, .iconSize = iconSize},
        parent);
    next->setObjectName(QStringLiteral("breakNext"));
    // The tooltip follows the filler; nothing else of the button changes.
    watchPlayerSelection<bool>(
        next, player, [](const audio::PlayerState& state) { return state.fillerActive(); },
        [next](const bool& filler) {
            next->setToolTip(breakNextTooltip(filler));
            next->setAccessibleName(breakNextTooltip(filler));
        });
    return next;
}

} // namespace

// ---- tabular digits ---------------------------------------------------------------------------------

TabularText::TabularText(const ui::TextStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_font(style.font(ui::textScaleOf(parent)))
{
    // The cell is the advance of the widest digit in this font, measured once because the font
    // does not change afterwards. With a "1" 20 wide and a "0" 34 wide, each digit gets 34.
    const QFontMetricsF metrics(m_font);
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        m_cell = std::max(m_cell, metrics.horizontalAdvance(digit));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TabularText::setText(const QString& text)
{
    if (text == m_text)
        return;
    // Counting characters is enough, since all digits share one cell: "1:05" to "1:04" keeps its
    // width and needs just a repaint, while "9:59" to "10:00" grows by a cell and needs a new
    // layout. This relies on texts of equal length differing in their digits alone.
    const bool widthChanged = text.size() != m_text.size();
    m_text = text;
    // The text is painted by hand, so a screen reader can learn it only from the accessible name.
    setAccessibleName(text);
    if (widthChanged)
        updateGeometry();
    update();
}

// Must add up the same cells that paintEvent steps through, or the text would no longer be
// centred.
double TabularText::textWidth() const
{
    const QFontMetricsF metrics(m_font);
    double width = 0;
    for (QChar c : m_text)
        width += c.isDigit() ? m_cell : metrics.horizontalAdvance(c);
    return width;
}

QSize TabularText::sizeHint() const
{
    // Line height 1.0: the box is exactly the font's size high.
    return {qCeil(textWidth()), qCeil(m_style.size)};
}

// The baseline is chosen so that ascent and descent together are centred on the box, even if they
// are taller than it. With a height of 56, an ascent of 54 and a descent of 14 it lies at 48: the
// font's box runs from -6 to 62, with its middle at 28.
void TabularText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(QColor::fromRgba(m_style.color));
    const QFontMetricsF metrics(m_font);
    // The glyphs' ink sits around the middle of the box.
    const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    double x = (width() - textWidth()) / 2;
    for (QChar c : m_text) {
        const double advance = metrics.horizontalAdvance(c);
        const double cell = c.isDigit() ? m_cell : advance;
        // A narrow digit stands in the middle of its cell: an advance of 20 in a cell of 34 is
        // drawn 7 further right, and x still moves on by 34. For other characters the shift is 0.
        painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
        x += cell;
    }
}

// ---- countdown --------------------------------------------------------------------------------------

SpacerCountdownWatcher::SpacerCountdownWatcher(BarServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("spacerCountdown"));
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addStretch(1);
    m_headerIcon = new ui::GlyphView(ui::icons::kTimer, 16, theme.colors.onSurfaceVariant, this);
    header->addWidget(m_headerIcon, 0, Qt::AlignVCenter);
    header->addSpacing(6);
    m_header = breakLineLabel(headerStyle(theme), this);
    m_header->setObjectName(QStringLiteral("breakHeader"));
    header->addWidget(m_header, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    // This gap must remain the column's second item: setLook finds it as itemAt(1) to change its
    // height.
    column->addSpacing(4);

    ui::TextStyle big = theme.text.displayLarge;
    big.family = QStringLiteral("Inter");
    big.size = 56;
    big.weight = 700;
    big.height = 1.0;
    big.letterSpacing = 0;
    big.tabularFigures = true;
    big.color = theme.accent.accentText;
    m_remaining = new TabularText(big, this);
    m_remaining->setObjectName(QStringLiteral("breakRemaining"));
    column->addWidget(m_remaining);

    // The countdown and the clap widgets share the one column; setLook shows one set and hides the
    // other, so none are created or destroyed when the kind of break changes.
    m_hand = new ui::GlyphView(ui::icons::kPanTool, 52, theme.colors.onSurfaceVariant, this);
    column->addWidget(m_hand, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    ui::TextStyle prompt = theme.text.bodySmall;
    prompt.color = theme.colors.onSurfaceVariant;
    m_prompt = breakLineLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("breakPrompt"));
    column->addWidget(m_prompt);
    ui::TextStyle countIn = theme.text.labelSmall;
    countIn.color = theme.colors.onSurfaceVariant;
    m_countIn = breakLineLabel(countIn, this);
    m_countIn->setObjectName(QStringLiteral("breakCountIn"));
    column->addWidget(m_countIn);

    // The inputs of countdownLookOf and nothing more, with an equality so that two states can be
    // compared by what matters here.
    struct Selection {
        Millis position;
        protocol::Ptr<protocol::QueueItem> item;
        bool listening;
        bool operator==(const Selection&) const = default;
    };
    // Comes last in the constructor because setLook writes to every widget built above. Many
    // positions lead to the same look, which setLook then drops.
    m_updates = watchPlayerSelection<Selection>(
        this, services.player,
        [](const audio::PlayerState& state) { return Selection{state.position(), state.item(), state.clapListening()}; },
        [this](const Selection& s) { setLook(countdownLookOf(s.item.get(), s.position, s.listening)); });
}

// Applies a look in two stages: texts, icon and colour for any change, then visibility and spacing
// if the kind of display changed. A ticking countdown thus stops after the first stage and causes
// no relayout of the column's parts.
void SpacerCountdownWatcher::setLook(const CountdownLook& look)
{
    // m_shown lets the first look through even if it equals the default-constructed m_look;
    // otherwise the labels could stay empty.
    if (m_shown && look == m_look)
        return;
    // Compared before m_look is overwritten. The kind changes on the first look, when timer and
    // clap swap, or when the count-in line appears or goes; a new count-in text alone does not
    // count.
    const bool kindChanged = !m_shown || look.clap != m_look.clap || look.countIn.has_value() != m_look.countIn.has_value();
    m_shown = true;
    m_look = look;
    const ui::AppTheme& theme = ui::themeOf(this);
    m_header->setText(look.header);
    m_remaining->setText(look.remaining);
    m_prompt->setText(look.prompt);
    m_countIn->setText(look.countIn.value_or(QString()));
    // Both glyph members are declared as plain QWidget but built as GlyphView in the constructor.
    // The casts are unchecked, so that must stay true.
    static_cast<ui::GlyphView*>(m_headerIcon)->setGlyph(look.clap ? ui::icons::kPanTool : ui::icons::kTimer);
    static_cast<ui::GlyphView*>(m_hand)->setColor(look.handAccent ? theme.accent.accentGraphic : theme.colors.onSurfaceVariant);
    if (!kindChanged)
        return;
    // The clap lines sit 6 below the header, the countdown 4: the spacing after the header follows.
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (QSpacerItem* gap = column->itemAt(1)->spacerItem())
        gap->changeSize(0, look.clap ? 6 : 4);
    m_remaining->setVisible(!look.clap);
    m_hand->setVisible(look.clap);
    m_prompt->setVisible(look.clap);
    m_countIn->setVisible(look.clap && look.countIn);
    // changeSize on a spacer does not tell the layout, so the layout has to be invalidated by hand
    // before the new gap counts. updateGeometry then passes the new size hint on to the parent.
    column->invalidate();
    updateGeometry();
}

// ---- large display ----------------------------------------------------------------------------------

SpacerContent::SpacerContent(BarServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("spacerContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_countdown = new SpacerCountdownWatcher(services, this);
    column->addWidget(m_countdown);
    column->addSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(makePreviousButton(services.player, this), 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(new PlayPauseWatcher(services.player, 64, this), 0, Qt::AlignVCenter);
    row->addSpacing(4);
    // Without a colour the button's own default applies; the one-row display passes one instead.
    m_next = breakNextButton(services.player, std::nullopt, 56, 32, this);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
}

// The content is a plain child without a layout, so its minimum height cannot force the slot
// taller, and Qt clips whatever reaches beyond the slot.
BreakSlot::BreakSlot(BarServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nowPlayingBreakSlot"));
    m_content = new SpacerContent(services, this);
}

void BreakSlot::setSlotHeight(int height)
{
    // Equal minimum and maximum mean this height is already fixed. A new slot has different
    // limits, so the first call goes through.
    if (minimumHeight() == height && maximumHeight() == height)
        return;
    setFixedHeight(height);
    // Placed at once, because a hidden widget receives its resize event only when it is shown.
    place();
}

void BreakSlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool BreakSlot::event(QEvent* event)
{
    // The content asks again when a break of the other kind (timer or clap) changes what it holds;
    // the slot has no layout of its own to take that request, so it places the content itself.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void BreakSlot::place()
{
    // Centred when it fits; cut off at the bottom when it does not, as an unscrollable view would.
    const int natural = m_content->sizeHint().height();
    // A slot of 200 with content of 140 puts it at y = 30. In a slot of 120 the sum gives -10,
    // which is raised to 0, so the top stays visible and the lower 20 are cut off.
    m_content->setGeometry(0, std::max(0, (height() - natural) / 2), width(), natural);
}

// ---- one-row display --------------------------------------------------------------------------------

CompactSpacerContent::CompactSpacerContent(BarServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compactSpacerContent"));
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // An empty widget that just reserves 40 by 40 in the row; paintEvent draws the tile at its
    // place. Mouse events pass through it to the widget below.
    m_tile = new QWidget(this);
    m_tile->setFixedSize(40, 40);
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    ui::TextStyle title = theme.text.titleSmall;
    title.weight = 700;
    title.height = 1.15;
    title.color = theme.colors.onSurface;
    m_title = breakLineLabel(title, this);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setObjectName(QStringLiteral("breakTitle"));
    // Ignored width keeps a long title from widening the row: the text column takes what the tile
    // and the buttons leave, and the label cuts off the rest. The subtitle follows the same rule.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui::TextStyle subtitle = theme.text.bodySmall;
    subtitle.height = 1.15;
    subtitle.color = theme.colors.onSurfaceVariant;
    m_subtitle = breakLineLabel(subtitle, this);
    m_subtitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_subtitle->setObjectName(QStringLiteral("breakSubtitle"));
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    row->addSpacing(8);
    row->addWidget(new PlayPauseWatcher(services.player, 48, this), 0, Qt::AlignVCenter);
    m_next = breakNextButton(services.player, theme.colors.onSurfaceVariant, 48, 24, this);
    row->addWidget(m_next, 0, Qt::AlignVCenter);

    struct Selection {
        Millis position;
        protocol::Ptr<protocol::QueueItem> item;
        bool listening;
        bool operator==(const Selection&) const = default;
    };
    watchPlayerSelection<Selection>(
        this, services.player,
        [](const audio::PlayerState& state) { return Selection{state.position(), state.item(), state.clapListening()}; },
        [this](const Selection& s) {
            const CompactBreakLook look = compactBreakLookOf(s.item.get(), s.position, s.listening);
            // The empty title marks that no look has been applied yet, so the first one is written
            // even if it equals the default m_look.
            if (look == m_look && !m_title->text().isEmpty())
                return;
            const bool tileChanged = look.clap != m_look.clap;
            m_look = look;
            m_title->setText(look.title);
            m_subtitle->setText(look.subtitle);
            // The labels repaint themselves on new text; the tile is drawn by this widget, so it
            // needs its own repaint when the icon changes.
            if (tileChanged)
                update();
        });
}

void CompactSpacerContent::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile is a direct child, so its geometry is already in this widget's painting
    // coordinates.
    const QRectF tile = m_tile->geometry();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(colors.surfaceContainerHighest));
    painter.drawRoundedRect(tile, 8, 8);
    ui::paintIcon(painter, tile, m_look.clap ? ui::icons::kPanTool : ui::icons::kTimer, 20, colors.onSurfaceVariant);
}

// ---- phone break bar --------------------------------------------------------------------------------

PhoneMiniSpacerContent::PhoneMiniSpacerContent(BarServices services, QWidget* parent)
    // The hook is read at each open: the bar may set it after the break bar was built.
    : PhoneMiniTapArea(
          [this] {
              // The base class is built before m_services, so this may run only once construction
              // is over. The check matters because calling an empty std::function throws.
              if (m_services.openPlayer)
                  m_services.openPlayer();
          },
          parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("phone-mini-spacer"));
    // Takes the member, not the parameter, which has been moved from by now.
    m_content = new CompactSpacerContent(m_services, this);
}

QSize PhoneMiniSpacerContent::sizeHint() const
{
    const QSize inner = m_content->sizeHint();
    // A row 48 high still gives a bar of 56, while a row of 64, for instance with larger text,
    // makes the bar 64.
    return {inner.width(), std::max(56, inner.height())};
}

void PhoneMiniSpacerContent::resizeEvent(QResizeEvent* event)
{
    PhoneMiniTapArea::resizeEvent(event);
    const int natural = m_content->sizeHint().height();
    // Centres the row at its natural height: 48 in a bar of 56 starts at y = 4. There is no clamp
    // as in BreakSlot, since the minimum size hint already asks for at least the row's height.
    m_content->setGeometry(0, (height() - natural) / 2, width(), natural);
}

} // namespace fc::screens
