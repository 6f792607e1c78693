#include "screens/plans/heats_controls.h"

#include "l10n/heat_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/heats_dialogs.h"
#include "ui/components/app_pill.h"
#include "ui/components/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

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

// A square tile with a glyph in the brand's container colours.
QLabel* heatIconTile(char16_t glyph, int side, const ui::AppTheme& theme, QWidget* parent)
{
    auto* tile = heatIconLabel(glyph, side, theme.colors.onPrimaryContainer, parent);
    tile->setFixedSize(side + 16, side + 16);
    tile->setTile(theme.colors.primaryContainer, 10);
    return tile;
}

// A round's name in a row of the heat, cut to its width and painted in its colour (muted once the
// round is gone): no style sheet of its own per row.
class HeatRefName final : public ui::ElidedLabel {
public:
    HeatRefName(const ui::TextStyle& style, quint32 color, QWidget* parent)
        : ui::ElidedLabel(QString(), style, color, parent)
        , m_color(color)
    {
    }
    void setColor(quint32 color)
    {
        if (color == m_color)
            return;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(QColor::fromRgba(m_color));
        painter.drawText(contentsRect(), int(alignment()), text());
    }

private:
    quint32 m_color;
};

} // namespace

// ---- a round on the shelf ----

HeatRoundCard::HeatRoundCard(Scheduler& scheduler, Ptr<RoundTemplate> round, std::shared_ptr<const HeatCardActions> actions, QWidget* parent)
    : QFrame(parent)
    , m_scheduler(scheduler)
    , m_round(std::move(round))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("heat-card-") + QString::fromStdString(m_round->id()));
    ui::setAccessiblePressable(this, QAccessible::Button); // pressed, it adds its round as a tap does
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setMinimumHeight(64);
    const ui::AppTheme& theme = ui::themeOf(this);
    const QString name = QString::fromStdString(m_round->name());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(heatIconTile(heatIcons::kRoundList, 20, theme, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ui::ElidedLabel(name, theme.text.titleSmall, theme.colors.onSurface, this);
    title->setObjectName(QStringLiteral("heatCardName"));
    texts->addWidget(title);
    // Formatted once (through the catalogue's plural rules) for the label and the description.
    const QString dances = heatDancesText(*m_round);
    auto* count = new HeatPaintedLabel(dances, theme.colors.onSurfaceVariant, this);
    count->setObjectName(QStringLiteral("heatCardDances"));
    count->setFont(theme.text.bodySmall.font());
    texts->addWidget(count);
    row->addLayout(texts, 1);
    auto* handle = heatIconLabel(heatIcons::kDragHandle, 20, theme.colors.onSurfaceVariant, this);
    handle->setToolTip(HeatTexts::addToHeat());
    row->addWidget(handle);
    setAccessibleName(name);
    setAccessibleDescription(dances + QStringLiteral(". ") + HeatTexts::addToHeat());
    setToolTip(HeatTexts::addToHeat());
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
    auto* name = new QLabel(ui::layoutText(roundName), this);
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
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(8);
    m_handle = heatIconLabel(heatIcons::kDragHandle, 22, theme.colors.onSurfaceVariant, this);
    m_handle->setFixedSize(32, 40);
    m_handle->setToolTip(HeatTexts::dragToReorder());
    m_handle->setCursor(Qt::OpenHandCursor);
    row->addWidget(m_handle);
    auto* badge = new HeatPaintedLabel(QString(), theme.colors.onPrimaryContainer, this);
    badge->setTile(theme.colors.primaryContainer, 14);
    m_badge = badge;
    m_badge->setObjectName(QStringLiteral("heatRefIndex"));
    m_badge->setFixedSize(28, 28);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFont(theme.text.labelLarge.font());
    row->addWidget(m_badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_name = new HeatRefName(theme.text.titleSmall, theme.colors.onSurface, this);
    m_name->setObjectName(QStringLiteral("heatRefName"));
    texts->addWidget(m_name);
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("heatRefChips"));
    auto* chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    texts->addWidget(m_chips);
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
}

void HeatRefRow::setRef(int index, Ptr<HeatRoundRef> ref, Ptr<RoundTemplate> round)
{
    m_ref = std::move(ref);
    m_round = std::move(round);
    const ui::AppTheme& theme = ui::themeOf(this);
    setObjectName(QStringLiteral("heat-ref-") + QString::fromStdString(m_ref->id()));
    m_badge->setText(QString::number(index + 1));
    const QString name = m_round ? QString::fromStdString(m_round->name()) : HeatTexts::roundDeleted();
    m_name->setFullText(name);
    static_cast<HeatRefName*>(m_name)->setColor(m_round ? theme.colors.onSurface : theme.colors.onSurfaceVariant);

    auto* chips = static_cast<QHBoxLayout*>(m_chips->layout());
    while (QLayoutItem* item = chips->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto open = [this] {
        if (m_round && m_actions.openSettings)
            m_actions.openSettings(m_ref);
    };
    const std::function<void()> tap = m_round ? std::function<void()>(open) : std::function<void()>();
    QStringList described;
    if (m_round) {
        const QString count = heatDancesText(*m_round);
        auto* dances = new ui::AppPill({.label = count, .icon = std::nullopt, .tone = ui::AppPillTone::neutral,
                                        .color = std::nullopt, .onTap = {}, .tooltip = std::nullopt, .dense = true, .dot = false},
                                       m_chips);
        dances->setObjectName(QStringLiteral("heatRefDances"));
        chips->addWidget(dances);
        described << count;
    }
    if (const auto fade = m_ref->fadeDurationMs()) {
        const QString label = HeatTexts::fadePill(oneDecimalSeconds(*fade));
        auto* pill = heatRefOverridePill(heatIcons::kGradient, label, tap, m_chips);
        pill->setObjectName(QStringLiteral("heatRefFadePill"));
        chips->addWidget(pill);
        described << label;
    }
    if (hasBreakOverride(*m_ref)) {
        const QString label = heatSpacerOverrideLabel(*m_ref);
        const bool clap = m_ref->defaultBreakMode() == protocol::SpacerMode::clap;
        auto* pill = heatRefOverridePill(clap ? heatIcons::kHand : heatIcons::kPause, label, tap, m_chips);
        pill->setObjectName(QStringLiteral("heatRefBreakPill"));
        chips->addWidget(pill);
        described << label;
    }
    chips->addStretch(1);
    m_settings->setVisible(m_round != nullptr);
    const bool overridden = hasFadeOverride(*m_ref) || hasBreakOverride(*m_ref);
    m_settings->setColor(overridden ? theme.colors.onSurface : 0);
    setAccessibleName(QString::number(index + 1) + QStringLiteral(". ") + name);
    setAccessibleDescription(described.join(QStringLiteral(", ")));
    update();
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
        painter.setPen(QPen(QColor::fromRgba(theme.colors.outlineVariant), 1));
        painter.drawPath(path);
    }
    QFrame::paintEvent(event);
}

} // namespace fc::screens
