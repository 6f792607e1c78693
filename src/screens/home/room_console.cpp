/*
 * Draws the playback console's frame and hint lines, and lays the console out beside the content
 * pane. These widgets listen to state holders and answer a change by working out their state
 * afresh: the shell derives a target look from player and room and fades to it, the hints derive
 * one line of text or hide. The stall hint also depends on time passing, so it sets itself a
 * timer. Dragging the splitter does not move the panes directly: it writes the width holder, whose
 * change triggers the layout.
 */
#include "screens/home/room_console.h"

#include "l10n/app_localizations.h"
#include "screens/home/split_rules.h"
#include "screens/nowplaying/player_selection.h"
#include "services/rest/api_client.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/app_layout.h"
#include "ui/layout/drag_splitter.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr Millis kConsoleTintDuration{700};

// Style sheets read the alpha first: 0x80FF0000 becomes "#80ff0000".
QString css(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// `top` at `opacity` over the opaque `base`.
quint32 over(quint32 base, quint32 top, double opacity)
{
    // The alpha of `top` goes into the mixing factor and the colour itself is made opaque, so the
    // mix does not thin out the base. A `top` with alpha 0x80 at opacity 0.5 is mixed in at about
    // 0.25.
    return ui::lerpArgb(base, top | 0xFF000000u, opacity * QColor::fromRgba(top).alphaF());
}

// A 12 px glyph before a small label, one line cut with an ellipsis: the hints under the status.
class HintLine : public QWidget {
public:
    HintLine(char16_t icon, const QString& name, QWidget* parent)
        : QWidget(parent), m_icon(icon)
    {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(6);
        // Keeps the glyph's 12 px free: the glyph is painted in paintEvent and is no item of this
        // layout.
        row->addSpacing(12);
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setFont(ui::themeOf(this).text.labelSmall.font());
        // With the Ignored policy the text's own width does not count in the layout, so a long
        // hint cannot widen the console and a cut text does not change the space it was cut for.
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_label->setStyleSheet(QStringLiteral("color: %1;").arg(css(ui::themeOf(this).colors.onSurfaceVariant)));
        row->addWidget(m_label, 1);
        hide();
    }
    // No text hides the line. The accessible names carry the full text, because the label itself
    // may hold a shortened one.
    void setLine(const std::optional<QString>& text)
    {
        m_full = text.value_or(QString());
        setAccessibleName(m_full);
        m_label->setAccessibleName(m_full);
        setVisible(text.has_value());
        elide();
    }
    // Asks for the line's own hidden flag rather than isVisible(), so the text is still reported
    // while a parent is not on screen.
    QString line() const { return isHidden() ? QString() : m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        elide();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const ui::AppTheme& theme = ui::themeOf(this);
        const quint32 color = m_icon == ui::icons::kHourglassEmpty ? theme.colors.tertiary : theme.colors.onSurfaceVariant;
        ui::paintIcon(p, QRectF(4, (height() - 12) / 2.0, 12, 12), m_icon, 12, color);
    }

private:
    // Cuts from the full text on each call, so a line that grows wider gets its words back. The
    // tooltip is set only when something was cut, and an old one is cleared otherwise.
    void elide()
    {
        const QString shown = ui::elidedLine(m_label->fontMetrics(), m_full, std::max(0, m_label->width()));
        m_label->setText(shown);
        m_label->setToolTip(shown != m_full ? m_full : QString());
    }

    char16_t m_icon;
    QLabel* m_label;
    QString m_full;
};

} // namespace

// ---- the console ----

PlaybackConsoleShell::PlaybackConsoleShell(const RoomViewInputs& inputs, QWidget* parent)
    : QWidget(parent), m_in(inputs), m_tint(new ui::AmbientTintBuilder(nullptr, this))
{
    setObjectName(QStringLiteral("playbackConsole"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(6, 6, 6, 6);
    m_column->setSpacing(0);
    connect(&m_in.pane.room, &StateHolder::changed, this, &PlaybackConsoleShell::sync);
    connect(&m_in.pane.serverUrl, &StateHolder::changed, this, &PlaybackConsoleShell::sync);
    connect(m_tint, &ui::AmbientTintBuilder::tintChanged, this, &PlaybackConsoleShell::sync);
    // Of the player it shows only the entry and whether it plays: the position's ticks pass it by.
    struct PlayerLook {
        protocol::Ptr<protocol::QueueItem> item;
        bool playing = false;
        bool operator==(const PlayerLook&) const = default;
    };
    watchPlayerSelection<PlayerLook>(
        this, m_in.pane.player, [](const audio::PlayerState& s) { return PlayerLook{s.item(), s.playing()}; },
        [this](const PlayerLook&) { sync(); });
    // Shown and target look leave the constructor equal, so a later fade starts from settled
    // colours.
    m_look = m_to;
}

// Defined here because the header only forward-declares the animation type, which the unique_ptr
// needs complete to delete it.
PlaybackConsoleShell::~PlaybackConsoleShell() = default;

// Works out the look from m_hasItem and m_playing, which sync() must set first. Without an entry
// the frame is flat, with border and glow fully transparent. With one, the tint is laid thinly
// over darkened surface colours, stronger while playing: 0.07 instead of 0.04 in the fill. Only a
// playing console gets a glow.
PlaybackConsoleShell::Look PlaybackConsoleShell::targetLook() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const quint32 base = over(theme.colors.surfaceContainer, 0xFF000000u, 0.18);
    const quint32 accentBase = over(theme.colors.surfaceContainerHigh, 0xFF000000u, 0.10);
    if (!m_hasItem)
        return {base, base, 0, 0};
    // The theme's primary colour fills in for as long as the builder has no tint to give.
    const quint32 tint = m_tint->tint().value_or(theme.colors.primary);
    return {over(base, tint, m_playing ? 0.07 : 0.04), over(accentBase, tint, m_playing ? 0.11 : 0.06),
            ui::withOpacity(tint, m_playing ? 0.34 : 0.18), m_playing ? ui::withOpacity(tint, 0.16) : 0};
}

// Reads player and room again, hands the cover to the tint builder and moves towards the resulting
// look. A tint that is ready later comes back here through tintChanged, so this runs more than
// once for one song.
void PlaybackConsoleShell::sync()
{
    ++m_syncs;
    const audio::PlayerState& player = m_in.pane.player.value();
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    const bool roomActive = room && room->activeItemId();
    // An entry in the local player or an active one in the room is enough, so a device that plays
    // nothing itself still shows a filled console.
    m_hasItem = player.item() != nullptr || roomActive;
    m_playing = player.playing() || (roomActive && room->playing());
    const protocol::QueueItem* item = player.item().get();
    // The player's own entry wins; otherwise the room's active id is looked up in the queue. If no
    // entry has that id, `item` stays null: there is no cover then, but the frame is still tinted
    // because m_hasItem is already set.
    if (!item && roomActive) {
        for (const auto& entry : room->queue()) {
            if (entry && entry->id() == *room->activeItemId())
                item = entry.get();
        }
    }
    std::optional<QString> cover;
    if (item && item->track() && item->track()->coverUrl())
        cover = QString::fromStdString(*item->track()->coverUrl());
    const QString server = m_in.pane.serverUrl.value();
    // An empty server address is passed on as "none" instead of being converted into a base
    // address.
    m_tint->configure(cover, ui::queueItemColorSeed(item), server.isEmpty() ? std::nullopt : std::optional(wsUrlToHttpBase(server)));
    const Look target = targetLook();
    // An unchanged target returns before m_from and the animation are touched, so repeated syncs
    // do not restart a running fade.
    if (target.fill == m_to.fill && target.gradientStart == m_to.gradientStart && target.border == m_to.border
        && target.glow == m_to.glow)
        return;
    m_to = target;
    // Starts from what is on screen now, which may be halfway through an earlier fade, so a change
    // of target does not make the colours jump.
    m_from = m_look;
    ui::AnimationDriver* driver = ui::animationDriverOf(this);
    // Without a driver, with reduced motion or while hidden there is nothing to fade: the look
    // goes to its target at once.
    if (!driver || ui::reduceMotionOf(this) || !isVisible()) {
        m_animation.reset();
        m_look = m_to;
        update();
        return;
    }
    m_animation = driver->animate(kConsoleTintDuration, ui::Easing::easeInOutCubic, [this](double t) {
        m_look = {ui::lerpArgb(m_from.fill, m_to.fill, t), ui::lerpArgb(m_from.gradientStart, m_to.gradientStart, t),
                  ui::lerpArgb(m_from.border, m_to.border, t), ui::lerpArgb(m_from.glow, m_to.glow, t)};
        update();
    });
}

namespace {

// What one antialiased drawRoundedRect of the shell's box (on half pixels, with a 1 px border) paints,
// drawn in a way that stays cheap at the console's size, which a splitter drag changes on every
// frame: only the rounded ends are drawn antialiased; the straight middle is plain rectangles (the
// sides' half-covered column at half strength under the border), in bands of 64 rows, as the
// painting engine hands larger fills out to its worker threads and waits for them.
void paintShellFrame(QPainter& p, QSize size, double radius, const QBrush& fill, const QPen& border)
{
    const int w = size.width();
    const int h = size.height();
    const QRectF box = QRectF(0, 0, w, h).adjusted(0.5, 0.5, -0.5, -0.5);
    // One row more than the radius, as the box starts half a pixel in: a radius of 12 gives caps
    // of 13 rows.
    const int cap = int(std::ceil(radius)) + 1;
    p.save();
    p.setBrush(fill);
    p.setPen(border);
    // Too small for a straight middle between the caps (up to 26 rows at radius 12) or for an
    // inner column, so one plain call does it all.
    if (h <= 2 * cap || w <= 2) {
        p.drawRoundedRect(box, radius, radius);
        p.restore();
        return;
    }
    // Both passes draw the same full-size box and differ only in the clip, so curve and gradient
    // fit together with the middle.
    for (const QRect& band : {QRect(0, 0, w, cap), QRect(0, h - cap, w, cap)}) {
        p.setClipRect(band);
        p.drawRoundedRect(box, radius, radius);
    }
    // The clip still covers just the bottom cap and would swallow the middle's rectangles.
    p.setClipping(false);
    const bool edge = border.style() != Qt::NoPen && border.color().alpha() > 0;
    constexpr int kBand = 64;
    // The last band takes what is left: with a height of 200 and caps of 13, the bands start at
    // rows 13, 77 and 141 and have 64, 64 and 46 rows, ending where the bottom cap begins at 187.
    for (int y = cap; y < h - cap; y += kBand) {
        const int rows = std::min(kBand, h - cap - y);
        p.fillRect(QRect(1, y, w - 2, rows), fill);
        // The box starts at x 0.5 and so covers half of the outermost columns. The opacity must be
        // back at 1 before the border, because a 1 px pen centred on that edge covers the column
        // completely.
        p.setOpacity(0.5);
        p.fillRect(QRect(0, y, 1, rows), fill);
        p.fillRect(QRect(w - 1, y, 1, rows), fill);
        p.setOpacity(1);
        if (edge) {
            p.fillRect(QRect(0, y, 1, rows), border.color());
            p.fillRect(QRect(w - 1, y, 1, rows), border.color());
        }
    }
    p.restore();
}

} // namespace

// Paints the glow first and the frame over it. Only the first two gradient stops and the border
// and glow come from the fading look; the last stop is taken from the theme on each paint.
void PlaybackConsoleShell::paintEvent(QPaintEvent*)
{
    constexpr double kRadius = 12;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const quint32 end = over(ui::themeOf(this).colors.surfaceContainer, 0xFF000000u, 0.18);
    if (qAlpha(m_look.glow) > 0) {
        // A glow under the frame, pulled in at the sides and pushed down. Under an opaque frame it
        // shows only beside the rounded bottom corners: only that band is painted.
        p.save();
        // The shortcut needs all three gradient stops opaque; with a translucent one the glow
        // would show through the frame and has to be painted in full. At radius 12 the band is the
        // lowest 13 rows.
        if (qAlpha(m_look.fill) == 255 && qAlpha(m_look.gradientStart) == 255 && qAlpha(end) == 255)
            p.setClipRect(QRect(0, height() - int(std::ceil(kRadius)) - 1, width(), int(std::ceil(kRadius)) + 1));
        // Each pass grows by 3 px per side, and the overlap makes the glow densest inside. Pass 1
        // is inset 11 px at the sides and ends 1 px above the box's bottom; pass 4 is inset 2 px
        // and reaches 8 px below it, where the widget's edge cuts it off.
        for (int i = 1; i <= 4; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(ui::withOpacity(m_look.glow, 0.25)));
            p.drawRoundedRect(box.adjusted(14 - i * 3, 10 + 14 - i * 3, -(14 - i * 3), 10 - 14 + i * 3), kRadius, kRadius);
        }
        p.restore();
    }
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(m_look.gradientStart));
    gradient.setColorAt(0.42, QColor::fromRgba(m_look.fill));
    gradient.setColorAt(1, QColor::fromRgba(end));
    // A transparent border becomes no pen at all, which also makes paintShellFrame skip the side
    // columns' border.
    paintShellFrame(p, size(), kRadius, gradient,
                    qAlpha(m_look.border) > 0 ? QPen(QColor::fromRgba(m_look.border), 1) : QPen(Qt::NoPen));
}

RemoteStallHint::RemoteStallHint(const RoomViewInputs& inputs, QWidget* parent)
    : QWidget(parent), m_in(inputs), m_state(inputs.pane.scheduler.clock().now())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new HintLine(ui::icons::kHourglassEmpty, QStringLiteral("remoteStallHint"), this);
    layout->addWidget(line);
    m_text = line->findChild<QLabel*>();
    connect(&m_in.isMaster, &StateHolder::changed, this, &RemoteStallHint::check);
    connect(&m_in.roomPlayback, &StateHolder::changed, this, &RemoteStallHint::check);
    connect(&m_in.pane.room, &StateHolder::changed, this, &RemoteStallHint::check);
    // The first check sets the initial visibility and, if a still position is already pending, the
    // timer.
    check();
}

RemoteStallHint::~RemoteStallHint() = default;

QString RemoteStallHint::text() const
{
    // HintLine has no meta-object of its own, so findChild cannot tell it from other widgets: it
    // is found by its object name and cast. The name here must stay the one given in the
    // constructor, as the result is used without a null check.
    return static_cast<HintLine*>(findChild<QWidget*>(QStringLiteral("remoteStallHint")))->line();
}

// Runs on each change and again from its own timer. One reading of the clock serves both the state
// and the delay, so the two cannot disagree.
void RemoteStallHint::check()
{
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    const Millis now = m_in.pane.scheduler.clock().now();
    const bool show = m_state.check({m_in.isMaster.value(), room.get(), m_in.roomPlayback.value().get()}, now);
    auto* line = static_cast<HintLine*>(findChild<QWidget*>(QStringLiteral("remoteStallHint")));
    line->setLine(show && room ? std::optional(stallHintText(*room)) : std::nullopt);
    setVisible(show);
    // The master may relay the same position again and again, or nothing at all: the still position
    // is looked at again when its 6 s are up, so the hint does not wait for the next change.
    m_recheck.reset();
    // Waits only for the remaining time: pending until 10,000 ms with the clock at 7,500 ms means
    // 2,500 ms. A moment already past gives 0 instead of a negative delay.
    if (const std::optional<Millis> until = m_state.pendingUntil())
        m_recheck = m_in.pane.scheduler.singleShot(std::max(Millis(0), *until - now), [this] { check(); });
}

// Unlike the stall hint this one depends only on the two holders and not on elapsed time, so it
// needs no timer.
RemoteDegradedHint::RemoteDegradedHint(const RoomViewInputs& inputs, QWidget* parent)
    : QWidget(parent), m_in(inputs)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HintLine(ui::icons::kInfoOutline, QStringLiteral("remoteDegradedHint"), this));
    m_text = findChild<QLabel*>();
    connect(&m_in.isMaster, &StateHolder::changed, this, &RemoteDegradedHint::sync);
    connect(&m_in.roomPlayback, &StateHolder::changed, this, &RemoteDegradedHint::sync);
    sync();
}

QString RemoteDegradedHint::text() const
{
    return static_cast<HintLine*>(findChild<QWidget*>(QStringLiteral("remoteDegradedHint")))->line();
}

void RemoteDegradedHint::sync()
{
    const std::optional<QString> text = degradedHintText(m_in.isMaster.value(), m_in.roomPlayback.value().get());
    static_cast<HintLine*>(findChild<QWidget*>(QStringLiteral("remoteDegradedHint")))->setLine(text);
    // The outer widget is hidden along with its line, so an empty hint takes no space in the
    // column around it.
    setVisible(text.has_value());
}

// ---- the split ----

SplitPanes::SplitPanes(RightPaneWidthNotifier& width, QWidget* content, QWidget* console, QWidget* parent)
    : QWidget(parent), m_holder(width), m_content(content), m_console(console)
{
    setObjectName(QStringLiteral("splitPanes"));
    if (m_content)
        m_content->setParent(this);
    m_console->setParent(this);
    // The accessibility values start empty because they depend on widths not yet known; the
    // relayout() at the end sends the full configuration.
    m_splitter = new ui::DragSplitter({.onDrag = [this](double delta) { resize(delta); },
                                       .label = AppLocalizations::roomSplitterLabel(),
                                       .value = {},
                                       .increasedValue = {},
                                       .decreasedValue = {},
                                       .onReset = [this] { m_holder.reset(); }},
                                      this);
    m_splitter->setObjectName(QStringLiteral("paneSplitter"));
    connect(&m_holder, &StateHolder::changed, this, &SplitPanes::relayout);
    relayout();
}

// The old pane stays a hidden child of the split, so it can be set again later; if it is deleted
// elsewhere, the QPointer turns null and layout goes on without it.
void SplitPanes::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->hide();
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        // Changing a widget's parent hides it, so it has to be shown explicitly.
        m_content->show();
    }
    relayout();
}

void SplitPanes::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SplitPanes::followLayoutScope()
{
    // The window's class is published after the window's own layout has resized the split: a
    // split resized on its way down from a wider class still saw the wider class, and would keep
    // that class's width until some other change (a screen switched) laid it out again.
    ui::AppLayoutScope* scope = ui::AppLayoutScope::of(this);
    if (scope == m_scope)
        return;
    // Drops the old scope's connection, so that a split moved to another scope is not laid out by
    // both.
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (m_scope)
        connect(m_scope, &ui::AppLayoutScope::changed, this, &SplitPanes::relayout);
}

// Places content, gap, console and splitter from the current widths, then updates what the
// splitter tells assistive tools. It stores the resulting width in m_width, which resize() builds
// on.
void SplitPanes::relayout()
{
    followLayoutScope();
    const ui::AppLayout layout = ui::AppLayout::of(this);
    const double windowWidth = window() ? window()->width() : width();
    const double available = width();
    // Passed as "none" until a width has been chosen, which lets splitConsoleWidth tell a default
    // from a choice.
    const std::optional<double> chosen = m_holder.widthChosen() ? std::optional(m_holder.value()) : std::nullopt;
    m_width = splitConsoleWidth(layout.windowClass == ui::WindowClass::studio, chosen, available, windowWidth);
    const int consoleWidth = static_cast<int>(std::lround(m_width.width));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // For a split of 1200 and a console of 400 the content gets 1200 - 400 - 16 = 784, and the
    // console starts at 800. In right-to-left layouts the two swap sides. A split too narrow for
    // both leaves the content 0, not a negative width.
    const int contentWidth = std::max(0, width() - consoleWidth - static_cast<int>(kSplitGap));
    const QRect contentBox(rtl ? width() - contentWidth : 0, 0, contentWidth, height());
    const QRect consoleBox(rtl ? 0 : width() - consoleWidth, 0, consoleWidth, height());
    if (m_content)
        m_content->setGeometry(contentBox);
    m_console->setGeometry(consoleBox);
    // The splitter's middle strip lies exactly over the gap: its end edge is width − 16 from the
    // split's end edge.
    const int splitterEnd = consoleWidth - static_cast<int>(kSplitGap);
    // With the same 1200 and 400 the zone ends at 1200 - 384 = 816, 16 px inside the console.
    const int x = rtl ? splitterEnd : width() - splitterEnd - ui::DragSplitter::kZoneWidth;
    m_splitter->setGeometry(x, 0, ui::DragSplitter::kZoneWidth, height());
    // The zone overlaps both panes, and a pane set later is stacked on top, so the splitter is
    // raised each time to keep receiving the drag.
    m_splitter->raise();
    auto text = [this](double v) { return consoleWidthText(v, m_width.upper, width()); };
    const ui::AppStepperRange share = consoleWidthShare(m_width.width, m_width.upper, width());
    // Sent on each layout, as value, range and texts follow the width. The increased and decreased
    // texts describe a step of 16 px either way.
    m_splitter->setConfig({.onDrag = [this](double delta) { resize(delta); },
                           .label = AppLocalizations::roomSplitterLabel(),
                           .value = {.current = share.value, .minimum = share.minimum, .maximum = share.maximum, .step = share.step,
                                     .text = text(m_width.width)},
                           .increasedValue = text(m_width.width + 16),
                           .decreasedValue = text(m_width.width - 16),
                           .onReset = [this] { m_holder.reset(); }});
}

// Starts from the stored choice or, before there is one, from the width last laid out, so the
// first drag does not jump. Only the holder is written; its change signal brings the new width
// back through relayout().
void SplitPanes::resize(double delta)
{
    const double current = m_holder.widthChosen() ? m_holder.value() : m_width.width;
    m_holder.set(draggedConsoleWidth(current, delta, m_width.upper, layoutDirection() == Qt::RightToLeft));
}

} // namespace fc::screens
