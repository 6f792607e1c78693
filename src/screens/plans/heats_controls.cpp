#include "screens/plans/heats_controls.h"
#include "l10n/message_format.h"


#include "l10n/heat_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/heats_dialogs.h"
#include "ui/components/app_pill.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/plain_tooltips.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QHash>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QToolTip>

#include <cmath>

namespace fc::screens {

using l10n::HeatTexts;
using protocol::HeatRoundRef;
using protocol::Ptr;
using protocol::RoundTemplate;

namespace {

QString heatDancesText(const RoundTemplate& round)
{
    return round.slotList().empty() ? HeatTexts::emptyRound() : HeatTexts::dances(qint64(round.slotList().size()));
}

// One line of a text style as tall as a label of that style is made (ElidedLabel's height).
int lineHeight(const ui::TextStyle& style)
{
    return int(std::ceil(style.height > 0 ? style.size * style.height : QFontMetricsF(style.font()).height()));
}

// `size` centred in `cell`, as a layout places a widget of a fixed size.
QRect centredIn(const QRect& cell, QSize size)
{
    const QSize shown = size.boundedTo(cell.size());
    return {cell.x() + (cell.width() - shown.width()) / 2, cell.y() + (cell.height() - shown.height()) / 2, shown.width(), shown.height()};
}

// A glyph on a rounded tile, or bare without a tile colour.
void paintGlyph(QPainter& painter, const QRect& rect, char16_t glyph, int size, quint32 color, std::optional<quint32> tile = {}, double radius = 0)
{
    if (tile) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), radius, radius);
        painter.fillPath(path, QColor::fromRgba(*tile));
        painter.restore();
    }
    ui::paintIcon(painter, QRectF(rect), glyph, size, color);
}

// A line of plain text in `font` and `color`, cut with an ellipsis to `rect`.
void paintLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, quint32 color, Qt::Alignment align)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(color));
    painter.drawText(rect, int(align), ui::elidedLine(QFontMetrics(font), text, std::max(0, rect.width())));
    painter.restore();
}

bool isCut(const QString& text, const QFont& font, int width)
{
    return !ui::shownWhole(ui::elidedLine(QFontMetrics(font), text, std::max(0, width)), text);
}

// Shows `tip` (plain text, whatever it looks like) for as long as the pointer stays in `area`.
void showPlainTip(QHelpEvent* help, QWidget* widget, const QString& tip, const QRect& area)
{
    ui::showPlainToolTip(help->globalPos(), tip, widget, area);
}

// Room a row keeps in its layout for a part it paints, spaced from its neighbours as a widget is
// (a layout puts no spacing next to a bare spacer).
class PaintedRoom final : public QSpacerItem {
public:
    using QSpacerItem::QSpacerItem;
    bool isEmpty() const override { return false; }
};

// A row's dance count: a dense neutral pill.
ui::AppPillLook dancesPill(const QString& label)
{
    ui::AppPillLook look;
    look.label = label;
    look.dense = true;
    return look;
}

// Where a round card's parts stand: the tile, the name over the dance count, and the handle, in a
// row with 10 px before the tile, 10 px between the parts and 8 px after the handle.
constexpr int kCardTile = 36;
constexpr int kCardHandle = 20;
struct CardPlaces {
    QRect tile, name, dances, handle;
};
CardPlaces cardPlaces(QSize size, const ui::AppTheme& theme)
{
    const QRect inner(10, 8, size.width() - 18, size.height() - 16);
    const int nameHeight = lineHeight(theme.text.titleSmall);
    const int textLeft = inner.left() + kCardTile + 10;
    const int textWidth = std::max(0, inner.right() + 1 - kCardHandle - 10 - textLeft);
    return {.tile = centredIn(QRect(inner.left(), inner.top(), kCardTile, inner.height()), {kCardTile, kCardTile}),
            .name = QRect(textLeft, inner.top(), textWidth, nameHeight),
            .dances = QRect(textLeft, inner.top() + nameHeight + 2, textWidth, std::max(0, inner.height() - nameHeight - 2)),
            .handle = centredIn(QRect(inner.right() + 1 - kCardHandle, inner.top(), kCardHandle, inner.height()), {kCardHandle, kCardHandle})};
}

} // namespace

// ---- a round on the shelf ----

HeatRoundCard::HeatRoundCard(Scheduler& scheduler, Ptr<RoundTemplate> round, std::shared_ptr<const HeatCardActions> actions, QWidget* parent)
    : QFrame(parent)
    , m_scheduler(scheduler)
    , m_round(std::move(round))
    , m_name(QString::fromStdString(m_round->name()))
    // Formatted once (through the catalogue's plural rules) for the painted count and the description.
    , m_dances(heatDancesText(*m_round))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("heat-card-") + QString::fromStdString(m_round->id()));
    ui::setAccessiblePressable(this, QAccessible::Button); // pressed, it adds its round as a tap does
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setMinimumHeight(64);
    setAccessibleName(l10n::oneLine(m_name));
    setAccessibleDescription(m_dances + QStringLiteral(". ") + HeatTexts::addToHeat());
}

int HeatRoundCard::heightForWidth(int) const
{
    // The card's height follows neither its width nor its texts' lengths: a column that asks only
    // for it does not measure the texts.
    const ui::AppTheme& theme = ui::themeOf(this);
    const int tall = std::max(kCardTile, lineHeight(theme.text.titleSmall) + 2 + QFontMetrics(theme.text.bodySmall.font()).height());
    return std::max(minimumHeight(), tall + 16);
}

QSize HeatRoundCard::sizeHint() const
{
    // Measured once: a card's texts do not change, and a column asks each card for its height.
    if (!m_hint.isValid()) {
        const ui::AppTheme& theme = ui::themeOf(this);
        const QFontMetrics name(theme.text.titleSmall.font());
        const QFontMetrics dances(theme.text.bodySmall.font());
        const int text = std::max(name.horizontalAdvance(ui::layoutLine(m_name)) + 2, dances.horizontalAdvance(m_dances));
        const int tall = std::max(kCardTile, lineHeight(theme.text.titleSmall) + 2 + dances.height());
        m_hint = {10 + kCardTile + 10 + text + 10 + kCardHandle + 8, tall + 16};
    }
    return {m_hint.width(), std::max(minimumHeight(), m_hint.height())};
}

bool HeatRoundCard::event(QEvent* event)
{
    // The name tells itself in full when it is cut; the rest of the card says what a tap does.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ui::AppTheme& theme = ui::themeOf(this);
        const QRect name = cardPlaces(size(), theme).name;
        if (name.contains(help->pos()) && isCut(m_name, theme.text.titleSmall.font(), name.width()))
            showPlainTip(help, this, m_name, name);
        else
            showPlainTip(help, this, HeatTexts::addToHeat(), rect());
        return true;
    }
    return QFrame::event(event);
}

void HeatRoundCard::setDragging(bool dragging)
{
    m_dragging = dragging;
    setCursor(dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    // The card stays where it was, faint, while its chip rides the pointer.
    if (dragging) {
        auto* faint = new QGraphicsOpacityEffect(this);
        faint->setOpacity(kHeatCardDraggedOpacity);
        setGraphicsEffect(faint);
    } else {
        setGraphicsEffect(nullptr);
    }
}

void HeatRoundCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position().toPoint();
    m_lastGlobal = event->globalPosition().toPoint();
    const QPointer<HeatRoundCard> self(this);
    m_longPress = m_scheduler.singleShot(kHeatCardLongPress, [self] {
        if (!self)
            return;
        self->m_longPress.reset();
        self->setDragging(true);
        if (self->m_actions->dragStarted)
            self->m_actions->dragStarted(*self->m_round, self->m_pressAt, self->m_lastGlobal);
    });
}

void HeatRoundCard::mouseMoveEvent(QMouseEvent* event)
{
    m_lastGlobal = event->globalPosition().toPoint();
    if (m_dragging && m_actions->dragMoved)
        m_actions->dragMoved(m_lastGlobal);
}

void HeatRoundCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging) {
        setDragging(false);
        if (m_actions->dragEnded)
            m_actions->dragEnded(event->globalPosition().toPoint());
        return;
    }
    // Released before the press became a drag: a tap, when it ends on the card.
    if (m_longPress) {
        m_longPress.reset();
        if (rect().contains(event->position().toPoint()) && m_actions->add)
            m_actions->add(m_round->id());
    }
}

void HeatRoundCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // A held key adds the round once, not once per repeat.
        if (m_actions->add && !event->isAutoRepeat())
            m_actions->add(m_round->id());
        return;
    }
    QFrame::keyPressEvent(event);
}

void HeatRoundCard::paintEvent(QPaintEvent* event)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        painter.fillPath(path, QColor::fromRgba(theme.colors.surfaceContainerLow));
        painter.setPen(QPen(QColor::fromRgba(hasFocus() ? theme.colors.primary : theme.colors.outlineVariant), hasFocus() ? 1.5 : 1));
        painter.drawPath(path);
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    const CardPlaces places = cardPlaces(size(), theme);
    paintGlyph(painter, places.tile, heatIcons::kRoundList, 20, theme.colors.onPrimaryContainer, theme.colors.primaryContainer, 10);
    paintLine(painter, places.name, m_name, theme.text.titleSmall.font(), theme.colors.onSurface, Qt::AlignLeft | Qt::AlignVCenter);
    paintLine(painter, places.dances, m_dances, theme.text.bodySmall.font(), theme.colors.onSurfaceVariant, Qt::AlignLeft | Qt::AlignVCenter);
    paintGlyph(painter, places.handle, heatIcons::kDragHandle, 20, theme.colors.onSurfaceVariant);
}

// ---- the dragged chip ----

HeatDragFeedback::HeatDragFeedback(const QString& roundName, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("heatDragFeedback"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 16, 8);
    row->setSpacing(8);
    row->addWidget(heatIconLabel(heatIcons::kRoundList, 20, theme.colors.onSecondaryContainer, this));
    auto* name = new QLabel(ui::layoutLine(roundName), this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(theme.text.titleSmall.font());
    name->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.onSecondaryContainer)));
    row->addWidget(name);
    adjustSize();
}

void HeatDragFeedback::follow(QPoint parentPoint)
{
    move(parentPoint - m_grab);
    raise();
}

void HeatDragFeedback::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(rect()).adjusted(2, 2, -2, -4);
    QPainterPath shadow;
    shadow.addRoundedRect(chip.translated(0, 2), 12, 12);
    painter.fillPath(shadow, QColor(0, 0, 0, 60));
    QPainterPath path;
    path.addRoundedRect(chip, 12, 12);
    painter.fillPath(path, QColor::fromRgba(theme.colors.secondaryContainer));
}

// ---- a reference row ----

ui::AppPill* heatRefOverridePill(char16_t icon, const QString& label, std::function<void()> onTap, QWidget* parent)
{
    return new ui::AppPill({.label = label, .icon = icon, .tone = ui::AppPillTone::selected, .color = std::nullopt,
                            .onTap = std::move(onTap), .tooltip = std::nullopt, .dense = true, .dot = false},
                           parent);
}

HeatRefRow::HeatRefRow(HeatRefRowActions actions, QWidget* parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    // A row of the heat's list that takes the focus (a round just added lands on it); pressed, or
    // with Return, it opens its round's settings as "Customize round" does.
    ui::presentPaintedTexts(this, QAccessible::ListItem);
    setFocusPolicy(Qt::StrongFocus);
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(8);
    m_handleSpace = new PaintedRoom(32, 40, QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addItem(m_handleSpace);
    m_placeSpace = new PaintedRoom(28, 28, QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addItem(m_placeSpace);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_nameSpace = new PaintedRoom(0, lineHeight(theme.text.titleSmall), QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addItem(m_nameSpace);
    // The pills stand in a box of their own, which takes the height the name leaves.
    m_chipsBox = new QWidget(this);
    m_chipsBox->setObjectName(QStringLiteral("heatRefChips"));
    m_chips = new QHBoxLayout(m_chipsBox);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(6);
    texts->addWidget(m_chipsBox);
    row->addLayout(texts, 1);
    m_settings = new ui::GlyphButton(heatIcons::kTune, HeatTexts::customizeRound(), ui::GlyphButtonLook::row(), this);
    m_settings->setObjectName(QStringLiteral("heatRefSettings"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        if (m_round && m_actions.openSettings)
            m_actions.openSettings(m_ref);
    });
    row->addWidget(m_settings);
    m_remove = new ui::GlyphButton(heatIcons::kClose, HeatTexts::removeFromHeat(), ui::GlyphButtonLook::row(), this);
    m_remove->setObjectName(QStringLiteral("heatRefRemove"));
    connect(m_remove, &QAbstractButton::clicked, this, [this] {
        if (m_ref && m_actions.remove)
            m_actions.remove(m_ref);
    });
    row->addWidget(m_remove);
    // The handle's cursor follows the pointer over the row.
    setAttribute(Qt::WA_Hover);
}

void HeatRefRow::setRef(int index, Ptr<HeatRoundRef> ref, Ptr<RoundTemplate> round)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    // The list binds each row in view on every pass of its layout, the pass that pictures a lifted
    // row among them: a row that already shows this round at this place keeps its pills and the
    // room laid out for its dance count (made anew, they stand nowhere until the next layout).
    if (m_ref && ref == m_ref && round == m_round && m_place == QString::number(index + 1) && m_boundOnSurface == theme.colors.onSurface)
        return;
    m_boundOnSurface = theme.colors.onSurface;
    const QStringList readBefore{m_place, m_name, m_dances};
    m_ref = std::move(ref);
    m_round = std::move(round);
    setObjectName(QStringLiteral("heat-ref-") + QString::fromStdString(m_ref->id()));
    m_place = QString::number(index + 1);
    m_name = m_round ? QString::fromStdString(m_round->name()) : HeatTexts::roundDeleted();
    m_settings->setTip(HeatTexts::customizeRoundNamed(m_name));
    m_remove->setTip(HeatTexts::removeRoundFromHeat(m_name));

    while (QLayoutItem* item = m_chips->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_dancesSpace = nullptr;
    const auto open = [this] {
        if (m_round && m_actions.openSettings)
            m_actions.openSettings(m_ref);
    };
    const std::function<void()> tap = m_round ? std::function<void()>(open) : std::function<void()>();
    QStringList described;
    m_dances.clear();
    if (m_round) {
        m_dances = heatDancesText(*m_round);
        m_pillScale = 0;
        const QSize pill = dancesPillSize();
        m_dancesSpace = new PaintedRoom(pill.width(), pill.height(), QSizePolicy::Maximum, QSizePolicy::Fixed);
        m_chips->addItem(m_dancesSpace);
        described << m_dances;
    }
    if (const auto fade = m_ref->fadeDurationMs()) {
        const QString label = HeatTexts::fadePill(oneDecimalSeconds(*fade));
        auto* pill = heatRefOverridePill(heatIcons::kGradient, label, tap, m_chipsBox);
        pill->setObjectName(QStringLiteral("heatRefFadePill"));
        m_chips->addWidget(pill);
        described << label;
    }
    if (hasBreakOverride(*m_ref)) {
        const QString label = heatSpacerOverrideLabel(*m_ref);
        const bool clap = m_ref->defaultBreakMode() == protocol::SpacerMode::clap;
        auto* pill = heatRefOverridePill(clap ? heatIcons::kHand : heatIcons::kPause, label, tap, m_chipsBox);
        pill->setObjectName(QStringLiteral("heatRefBreakPill"));
        m_chips->addWidget(pill);
        described << label;
    }
    m_chips->addStretch(1);
    m_settings->setVisible(m_round != nullptr);
    const bool overridden = hasFadeOverride(*m_ref) || hasBreakOverride(*m_ref);
    m_settings->setColor(overridden ? theme.colors.onSurface : 0);
    setAccessibleName(m_place + QStringLiteral(". ") + m_name);
    setAccessibleDescription(described.join(QStringLiteral(", ")));
    update();
    // A reader that has met the painted texts hears what changed, as it did from the labels.
    if (QAccessible::isActive()) {
        const QStringList readNow{m_place, m_name, m_dances};
        QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
        if (readBefore[2].isEmpty() != readNow[2].isEmpty()) {
            QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&reordered);
        }
        for (int i = 0; self && i < int(readNow.size()); ++i) {
            if (readNow[i] == readBefore[i] || readNow[i].isEmpty())
                continue;
            if (QAccessibleInterface* text = self->child(i)) {
                QAccessibleEvent renamed(text, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
        }
    }
}

QRect HeatRefRow::handleRect() const { return centredIn(m_handleSpace->geometry(), {32, 40}); }

QRect HeatRefRow::placeRect() const { return centredIn(m_placeSpace->geometry(), {28, 28}); }

QRect HeatRefRow::nameRect() const { return m_nameSpace->geometry(); }

QList<ui::PaintedTexts::Text> HeatRefRow::paintedTexts() const
{
    QList<Text> texts{{m_place, placeRect()}, {m_name, nameRect()}};
    if (!m_dances.isEmpty())
        texts.append({m_dances, dancesRect()});
    return texts;
}

QRect HeatRefRow::dancesRect() const
{
    if (!m_dancesSpace || m_dances.isEmpty())
        return {};
    // As tall as a pill of the text scale now; as wide as that, or as the room the row has for it.
    const QSize pill = dancesPillSize();
    const QRect cell = m_dancesSpace->geometry().translated(m_chipsBox->pos());
    return {cell.x(), cell.y() + (cell.height() - pill.height()) / 2, std::min(cell.width(), pill.width()), pill.height()};
}

QSize HeatRefRow::dancesPillSize() const
{
    // Measured again only when the text scale changed since; most rows of a heat show the same
    // count, measured once for them all.
    const double scale = ui::textScaleOf(this);
    if (scale != m_pillScale) {
        m_pillScale = scale;
        const QFont font = ui::pillLabelFont(ui::themeOf(this), scale, true);
        static QHash<QString, QSize> measured;
        const QString key = font.key() + QChar(0x1f) + m_dances;
        auto known = measured.constFind(key);
        if (known == measured.cend()) {
            if (measured.size() > 256)
                measured.clear();
            known = measured.insert(key, ui::pillSize(dancesPill(m_dances), font));
        }
        m_pillSize = *known;
    }
    return m_pillSize;
}

bool HeatRefRow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        if (handleRect().contains(static_cast<QHoverEvent*>(event)->position().toPoint()))
            setCursor(Qt::OpenHandCursor);
        else
            unsetCursor();
        break;
    case QEvent::HoverLeave:
        unsetCursor();
        break;
    case QEvent::ToolTip: {
        // The handle says what it does; the name tells itself in full when it is cut.
        auto* help = static_cast<QHelpEvent*>(event);
        if (const QRect handle = handleRect(); handle.contains(help->pos())) {
            showPlainTip(help, this, HeatTexts::dragToReorder(), handle);
            return true;
        }
        if (const QRect name = nameRect();
            name.contains(help->pos()) && isCut(m_name, ui::themeOf(this).text.titleSmall.font(), name.width())) {
            showPlainTip(help, this, m_name, name);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QFrame::event(event);
}

void HeatRefRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (m_round && m_actions.openSettings)
            m_actions.openSettings(m_ref);
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void HeatRefRow::paintEvent(QPaintEvent* event)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.75, 2.75, -0.75, -2.75), 12, 12);
        painter.fillPath(path, QColor::fromRgba(theme.colors.surfaceContainerLow));
        const bool focused = hasFocus();
        painter.setPen(QPen(QColor::fromRgba(focused ? theme.colors.primary : theme.colors.outlineVariant), focused ? 2 : 1));
        painter.drawPath(path);
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    paintGlyph(painter, handleRect(), heatIcons::kDragHandle, 22, theme.colors.onSurfaceVariant);
    const QRect place = placeRect();
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(place), 14, 14);
        painter.fillPath(tile, QColor::fromRgba(theme.colors.primaryContainer));
        painter.restore();
    }
    painter.save();
    painter.setFont(theme.text.labelLarge.font());
    painter.setPen(QColor::fromRgba(theme.colors.onPrimaryContainer));
    painter.drawText(place, Qt::AlignCenter, m_place);
    painter.restore();
    paintLine(painter, nameRect(), m_name, theme.text.titleSmall.font(), m_round ? theme.colors.onSurface : theme.colors.onSurfaceVariant,
              Qt::AlignLeft | Qt::AlignVCenter);
    if (const QRect dances = dancesRect(); !dances.isEmpty())
        ui::paintPill(painter, QRectF(dances), dancesPill(m_dances), ui::appPillColors(theme, ui::AppPillTone::neutral),
                      ui::pillLabelFont(theme, ui::textScaleOf(this), true));
}

} // namespace fc::screens
