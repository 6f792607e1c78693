/*
 * Paints the placeholders of a desktop drag and receives the drag itself. OsDropRegion turns Qt
 * drag events into controller calls and hands the dropped files to its callback. The widgets draw
 * what they are given through the shared paint functions, so rows look the same alone and inside a
 * gap. Each animated widget owns a PulseClock that drives the shimmer of its bars, and it must not
 * outlive the animation driver it was built with.
 */
#include "ui/dragdrop/os_drop_widgets.h"

#include "l10n/app_localizations.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/dragdrop/drag_motion.h"
#include "ui/theme/color_tokens.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace fc::ui {

using l10n::AppLocalizations;

namespace {

// Margins and columns of a row, measured from its leading edge. The text column starts at 4 + 4 +
// 34 + 40 + 10 = 92, and the square needs a row height of 40 + 2 * 7 + 2 * 1 = 56.
constexpr double kRowOuterH = 4, kRowOuterV = 1, kRowInnerH = 4, kRowInnerV = 7;
constexpr double kRowLeading = 34, kRowSquare = 40, kRowGap = 10, kRowEnd = 8;
constexpr double kMoreIndent = 90, kMoreBelow = 4;

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
QColor color(quint32 argb) { return QColor::fromRgba(argb); }

QFont titleFont(const AppTheme& theme)
{
    TextStyle style = theme.text.titleSmall;
    style.weight = 600;
    style.letterSpacing = -0.1;
    return style.font();
}

void strokeFrame(QPainter& painter, const QRectF& rect, double radius, quint32 fill, quint32 border)
{
    fillRoundedFrame(painter, rect, radius, color(fill), color(border));
}

// `r` mirrored inside `frame` for right-to-left text.
QRectF visual(const QRectF& frame, const QRectF& r, bool rtl)
{
    if (!rtl)
        return r;
    // Keeps the distance to the opposite edge: in a frame from 4 to 304, a box from 42 to 82 moves
    // to 226 to 266, so it is 38 from the right edge instead of the left.
    return QRectF(frame.left() + frame.right() - r.right(), r.top(), r.width(), r.height());
}

// Used both for measuring and for painting the gap, so the space reserved for the line matches the
// line drawn.
double moreLineHeight() { return QFontMetricsF(themeOf(nullptr).text.labelSmall.font()).height(); }

// Runs from 0.45 to 0.85 as phase goes from 0 to 1. The middle, 0.65, is the value PulseClock
// rests at.
double pulseOpacity(double phase) { return 0.45 + 0.4 * ease(Easing::easeInOutCubic, phase); }

} // namespace

void fillRoundedFrame(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border, double borderWidth)
{
    // The border is drawn wholly inside rect, so the frame never paints beyond the area it was
    // given.
    const QRectF inner = rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
    // Reducing the radius by the border keeps the ring equally thick around the corners: radius 8
    // with a border of 1 gives 7. A border wider than the radius gives square inner corners.
    const double innerRadius = std::max(0.0, radius - borderWidth);
    QPainterPath inside;
    inside.addRoundedRect(inner, innerRadius, innerRadius);
    QPainterPath ring;
    // With the odd-even rule the inner path cuts a hole into the outer one. The border then does
    // not cover the fill, so a translucent border colour is not mixed with it.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(rect, radius, radius);
    ring.addPath(inside);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0)
        painter.fillPath(inside, fill);
    painter.fillPath(ring, border);
    painter.restore();
}

void paintPulseBar(QPainter& painter, const QRectF& rect, const AppTheme& theme, double opacity)
{
    painter.save();
    // Multiplied with the painter's present opacity, so a gap that is faded as a whole also fades
    // its bars.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(theme.colors.surfaceContainerHigh));
    // Half the height is the limit for low bars: a height of 8 gives radius 4, while 14 gives the
    // full 6.
    const double radius = std::min(6.0, rect.height() / 2);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void paintOsDropItemRow(QPainter& painter, const QRectF& rect, const OsDropItem& item, const AppTheme& theme, double pulse,
                        Qt::LayoutDirection direction)
{
    const bool rtl = direction == Qt::RightToLeft;
    const QRectF frame = rect.adjusted(kRowOuterH, kRowOuterV, -kRowOuterH, -kRowOuterV);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    strokeFrame(painter, frame, 8, theme.colors.surfaceContainerLow, theme.colors.outlineVariant);
    const QRectF inner = frame.adjusted(kRowInnerH, kRowInnerV, -kRowInnerH, -kRowInnerV);

    // All positions below are worked out left to right and mirrored through visual() just before
    // drawing, so right-to-left needs no second layout.
    const QRectF square = visual(frame, QRectF(inner.left() + kRowLeading, inner.top(), kRowSquare, kRowSquare), rtl);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(theme.colors.surfaceContainerHigh));
    painter.drawRoundedRect(square, 6, 6);
    paintIcon(painter, square, item.isDir ? ui::icons::kFolder : ui::icons::kMusicNote, 18, theme.colors.onSurfaceVariant);

    const double left = inner.left() + kRowLeading + kRowSquare + kRowGap;
    const double right = inner.right() - kRowEnd;
    // A row narrower than its fixed columns would give a negative width; 0 leaves the text and its
    // bars no room instead.
    const double width = std::max(0.0, right - left);
    const QFont title = titleFont(theme);
    const double titleHeight = item.name.isEmpty() ? 14 : QFontMetricsF(title).height();
    const QFont label = theme.text.labelSmall.font();
    const double badgeHeight = QFontMetricsF(label).height() + 2;
    const double lineHeight = item.isDir ? badgeHeight : 9;
    // Centres title, a space of 5 and the second line as one block. With an inner height of 40, a
    // title of 14 and a line of 9, the block is 28 high and starts 6 below the inner top.
    const double top = inner.top() + (inner.height() - (titleHeight + 5 + lineHeight)) / 2;

    const QRectF titleRect(left, top, width, titleHeight);
    if (item.name.isEmpty()) {
        paintPulseBar(painter, visual(frame, QRectF(left, top, std::min(170.0, width), 14), rtl), theme, pulse);
    } else {
        painter.setFont(title);
        painter.setPen(color(theme.colors.onSurface));
        const QString text = elidedLine(QFontMetricsF(title), item.name, width);
        painter.drawText(visual(frame, titleRect, rtl), (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
    }
    const double lineTop = top + titleHeight + 5;
    // The 9-high bar is centred in its line, which matters for folders, where the badge makes the
    // line taller; for files the offset is 0.
    paintPulseBar(painter, visual(frame, QRectF(left, lineTop + (lineHeight - 9) / 2, std::min(110.0, width), 9), rtl), theme, pulse);
    if (item.isDir) {
        painter.setFont(label);
        const QString word = AppLocalizations::osDropFolderBadge();
        // The extra 12 leaves 6 on each side of the word.
        const double badgeWidth = QFontMetricsF(label).horizontalAdvance(word) + 12;
        const QRectF badge = visual(frame, QRectF(right - badgeWidth, lineTop, badgeWidth, badgeHeight), rtl);
        // A transparent fill makes fillRoundedFrame skip the inside, so only the outline is drawn
        // over the row.
        fillRoundedFrame(painter, badge, 6, Qt::transparent, color(theme.colors.outlineVariant));
        painter.setPen(color(theme.colors.onSurfaceVariant));
        painter.drawText(badge, Qt::AlignCenter, word);
    } else {
        paintPulseBar(painter, visual(frame, QRectF(right - 64, lineTop, 64, 9), rtl), theme, pulse);
    }
    painter.restore();
}

double osDropGapHeight(const OsDropItems& items)
{
    // Must add up to what paintOsDropGap draws. Five items give three rows plus the line for the
    // other two and 4 below it; no items still give one row for the anonymous placeholder.
    const OsDropGapRows rows = osDropGapRows(items);
    return double(rows.shown.size()) * kOsDropItemRowHeight + (rows.more > 0 ? moreLineHeight() + kMoreBelow : 0);
}

void paintOsDropGap(QPainter& painter, const QRectF& rect, const OsDropItems& items, const AppTheme& theme, double pulse,
                    Qt::LayoutDirection direction)
{
    const OsDropGapRows rows = osDropGapRows(items);
    double y = rect.top();
    for (const OsDropItem& item : rows.shown) {
        paintOsDropItemRow(painter, QRectF(rect.left(), y, rect.width(), kOsDropItemRowHeight), item, theme, pulse, direction);
        y += kOsDropItemRowHeight;
    }
    if (rows.more > 0) {
        painter.save();
        painter.setFont(theme.text.labelSmall.font());
        painter.setPen(color(theme.colors.onSurfaceVariant));
        // The indent is mirrored along with the line, within the whole gap rather than a row's
        // frame, because this line has no frame of its own.
        const QRectF line(rect.left() + kMoreIndent, y, std::max(0.0, rect.width() - kMoreIndent), moreLineHeight());
        const bool rtl = direction == Qt::RightToLeft;
        painter.drawText(visual(rect, line, rtl), (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         AppLocalizations::osDropMore(rows.more));
        painter.restore();
    }
}

QSizeF osDropTileSkeletonSize(double size)
{
    const double name = QFontMetricsF(titleFont(themeOf(nullptr))).height();
    // Follows the painting order below the square: a space of 6, the name line, a space of 4 and a
    // bar of 8.
    return {size, size + 6 + name + 4 + 8};
}

void paintOsDropTileSkeleton(QPainter& painter, QPointF topLeft, double size, const OsDropItems& items, const AppTheme& theme,
                             double pulse)
{
    // The tile shows only the first item; an empty list falls back to an unnamed file.
    const OsDropItem first = items.isEmpty() ? OsDropItem{} : items.front();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(topLeft, QSizeF(size, size));
    strokeFrame(painter, square, 8, theme.colors.surfaceContainerLow, theme.colors.outlineVariant);
    const QFont label = theme.text.labelSmall.font();
    const double labelHeight = QFontMetricsF(label).height();
    const bool more = items.size() > 1;
    // Icon and count are centred together. For a size of 120 and a label 14 high the block is 28 +
    // 4 + 14 = 46, so the icon starts 37 below the top and the label 32 below that.
    const double block = 28 + (more ? 4 + labelHeight : 0);
    const double iconTop = square.top() + (size - block) / 2;
    paintIcon(painter, QRectF(square.left(), iconTop, size, 28), first.isDir ? ui::icons::kFolder : ui::icons::kMusicNote, 28,
              theme.colors.onSurfaceVariant);
    if (more) {
        painter.setFont(label);
        painter.setPen(color(theme.colors.onSurfaceVariant));
        // One less than the total, because the tile itself stands for the first item: five items
        // name four more.
        painter.drawText(QRectF(square.left(), iconTop + 32, size, labelHeight), Qt::AlignCenter,
                         AppLocalizations::osDropMore(int(items.size()) - 1));
    }
    const QFont title = titleFont(theme);
    const double nameHeight = QFontMetricsF(title).height();
    const double nameTop = square.bottom() + 6;
    if (first.name.isEmpty()) {
        // Centred in the height of a real name line, so the bar beneath stays in place whether or
        // not the name is known.
        paintPulseBar(painter, QRectF(square.left(), nameTop + (nameHeight - 12) / 2, std::min(120.0, size), 12), theme, pulse);
    } else {
        painter.setFont(title);
        painter.setPen(color(theme.colors.onSurface));
        painter.drawText(QRectF(square.left(), nameTop, size, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         elidedLine(QFontMetricsF(title), first.name, size));
    }
    paintPulseBar(painter, QRectF(square.left(), nameTop + nameHeight + 4, std::min(80.0, size), 8), theme, pulse);
    painter.restore();
}

PulseClock::PulseClock(AnimationDriver& driver, std::function<void()> onFrame)
    : m_driver(driver)
    , m_onFrame(std::move(onFrame))
{
}

void PulseClock::setRunning(bool running)
{
    // With animations switched off a request to run counts as a request to stop, and the bars stay
    // at the resting opacity.
    running = running && AnimationDriver::animationsEnabled();
    if (running == m_running)
        return;
    m_running = running;
    // Lets go of both animations. m_running is already false when stopping, so a callback cannot
    // start another half period.
    m_slots = {};
    m_opacity = 0.65;
    if (running) {
        m_forwards = true;
        next();
    }
}

void PulseClock::next()
{
    if (!AnimationDriver::animationsEnabled()) { // switched off meanwhile: rest rather than spin
        m_running = false;
        m_opacity = 0.65;
        return;
    }
    const bool forwards = m_forwards;
    // next() is also called from inside the callback of the animation in the current slot.
    // Assigning to that same slot would replace the callback while it runs, so the two slots take
    // turns.
    m_slot ^= 1;
    m_slots[std::size_t(m_slot)] = m_driver.animate(kPulseBarHalfPeriod, Easing::linear, [this, forwards](double p) {
        // The backward half runs the same curve from 1 to 0, so opacity rises to 0.85 and returns
        // to 0.45 without a jump where the halves meet.
        m_opacity = pulseOpacity(forwards ? p : 1 - p);
        if (m_onFrame)
            m_onFrame();
        // m_running is read after onFrame, which may have stopped the clock.
        if (p >= 1 && m_running) {
            m_forwards = !forwards;
            next(); // fills the other slot; this finished animation stays until then
        }
    });
}

PulseBar::PulseBar(double width, double height, AnimationDriver& driver, QWidget* parent)
    : QWidget(parent)
    , m_size(width, height)
    , m_pulse(driver, [this] { update(); })
{
}

QSize PulseBar::sizeHint() const { return m_size.toSize(); }

void PulseBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn at the size given to the constructor, even when a layout gives the widget more room.
    paintPulseBar(painter, QRectF(QPointF(), m_size), themeOf(this), m_pulse.opacity());
}

// The pulse runs only while the widget is shown, so hidden bars cause no repaints. The
// reduced-motion setting is read here, so a change to it takes effect the next time the widget is
// shown.
void PulseBar::showEvent(QShowEvent*) { m_pulse.setRunning(!reduceMotionOf(this)); }
void PulseBar::hideEvent(QHideEvent*) { m_pulse.setRunning(false); }

OsDropItemRow::OsDropItemRow(const OsDropItem& item, AnimationDriver& driver, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_pulse(driver, [this] { update(); })
{
}

void OsDropItemRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The width follows the widget but the height is fixed, so extra height stays empty below the
    // row.
    paintOsDropItemRow(painter, QRectF(0, 0, width(), kOsDropItemRowHeight), m_item, themeOf(this), m_pulse.opacity(), layoutDirection());
}

void OsDropItemRow::showEvent(QShowEvent*) { m_pulse.setRunning(!reduceMotionOf(this)); }
void OsDropItemRow::hideEvent(QHideEvent*) { m_pulse.setRunning(false); }

OsDropInsertGap::OsDropInsertGap(AnimationDriver& driver, QWidget* parent)
    : QWidget(parent)
    , m_driver(driver)
    , m_pulse(driver, [this] { update(); })
{
    // Mouse events go to what lies beneath, as if the gap were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OsDropInsertGap::setGap(const OsDropGap& gap)
{
    // An equal gap must not restart the animations, as the controller's changed() can fire without
    // altering this row.
    if (gap == m_gap)
        return;
    const bool wasVisible = m_gap.visible;
    m_gap = gap;
    // Kept when the gap closes, so the old rows remain visible while the height shrinks to 0.
    if (gap.visible)
        m_shownItems = gap.items;
    const double targetOpacity = gap.pending ? kOsDropPendingOpacity : 1.0;
    if (!wasVisible && gap.visible)
        m_opacity = targetOpacity; // a new gap appears in its own opacity
    // Starting from the current value lets a change in the middle of a fade continue without a
    // jump.
    const double fromOpacity = m_opacity;
    if (fromOpacity != targetOpacity) {
        m_fade = m_driver.animate(kOsDropGapFade, Easing::linear, [this, fromOpacity, targetOpacity](double p) {
            m_opacity = fromOpacity + (targetOpacity - fromOpacity) * p;
            update();
        });
    }
    // Also taken from the current height, so a gap that closes while half open shrinks from there.
    const double from = m_height;
    const double to = gap.visible ? osDropGapHeight(gap.items) : 0;
    if (from != to) {
        m_resize = m_driver.animate(kOsDropGapResize, Easing::linear, [this, from, to](double p) {
            // Fast at first, then slowing: opening from 0 to 56, the gap is already 49 high at
            // half time, since easeOutCubic(0.5) is 0.875.
            m_height = from + (to - from) * easeOutCubic(p);
            // The size hint depends on m_height, so the layout has to be told on each frame.
            updateGeometry();
            emit heightChanged(m_height);
            update();
        });
    }
    // Tied to the gap's own visible flag rather than to show events, because a closed gap can
    // remain a shown widget of height 0.
    m_pulse.setRunning(gap.visible && !reduceMotionOf(this));
    update();
}

// Rounded up so that a fractional height does not cut off the last pixel row: 49.2 asks for 50.
QSize OsDropInsertGap::sizeHint() const { return QSize(320, int(std::ceil(m_height))); }

void OsDropInsertGap::paintEvent(QPaintEvent*)
{
    if (m_height <= 0)
        return;
    QPainter painter(this);
    painter.setClipRect(QRectF(0, 0, width(), m_height)); // anchored at the top while it resizes
    painter.setOpacity(m_opacity);
    // The rows are laid out at their full height and only clipped, so resizing uncovers them
    // instead of squeezing them.
    paintOsDropGap(painter, QRectF(0, 0, width(), osDropGapHeight(m_shownItems)), m_shownItems, themeOf(this), m_pulse.opacity(),
                   layoutDirection());
}

OsDropTileSkeleton::OsDropTileSkeleton(double size, const OsDropItems& items, bool pending, AnimationDriver& driver, QWidget* parent)
    : QWidget(parent)
    , m_driver(driver)
    , m_size(size)
    , m_items(items)
    , m_opacity(pending ? kOsDropPendingOpacity : 1.0)
    , m_pulse(driver, [this] { update(); })
{
}

void OsDropTileSkeleton::setPending(bool pending)
{
    // The constructor sets the opacity at once; later changes fade from whatever opacity is
    // showing.
    const double from = m_opacity;
    const double to = pending ? kOsDropPendingOpacity : 1.0;
    m_fade = m_driver.animate(kOsDropGapFade, Easing::linear, [this, from, to](double p) {
        m_opacity = from + (to - from) * p;
        update();
    });
}

// toSize() rounds to the nearest integer and may round down; the extra pixel keeps the bottom bar
// and the border from being cut off.
QSize OsDropTileSkeleton::sizeHint() const { return osDropTileSkeletonSize(m_size).toSize() + QSize(1, 1); }

void OsDropTileSkeleton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    paintOsDropTileSkeleton(painter, QPointF(0, 0), m_size, m_items, themeOf(this), m_pulse.opacity());
}

void OsDropTileSkeleton::showEvent(QShowEvent*) { m_pulse.setRunning(!reduceMotionOf(this)); }
void OsDropTileSkeleton::hideEvent(QHideEvent*) { m_pulse.setRunning(false); }

QStringList osDropPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime)
        return paths;
    // Links to remote addresses are skipped, so a drag that consists only of them yields an empty
    // list.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

OsDropRegion::OsDropRegion(OsDropController* controller, Resolve resolve, OnDrop onDrop, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , captureItems([](const QStringList& paths) { return captureOsDropHoverItems(paths); })
    , m_controller(controller)
    , m_resolve(std::move(resolve))
    , m_onDrop(std::move(onDrop))
{
    // Without this Qt delivers no drag events to the widget.
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

OsDropHover OsDropRegion::resolveAt(QPointF local)
{
    // mapTo is given whole pixels, so the rounding difference is added back: 10.6 is mapped as 11
    // and then corrected by -0.4.
    const QPointF windowPosition = mapTo(window(), local.toPoint()) + (local - local.toPoint());
    OsDropHover hover = m_resolve ? m_resolve(windowPosition) : OsDropHover{};
    // Runs before the controller hears of the hover, because the callers pass this method's result
    // to enter() or update().
    if (onHover)
        onHover(hover);
    return hover;
}

void OsDropRegion::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        // An ignored enter event lets Qt offer the drag to a parent widget that accepts drops.
        event->ignore();
        return;
    }
    if (!m_enabled) {
        // Accepting keeps the drag from reaching a parent drop area, while IgnoreAction tells the
        // source that nothing will happen here.
        event->setDropAction(Qt::IgnoreAction);
        event->accept(); // inert: swallowed without effect
        return;
    }
    // Done once per drag because the default capture looks paths up on disk; moves only resolve
    // the position again.
    const OsDropItems items = captureItems ? captureItems(osDropPaths(event->mimeData())) : OsDropItems{};
    m_controller->enter(items, resolveAt(event->position()));
    event->acceptProposedAction();
}

void OsDropRegion::dragMoveEvent(QDragMoveEvent* event)
{
    // Checked in every handler, since the region may be switched off while a drag is over it.
    if (!m_enabled) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    m_controller->update(resolveAt(event->position()));
    event->acceptProposedAction();
}

void OsDropRegion::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (!m_enabled)
        return;
    if (onLeave)
        onLeave();
    m_controller->exit();
    event->accept();
}

void OsDropRegion::dropEvent(QDropEvent* event)
{
    if (!m_enabled) {
        event->ignore();
        return;
    }
    // The target is the last one hovered, not one resolved again from the drop event, so the items
    // land where the gap was shown.
    const OsDropRelease release = m_controller->release();
    // Qt sends no leave event after a drop, so the leave callback is run here.
    if (onLeave)
        onLeave();
    QList<DropItem> files;
    // cleanPath removes a trailing slash, without which fileName() would be empty for a folder
    // given as "/music/Album/". The path itself is passed on unchanged.
    for (const QString& path : osDropPaths(event->mimeData()))
        files.append(DropItem{path, QFileInfo(QDir::cleanPath(path)).fileName(), fileByteReader(path)});
    event->acceptProposedAction();
    if (m_onDrop)
        m_onDrop(release, files);
}

} // namespace fc::ui
