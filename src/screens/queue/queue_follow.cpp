/*
 * Scrolls a queue list to its active entry and paints the pill button that runs a callback when
 * pressed. The list's first paint, a change of active entry and a request to resume all lead to
 * the same scroll, queued on the event loop; a scroll by the user switches follow mode off. A row
 * with known geometry is reached in one scroll. For other rows the code first scrolls to an
 * approximate offset, then settles once the row can be measured. Follow mode itself is stored in
 * the panel, not here.
 */
#include "screens/queue/queue_follow.h"

#include "l10n/app_localizations.h"
#include "screens/queue/queue_panel.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace fc::screens {

namespace {

constexpr double kPillIcon = 16;
constexpr double kPillSide = 14;
constexpr double kPillVertical = 8;
constexpr double kPillIconGap = 6;

} // namespace

// The panel is the QObject parent, so it deletes this object. Its list must already exist, because
// its viewport is used at once.
QueueFollow::QueueFollow(QueuePanel& panel)
    : QObject(&panel)
    , m_panel(panel)
{
    ui::ReorderableList* list = panel.list();
    connect(list, &ui::ReorderableList::userScrolled, this, &QueueFollow::onUserScroll);
    // The first frame of the list: a jump (no animation) to the active entry.
    list->viewport()->installEventFilter(this);
}

bool QueueFollow::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_firstFrameSeen && event->type() == QEvent::Paint && watched == m_panel.list()->viewport()) {
        m_firstFrameSeen = true;
        // The jump is needed once, so the filter goes away with the first paint. The filter runs
        // before the viewport handles that event, so the scroll is queued rather than started in
        // the middle of painting.
        watched->removeEventFilter(this);
        post([this] { scrollToActive(false); });
    }
    return QObject::eventFilter(watched, event);
}

// Runs the step from the event loop, after the current call has returned. Qt drops queued calls
// whose context object has been destroyed, so steps may capture this without a guard.
void QueueFollow::post(std::function<void()> step)
{
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

// Offsets and alignments mean something only when the list is visible and its viewport has a
// height; the scrolling methods do nothing otherwise.
bool QueueFollow::hasScrollPosition() const
{
    const ui::ReorderableList* list = m_panel.list();
    return list && list->isVisible() && list->viewport()->height() > 0;
}

// An index is returned only if the panel has a box for the row and the list knows its key. An
// empty result sends callers down the two-step route.
std::optional<int> QueueFollow::onScreenIndex(const std::string& itemId) const
{
    if (!m_panel.rowGeometry().boxFor(QString::fromStdString(itemId)))
        return std::nullopt;
    const int index = m_panel.list()->indexOfKey(queueRowKey(itemId));
    return index >= 0 ? std::optional(index) : std::nullopt;
}

double QueueFollow::followAlignment() const
{
    const auto data = m_panel.data();
    return screens::followAlignment({.hasScrollPosition = hasScrollPosition(),
                                     .room = data ? data->room().get() : nullptr,
                                     .collapsed = &m_panel.collapsed(),
                                     .viewportHeight = double(m_panel.list()->viewport()->height()),
                                     .pinnedHeaderHeight = pinnedHeaderHeight()});
}

void QueueFollow::scrollTo(double target, Millis duration, std::function<void()> then, bool settle)
{
    ui::ReorderableList* list = m_panel.list();
    // The clamped value is both recorded and animated to, so m_lastScroll never holds an offset
    // beyond the list's range.
    target = std::clamp(target, 0.0, list->maxScrollOffset());
    m_lastScroll = Scroll{target, duration, settle};
    list->animateToOffset(target, duration, ui::Easing::easeInOutCubic, std::move(then));
}

void QueueFollow::scrollToActive(bool animate)
{
    const auto data = m_panel.data();
    const protocol::Room* room = data ? data->room().get() : nullptr;
    const std::optional<std::string> anchor = activeScrollAnchorId(room, m_panel.collapsed());
    if (!anchor || !hasScrollPosition())
        return;
    ui::ReorderableList* list = m_panel.list();
    const double viewport = list->viewport()->height();
    const double alignment = followAlignment();
    if (const auto index = onScreenIndex(*anchor)) {
        const QRectF rect = list->itemRect(*index);
        // Row rectangles are relative to the viewport, so the scroll offset is added to get a
        // content position: at offset 300, a row with top 120 lies at 420.
        const double target = offsetToReveal(list->scrollOffset() + rect.top(), rect.height(), viewport, alignment);
        scrollTo(target, animate ? scrollDurationFor(rect.top()) : Millis(0), {});
        return;
    }
    // Off screen: the canvas's own offset of the row, else the estimate with the header's allowance.
    double target = 0;
    if (const int index = list->indexOfKey(queueRowKey(*anchor)); index >= 0) {
        const QRectF rect = list->itemRect(index);
        target = offsetToReveal(list->scrollOffset() + rect.top(), rect.height(), viewport, alignment);
    } else if (const auto estimate = estimatedOffsetOf(*room, m_panel.collapsed(), *anchor)) {
        // The estimate is the row's own offset, so space for the pinned header is taken off when
        // the alignment leaves room for it. With header and gap adding up to 48, an estimate of
        // 1000 becomes 952.
        target = *estimate - (alignment > 0 ? pinnedHeaderHeight() + kPinnedHeaderGap : 0);
    } else {
        return;
    }
    // Clamping before the duration is worked out makes it match the real distance. From offset
    // 1000 with a maximum of 1200, a target of 5000 counts as 200, not 4000.
    target = std::clamp(target, 0.0, list->maxScrollOffset());
    QPointer<QueueFollow> self(this);
    if (animate) {
        // The list holds this callback until the animation ends, so a QPointer guards against this
        // object being gone by then.
        scrollTo(target, scrollDurationFor(target - list->scrollOffset()), [self] {
            if (self)
                self->settleOnActive();
        });
    } else {
        scrollTo(target, Millis(0), {});
        post([this] { settleOnActive(); });
    }
}

// Final correction after an approximate scroll, using the row's measured rectangle. If the row
// still has no geometry it gives up, and its own scroll has no follow-up, so it can't loop.
void QueueFollow::settleOn(const std::string& itemId, double alignment)
{
    const auto index = onScreenIndex(itemId);
    if (!index || !hasScrollPosition())
        return;
    ui::ReorderableList* list = m_panel.list();
    const QRectF rect = list->itemRect(*index);
    const double target = std::clamp(offsetToReveal(list->scrollOffset() + rect.top(), rect.height(), list->viewport()->height(), alignment),
                                     0.0, list->maxScrollOffset());
    // From offset 400, a target of 400.3 is left alone, while 401 starts a scroll.
    if (std::abs(target - list->scrollOffset()) < 0.5)
        return; // already in place
    scrollTo(target, kSettleScroll, {}, true);
}

// Looks the anchor up again instead of reusing the earlier one, so if the active entry changed
// during the animation, the new one is settled on.
void QueueFollow::settleOnActive()
{
    const auto data = m_panel.data();
    if (const auto anchor = activeScrollAnchorId(data ? data->room().get() : nullptr, m_panel.collapsed()))
        settleOn(*anchor, followAlignment());
}

// Takes the same two routes as scrollToActive, but for a given item and with a fixed alignment.
// Follow mode is left as it is, and an item with neither an index nor an estimate is ignored.
void QueueFollow::revealItem(const std::string& itemId)
{
    if (!hasScrollPosition())
        return;
    ui::ReorderableList* list = m_panel.list();
    const double viewport = list->viewport()->height();
    if (const auto index = onScreenIndex(itemId)) {
        const QRectF rect = list->itemRect(*index);
        scrollTo(offsetToReveal(list->scrollOffset() + rect.top(), rect.height(), viewport, kRevealAlignment), kSettleScroll, {}, true);
        return;
    }
    double target = 0;
    if (const int index = list->indexOfKey(queueRowKey(itemId)); index >= 0) {
        const QRectF rect = list->itemRect(index);
        target = offsetToReveal(list->scrollOffset() + rect.top(), rect.height(), viewport, kRevealAlignment);
    } else {
        const auto data = m_panel.data();
        const auto estimate = data && data->room() ? estimatedOffsetOf(*data->room(), m_panel.collapsed(), itemId) : std::nullopt;
        if (!estimate)
            return;
        target = *estimate;
    }
    target = std::clamp(target, 0.0, list->maxScrollOffset());
    QPointer<QueueFollow> self(this);
    // The id is captured by value because the caller's string may be gone when the animation
    // finishes.
    scrollTo(target, scrollDurationFor(target - list->scrollOffset()), [self, itemId] {
        if (self)
            self->settleOn(itemId, kRevealAlignment);
    });
}

void QueueFollow::resumeFollow()
{
    m_panel.setFollow(true);
    post([this] { scrollToActive(true); });
}

void QueueFollow::onUserScroll()
{
    if (m_panel.follow())
        m_panel.setFollow(false);
}

void QueueFollow::onActiveItemChanged(const std::optional<std::string>& previous, const std::optional<std::string>& next)
{
    // The two flags are independent: follow mode can be switched on without a scroll, and this
    // method never switches it off.
    const FollowDecision decision = decideOnActiveItemChanged(previous, next, m_panel.reordering());
    if (decision.followOn)
        m_panel.setFollow(true);
    if (decision.scroll)
        post([this] { scrollToActive(true); });
}

// ---- the pill ----------------------------------------------------------------------------------

FollowPill::FollowPill(std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("queueFollowPill"));
    setText(l10n::AppLocalizations::queueNowPlaying());
    setAccessibleName(l10n::AppLocalizations::queueNowPlaying());
    // Mouse and keyboard activation both arrive through clicked, and an empty callback is allowed.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Fixed parts take 14 * 2 + 16 + 6 = 50, so a label 80.2 wide gives 130.2, rounded up to 131 to
// avoid cutting the text. The font weight must match the one in paintEvent, or the label won't fit
// its space.
QSize FollowPill::sizeHint() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.labelMedium;
    style.weight = 600;
    const QFontMetricsF metrics(style.font());
    const double width = kPillSide * 2 + kPillIcon + kPillIconGap + metrics.horizontalAdvance(l10n::AppLocalizations::queueNowPlaying());
    const double height = kPillVertical * 2 + std::max(kPillIcon, metrics.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void FollowPill::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize natural = sizeHint();
    // Centred in a tap target that may be larger than the pill.
    const QRectF pill(QPointF((width() - natural.width()) / 2.0, (height() - natural.height()) / 2.0), QSizeF(natural));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme.colors.primary));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.onSurface), 2));
        painter.setBrush(Qt::NoBrush);
        // The radius grows by the same 2 as the outline, which keeps the focus ring parallel to
        // the pill's rounded ends.
        painter.drawRoundedRect(pill.adjusted(-2, -2, 2, 2), pill.height() / 2 + 2, pill.height() / 2 + 2);
    }
    const QRectF icon(pill.left() + kPillSide, pill.center().y() - kPillIcon / 2, kPillIcon, kPillIcon);
    ui::paintIcon(painter, icon, ui::icons::kVerticalAlignCenter, kPillIcon, theme.colors.onPrimary);
    ui::TextStyle style = theme.text.labelMedium;
    style.weight = 600;
    painter.setFont(style.font());
    painter.setPen(QColor::fromRgba(theme.colors.onPrimary));
    // The label gets what remains after the paddings, icon and gap: 131 - 50 = 81 in the example
    // from sizeHint.
    const QRectF text(icon.right() + kPillIconGap, pill.top(), pill.right() - kPillSide - icon.right() - kPillIconGap, pill.height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, l10n::AppLocalizations::queueNowPlaying());
}

// QAbstractButton handles Space itself; Return and Enter are added here through click(), so they
// reach the same callback.
void FollowPill::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace fc::screens
