/*
 * Drives one reusable row widget: it holds the entry's input, arranges the child widgets, and
 * moves a handful of plain numbers that stand for the row's look. setRow compares new input with
 * the old; a difference runs rebuild, which fills in the break or the song and ends in place, and
 * then starts the animations. Hover, focus and touch go through m_reveal, whose callback
 * applyReveal sets new targets for the same numbers. forgetRow strips the row of its entry so that
 * it can take another. Until setRow has run, m_hasInput is false and the callbacks leave m_in
 * alone.
 */
#include "screens/queue/rows/queue_entry_row.h"

#include "screens/queue/groups/group_frame_view.h"
#include "screens/queue/rows/queue_entry_row_parts.h"

#include "ui/art/art_colors.h"
#include "ui/art/cover_image.h"
#include "ui/art/cover_pipeline.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QApplication>

// The row's state, layout and animations; its input (queue_entry_row_input.cpp) and its painting
// (queue_entry_row_paint.cpp) live apart.

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;
using protocol::QueueItemKind;

QueueEntryRow::QueueEntryRow(QueueEntryRowServices services, QWidget* parent)
    : QueueRowView(parent)
    , m_services(services)
{
    installRowAccessibility();
    ui::watchTouches();
    // Should this callback run before the parts below exist, applyReveal returns at once, because
    // no input has been set.
    m_reveal = std::make_unique<RowRevealState>(m_services.scheduler, [this] { applyReveal(); });
    m_frames = std::make_unique<GroupFrameDecor>(this);
    m_content = new Content(*this);
    m_picture = new ui::CoverPicture(m_content, m_services.covers ? *m_services.covers : ui::CoverImagePipeline::shared());
    m_badge = new Badge(*this, m_content);
    // The queue list shows no tooltips (a finger cannot hover; a mouse reads the names on the
    // strip's glyphs): the buttons carry their names for assistive technology only.
    m_more = new ui::GlyphButton(ui::icons::kMoreVert, AppLocalizations::queueMore(), ui::GlyphButtonLook::row(), m_content);
    m_remove = new ui::GlyphButton(ui::icons::kClose, AppLocalizations::queueRemoveFromQueue(), ui::GlyphButtonLook::row(), m_content);
    m_more->setToolTip({});
    m_handle = new Handle(*this, m_content);
    connect(m_more, &QAbstractButton::clicked, this, [this] { openMenu(); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { entry_row::run(m_in.actions.onRemove); });
    // Presses on these three pass through eventFilter before they reach the widget, which is how a
    // hidden strip can swallow them. The badge is not part of the strip and gets its presses
    // directly.
    for (QWidget* strip : std::initializer_list<QWidget*>{m_more, m_remove, m_handle})
        strip->installEventFilter(this);
    // Moves over the parts reach the content, which tells hovering from them.
    for (QWidget* part : m_content->findChildren<QWidget*>())
        part->setMouseTracking(true);
    // The signal is application-wide, so the row hears of focus moving between its own children as
    // well as in from outside and away.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { onFocusChanged(); });
    if (m_services.library)
        m_libraryWatch = connect(m_services.library, &StateHolder::changed, this, [this] { resolvePill(); });
    if (m_services.playlists)
        m_playlistsWatch = connect(m_services.playlists, &StateHolder::changed, this, [this] { resolvePill(); });
}

QueueEntryRow::~QueueEntryRow()
{
    // Child widgets are destroyed in the base class, after this class's members are gone. A focus
    // change at that moment would reach onFocusChanged with m_reveal already destroyed, so the
    // connection is cut first.
    disconnect(m_focusWatch);
    m_longPress.reset();
}

QWidget* QueueEntryRow::content() const { return m_content; }
QWidget* QueueEntryRow::moreButton() const { return m_more; }
// isHidden tells the button's own state as rebuild set it. isVisible would also be false whenever
// the row or a parent is not on screen.
QWidget* QueueEntryRow::removeButton() const { return m_remove->isHidden() ? nullptr : m_remove; }
QWidget* QueueEntryRow::dragHandle() const { return m_handle; }
QWidget* QueueEntryRow::randomBadge() const { return m_badge->isHidden() ? nullptr : m_badge; }
bool QueueEntryRow::showsCoverPicture() const { return !m_picture->picture().isNull(); }

QRectF QueueEntryRow::coverBlockRect() const
{
    // Insets the content by 4 px at the sides and 8 px above and below, then centres the block in
    // that height. A content 64 px high gives 8 to 56, with the centre at 32.
    const QRectF inner = QRectF(QPointF(0, 0), m_content->size()).adjusted(4, 8, -4, -8);
    return QRectF(inner.left(), inner.center().y() - entry_row::kCoverBlock / 2, entry_row::kCoverBlock, entry_row::kCoverBlock);
}

QRectF QueueEntryRow::adderRect() const
{
    if (m_adderText.isEmpty())
        return {};
    // A 14 px square, 4 px left of the strip and centred in the height: a content 64 px high puts
    // its top at 25.
    return QRectF(trailingRect().left() - 4 - 14, m_content->height() / 2.0 - 7, 14, 14);
}

bool QueueEntryRow::onHandle(QPointF contentPosition) const { return m_handle->geometry().contains(contentPosition.toPoint()); }

// True only where a pointer can hover and the strip is not revealed. Both the swallowing of
// presses and the drag handle's area depend on it, so they cannot disagree.
bool QueueEntryRow::catches() const { return hoverLook() && !m_reveal->revealed(); }

namespace {
double entryContentHeight(const QueueRowPlan& plan, const QueueItem& item)
{
    if (!plan.showsRow)
        return 0;
    return item.kind() == QueueItemKind::spacer ? kBreakRowHeight : kSongRowHeight;
}
} // namespace

// Static, so a height can be had without a widget. Only a hidden plan forces 0; an entry whose own
// row is not shown still goes through the frame layout with a content height of 0. The width
// passed is 0 because only the height is used.
double QueueEntryRow::naturalHeight(const QueueRowPlan& plan, const QueueItem& item)
{
    if (plan.hidden)
        return 0;
    return rowFrameLayout(plan, 0, entryContentHeight(plan, item)).height;
}

RowFrameLayout QueueEntryRow::frameLayout() const
{
    return rowFrameLayout(m_in.plan, width(), m_in.item ? entryContentHeight(m_in.plan, *m_in.item) : 0);
}

QRectF QueueEntryRow::outerRect() const
{
    const QRectF content = frameLayout().content;
    // A song leaves 1 px free above and below, so a 66 px frame content gives a 64 px widget; a
    // break fills its frame.
    return m_isBreak ? content : content.adjusted(0, 1, 0, -1);
}

// The strip's width follows the buttons that rebuild left showing: 96 px for More and the handle,
// 144 with Remove. A song with overrides on a layout without hover adds 20 for the resting glyph,
// so 164 with Remove.
double QueueEntryRow::trailingWidth() const
{
    double strip = 2 * kRowButtonSize; // More and the handle
    if (!m_remove->isHidden())
        strip += kRowButtonSize;
    if (!hoverLook() && !m_isBreak && m_in.plan.hasOverrides)
        strip += 16 + 4; // the resting glyph beside the strip
    return strip;
}

QRectF QueueEntryRow::trailingRect() const
{
    const QRectF box(QPointF(0, 0), m_content->size());
    const double inset = 4;
    const double width = trailingWidth();
    return QRectF(box.right() - inset - width, box.top(), width, box.height());
}

QRectF QueueEntryRow::dragHandleRect() const
{
    // Empty while the strip is hidden, so a press there reveals the strip first and does not offer
    // a drag.
    if (!m_hasInput || !m_in.plan.showsRow || m_handle->isHidden() || catches())
        return {};
    return QRectF(m_handle->geometry()).translated(m_content->pos());
}

// Takes new input, which must hold an entry. Full work is done only when something shown has
// changed; a change of opacity alone skips rebuild and just repaints.
void QueueEntryRow::setRow(const QueueRowInput& input)
{
    // m_hasInput is tested first because m_in has no entry to compare before the first call. After
    // forgetRow the old entry is still in m_in, and the cleared flag forces a rebuild even if the
    // same one comes back.
    const bool same = m_hasInput && input.plan == m_in.plan && input.layout == m_in.layout && input.serverBase == m_in.serverBase
                      && input.defaults == m_in.defaults && bool(input.actions.onEditSettings) == bool(m_in.actions.onEditSettings)
                      && sameShownEntry(*input.item, *m_in.item) && input.index == m_in.index;
    // Read before m_in is overwritten, since the change of the active state decides below whether
    // to animate.
    const bool wasActive = m_hasInput && m_in.plan.active;
    const bool first = !m_hasInput;
    m_in = input;
    m_hasInput = true;
    // Kept out of the comparison above, so a row fading in or out does not rebuild on each step.
    const double opacity = m_in.transition * (m_in.plan.dimmed ? kDimmedOpacity : 1.0);
    const bool faded = opacity != m_opacity;
    m_opacity = opacity;
    if (!same) {
        // Has to come before the animations, because it sets m_isBreak, which picks the curve
        // below.
        rebuild();
        // The active look grows in as the entry starts and fades as it stops.
        const bool active = m_in.plan.active;
        // A row that has just received its entry starts at the final look; one that is already
        // playing must not grow its tint and marker in again.
        if (first) {
            m_activeFill = active ? 1 : 0;
            m_marker = active ? 3 : 0;
            m_overlay = active || m_reveal->revealed() ? 1 : 0;
        } else if (active != wasActive) {
            // A song's tint rises with an overshoot; a break's eases out.
            if (active && !m_isBreak)
                animateTo(m_activeFill, 1, entry_row::kActiveChange, ui::Easing::linear, m_activeAnim, true);
            else
                animateTo(m_activeFill, active ? 1 : 0, active ? entry_row::kActiveChange : entry_row::kHoverChange, ui::Easing::easeOutCubic, m_activeAnim);
            animateTo(m_marker, active ? 3 : 0, entry_row::kActiveChange, ui::Easing::linear, m_markerAnim, true);
        }
        applyReveal();
    }
    // rebuild has already passed the opacity to the frames; this covers the case where only the
    // opacity changed.
    if (faded)
        m_frames->setOpacity(m_opacity);
    fadeStrip();
    if (!same || faded) {
        for (QWidget* part : m_content->findChildren<QWidget*>())
            part->update();
        update();
        m_content->update();
    }
}

void QueueEntryRow::forgetRow()
{
    // Cleared first, so that replacing m_reveal and reading the focus again further down cannot
    // start animations for the old entry through applyReveal.
    m_hasInput = false;
    // The animations write into the values reset below, so they have to go before those values are
    // set.
    for (std::unique_ptr<ui::Animation>* slot : {&m_stripAnim, &m_overlayAnim, &m_hoverAnim, &m_activeAnim, &m_markerAnim, &m_springAnim})
        slot->reset();
    // A gesture held on the old entry ends here: the rest of its moves and its release do nothing.
    m_longPress.reset();
    m_swipe.cancel();
    m_pressing = m_tapValid = m_longPressed = false;
    m_swipeOffset = 0;
    m_hint.reset();
    m_more->setDown(false);
    m_remove->setDown(false);
    m_opacity = 1;
    m_stripOpacity = 1;
    m_overlay = m_hoverFill = m_activeFill = m_marker = 0;
    m_title.clear();
    m_adderText.clear();
    m_colorSeed.reset();
    m_pill = {};
    m_menu.clear();
    // Hover and a touch's reveal (with its timer) belonged to the old entry; the focus is read again
    // (a row that holds it is never handed on).
    m_reveal = std::make_unique<RowRevealState>(m_services.scheduler, [this] { applyReveal(); });
    onFocusChanged();
    setAccessibleName({});
    m_content->setAccessibleName({});
    m_content->setAccessibleDescription({});
    // The old cover must not show while the new one loads.
    m_picture->request(std::nullopt, 0);
}

// Refills each part from m_in. The order counts: the kind of entry is settled first, then features
// and title, then the visibility of the parts, and the geometry last.
void QueueEntryRow::rebuild()
{
    const QueueItem& item = *m_in.item;
    m_isBreak = item.kind() == QueueItemKind::spacer;
    const bool active = m_in.plan.active;
    m_frames->setPlan(m_in.plan, [this](std::size_t frame) { return groupHeaderHandlers(m_in, frame); });
    m_frames->setOpacity(m_opacity);
    m_menu = m_isBreak ? breakRowMenu(m_in.actions) : songRowMenu(m_in.actions);
    if (m_isBreak) {
        // Cleared as a whole before the two break settings are made, so that no flag of a song
        // shown earlier in this widget stays on.
        m_features = {};
        m_features.inlineRemove = m_in.layout.showsExtraAction();
        m_features.tapStarts = !active;
        m_meta = {};
        // Sets m_title for a break, as the song branch does itself; the accessible names below
        // need it.
        resolvePill();
    } else {
        // A song entry may come without its song: it shows as unavailable, with the monogram.
        const protocol::Track* track = item.track().get();
        m_features = songRowFeatures(m_in.layout, track, active, m_in.plan.ownItem);
        m_meta = queueRowMeta(item, m_features.tempo);
        m_title = songRowTitle(item);
        m_colorSeed = ui::queueItemColorSeed(&item);
        const auto& cover = track ? track->coverUrl() : std::nullopt;
        m_picture->request(ui::resolveCoverUrl(cover ? std::optional(QString::fromStdString(*cover)) : std::nullopt,
                                               m_in.serverBase.isEmpty() ? std::nullopt : std::optional(m_in.serverBase)),
                           ui::coverDecodeBucket(entry_row::kCover, devicePixelRatioF()));
    }
    const bool shows = m_in.plan.showsRow;
    // A plan can leave the entry's own row out; the content is then hidden while the frames set
    // above stay.
    m_content->setVisible(shows);
    // The same widget may have shown a song before, so its cover request is replaced by an empty
    // one.
    if (m_isBreak)
        m_picture->request(std::nullopt, 0);
    m_badge->setVisible(!m_isBreak && item.randomSource() != nullptr);
    m_badge->setTappable(bool(m_in.actions.onReroll));
    m_adderText = !m_isBreak && m_features.adderMark ? AppLocalizations::queueAddedBy(m_in.plan.adderName) : QString();
    // Must be settled before place, which, like trailingWidth, asks the button whether it is
    // hidden.
    m_remove->setVisible(m_features.inlineRemove);
    m_remove->setTip(m_isBreak ? AppLocalizations::queueRemoveBreak() : AppLocalizations::queueRemoveFromQueue());
    m_remove->setToolTip({}); // its name only (no tooltips in the queue list)
    const ui::AppTheme& theme = ui::themeOf(this);
    m_remove->setColor(m_isBreak && active ? theme.colors.onSurface : 0);
    m_handle->glyphSize = m_isBreak ? 16 : 18;
    m_content->setAccessibleName(queueRowAccessibleName(m_title, active));
    if (!m_isBreak) {
        QStringList description{m_meta.text()};
        if (!m_adderText.isEmpty())
            description << m_adderText;
        // Empty texts are dropped so that a song without meta text does not begin its description
        // with a bare comma.
        description.removeAll(QString());
        m_content->setAccessibleDescription(description.join(QStringLiteral(", ")));
    }
    // The row's own name says which entry it is, where; its press part says "Start here" (one name
    // for both would be read twice by a reader walking the containers).
    const protocol::Track* shown = m_isBreak ? nullptr : item.track().get();
    setAccessibleName(AppLocalizations::queueRowEntry(m_in.index + 1, m_title,
                                                      shown && shown->artist() ? QString::fromStdString(*shown->artist()) : QString()));
    place();
}

// Works out the break's text again, from rebuild and whenever the library or the playlists change.
// Songs and rows without an entry are left alone, as those signals reach every row.
void QueueEntryRow::resolvePill()
{
    if (!m_hasInput || !m_isBreak)
        return;
    static const protocol::PtrList<protocol::Playlist> noPlaylists;
    const BreakPillText pill = breakPillText(*m_in.item, m_in.plan.active, m_in.defaults.get(),
                                             m_services.library ? m_services.library->value() : nullptr,
                                             m_services.playlists ? m_services.playlists->list() : noPlaylists);
    // Compared before the old pill is overwritten. The names are set each time, since the index or
    // the active state may have changed while the pill did not.
    const bool changed = pill != m_pill;
    m_pill = pill;
    m_title = m_pill.main;
    m_content->setAccessibleName(queueRowAccessibleName(m_title, m_in.plan.active));
    setAccessibleName(AppLocalizations::queueRowEntry(m_in.index + 1, m_title, QString()));
    if (changed)
        m_content->update();
}

// Lays the parts out from the current input, width and swipe offset. It can be called at any time
// and does nothing without an entry.
void QueueEntryRow::place()
{
    if (!m_hasInput)
        return;
    m_frames->place(frameLayout());
    const QRectF outer = outerRect();
    // The content is sized before trailingRect and coverBlockRect are asked below, as both measure
    // from its current size.
    m_content->setGeometry(outer.translated(m_swipeOffset, 0).toAlignedRect());
    const QRectF box(QPointF(0, 0), outer.size());
    const QRectF trailing = trailingRect();
    // The strip is filled from the right, and x steps left by one button for each part shown. In a
    // content 400 px wide the handle starts at 348, Remove at 300 and More at 252; without Remove,
    // More moves up to 300.
    double x = trailing.right();
    const double buttonTop = box.center().y() - kRowButtonSize / 2;
    m_handle->setGeometry(QRectF(x - kRowButtonSize, buttonTop, kRowButtonSize, kRowButtonSize).toAlignedRect());
    x -= kRowButtonSize;
    if (!m_remove->isHidden()) {
        m_remove->setGeometry(QRectF(x - kRowButtonSize, buttonTop, kRowButtonSize, kRowButtonSize).toAlignedRect());
        x -= kRowButtonSize;
    }
    m_more->setGeometry(QRectF(x - kRowButtonSize, buttonTop, kRowButtonSize, kRowButtonSize).toAlignedRect());
    if (m_isBreak)
        return;
    const QRectF cover = coverBlockRect().adjusted(2, 2, -2, -2);
    // The badge hangs 6 px out over the cover's lower left corner. Its widget is then made larger
    // by kBadgeHit on each side, so the area that takes presses is bigger than the badge.
    const QRectF badge(cover.left() - 6, cover.bottom() + 6 - entry_row::kBadge, entry_row::kBadge, entry_row::kBadge);
    m_badge->setGeometry(badge.adjusted(-entry_row::kBadgeHit, -entry_row::kBadgeHit, entry_row::kBadgeHit, entry_row::kBadgeHit).toAlignedRect());
}

void QueueEntryRow::resizeEvent(QResizeEvent*) { place(); }

void QueueEntryRow::fadeStrip()
{
    // The strip's buttons dim with the row and, where a pointer hovers, fade in with the strip.
    const double opacity = m_opacity * (hoverLook() ? m_stripOpacity : 1.0);
    m_more->setOpacity(opacity);
    m_remove->setOpacity(opacity);
}

// Moves one of the row's values to a target and repaints as it goes. The value must be a member,
// since the animation keeps its address, and each value needs its own slot: a new call drops the
// animation in that slot and goes on from wherever the value stands.
void QueueEntryRow::animateTo(double& value, double target, Millis duration, ui::Easing easing, std::unique_ptr<ui::Animation>& slot,
                              bool outBack)
{
    // Dropped even when the value already equals the target; otherwise an earlier animation would
    // carry it away again.
    slot.reset();
    if (value == target)
        return;
    // With reduced motion the value jumps to its target, and the strip and the content are brought
    // up to date at once.
    if (ui::reduceMotionOf(this)) {
        value = target;
        fadeStrip();
        m_content->update();
        return;
    }
    const double from = value;
    double* at = &value;
    slot = m_services.animations.animate(duration, easing, [this, at, from, target, outBack](double p) {
        *at = from + (target - from) * (outBack ? easeOutBack(p) : p);
        fadeStrip();
        for (QWidget* part : m_content->findChildren<QWidget*>())
            part->update();
        m_content->update();
    });
}

// Turns the reveal state and the active state into targets for the strip, the overlay and the
// hover fill. It runs from m_reveal's callback and from setRow, because a change of the active
// state moves these targets too.
void QueueEntryRow::applyReveal()
{
    if (!m_hasInput)
        return;
    const bool revealed = m_reveal->revealed();
    // Without hover the strip's target is always 1, as no pointer could bring it out.
    const double strip = !hoverLook() || revealed ? 1.0 : 0.0;
    animateTo(m_stripOpacity, strip, entry_row::kStripFade, ui::Easing::easeOutCubic, m_stripAnim);
    animateTo(m_overlay, m_in.plan.active || revealed ? 1.0 : 0.0, entry_row::kOverlayFade, ui::Easing::easeOutCubic, m_overlayAnim);
    // Only the mouse over a row that is not playing lights its background.
    animateTo(m_hoverFill, m_reveal->hovered() && !m_in.plan.active ? 1.0 : 0.0, entry_row::kHoverChange, ui::Easing::easeOutCubic, m_hoverAnim);
    update();
    m_content->update();
}

void QueueEntryRow::onFocusChanged()
{
    QWidget* focus = QApplication::focusWidget();
    // Focus on a child such as More counts as focus on the row, so moving between the row's
    // buttons does not end the reveal.
    m_reveal->setFocused(focus && (focus == this || isAncestorOf(focus)));
}

bool QueueEntryRow::event(QEvent* event)
{
    // No tooltip inside the queue list, not even one of a widget around it: a help request that
    // none of the row's parts answered ends here.
    if (event->type() == QEvent::ToolTip) {
        event->accept();
        return true;
    }
    return QueueRowView::event(event);
}

bool QueueEntryRow::eventFilter(QObject* watched, QEvent* event)
{
    // The hidden strip swallows touches: the first one only shows it.
    const QEvent::Type type = event->type();
    // Qt sends the second of two quick presses as a double click in place of a press, so both
    // types are tested. Returning true keeps the event from the button, which therefore does not
    // act.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && catches()) {
        (void)watched;
        m_reveal->revealForTouch();
        return true;
    }
    return QueueRowView::eventFilter(watched, event);
}

// ---- lift and factory -----------------------------------------------------------------------------------

void paintQueueRowLift(QPainter& painter, const QRectF& rect, const QPixmap& picture, double lift)
{
    const LiftTransform look = liftProxyTransform(lift);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = rect.center();
    // Moves the origin to the centre, scales, and moves it back, so the picture grows evenly
    // around its middle: 400 px at a scale of 1.035 becomes 414, 7 px more on each side. The rise
    // is subtracted because y grows downwards.
    painter.translate(centre.x(), centre.y() - look.rise);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre.x(), -centre.y());
    painter.drawPixmap(rect.topLeft(), picture);
    painter.restore();
}

QueueRowFactory queueEntryRowFactory(QueueEntryRowServices services)
{
    // The extent comes from the plan and the entry alone, so the height of a row is known before
    // any widget for it exists.
    return {.extent = [](const QueueRowPlan& plan, const QueueItem& item, const ui::QueueRowLayout&) {
                return QueueEntryRow::naturalHeight(plan, item);
            },
            .make = [services](QWidget* parent) -> QueueRowView* { return new QueueEntryRow(services, parent); },
            .paintProxy = paintQueueRowLift};
}

} // namespace fc::screens
