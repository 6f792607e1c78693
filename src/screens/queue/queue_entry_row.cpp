/*
 * Shows one queue entry, a song or a break, with its group frames, swipe and press gestures,
 * button strip and menu. setRow() is the way in: it stores the input, rebuild() derives texts,
 * features and visible parts from it, and place() lays them out. Hover, focus and touch go through
 * the reveal state to applyReveal(), which animates the values the paint methods read. The content
 * passes its mouse events to pressed(), moved() and released(), which run the panel's actions.
 * Until the first setRow() the layout, reveal and paint methods do nothing.
 */
#include "screens/queue/queue_entry_row.h"

#include "screens/queue/group_frame_view.h"

#include "l10n/app_localizations.h"
#include "screens/queue/queue_row_glyphs.h"
#include "ui/art/art_colors.h"
#include "ui/art/cover_image.h"
#include "ui/art/cover_pipeline.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "ui/theme/brand.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QStyleHints>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;
using protocol::QueueItemKind;

namespace {

constexpr Millis kStripFade{120};
constexpr Millis kOverlayFade{220};
constexpr Millis kActiveChange{220};
constexpr Millis kHoverChange{120};
constexpr Millis kSpringBack{220};
// The cover picture is the block less 2 on each side: 44 - 2 * 2 = 40. The methods that place or
// paint the cover make that inset themselves, so these two sizes have to change together with it.
constexpr double kCoverBlock = 44;
constexpr double kCover = 40;
constexpr double kBadge = 16;
// Margin around the badge's circle that still takes presses: the widget is 16 + 2 * 4 = 24 wide.
constexpr double kBadgeHit = 4;
constexpr double kTempoColumn = 56;
constexpr double kTimeColumn = 44;

// Runs an action from a copy: the action may rebuild the row, which replaces the original.
void run(std::function<void()> action)
{
    // An action the panel does not offer is an empty function, and calling one would throw.
    if (action)
        action();
}

// Watches the touches the windows receive, so that the mouse events the toolkit makes up from them
// (an enter, a move of the cursor to the finger, the press) can be told from a mouse's: not every
// platform marks them with the touch screen as their device.
class TouchWatch final : public QObject {
public:
    // One watch serves the whole application. It is created by the first call and belongs to qApp,
    // so a QApplication must exist by then. The row's constructor makes that call, which puts the
    // filter in place before a touch can reach the row.
    static TouchWatch& instance()
    {
        static TouchWatch* watch = [] {
            auto* w = new TouchWatch(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return *watch;
    }
    // Within a touch, or right after its end (its made-up release and moves follow at once).
    bool recent() const { return m_touching || (m_since.isValid() && m_since.elapsed() < 100); }

protected:
    // Only takes notes: the base filter returns false, so the touches go on to their receivers
    // unchanged. An event may pass here more than once on its way through the widgets, which
    // merely restarts the clock.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
            m_touching = true;
            m_since.start();
            break;
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            m_touching = false;
            m_since.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    bool m_touching = false;
    // Restarted by each touch event, so after the end of a touch it counts from that end, and 100
    // ms later moves are taken for a mouse's again. It stays invalid until the first touch, which
    // is why recent() tests isValid() before it reads the time.
    QElapsedTimer m_since;
};

// A press or move made up from a touch.
bool fromTouch(const QMouseEvent* event)
{
    // Either test alone can miss a touch, so one is enough. A real mouse moved within 100 ms of a
    // touch is also taken for the finger; its hovering then starts with a later move.
    const QPointingDevice* device = event->pointingDevice();
    return (device && device->type() == QInputDevice::DeviceType::TouchScreen) || TouchWatch::instance().recent();
}

// A part of a row as assistive technology sees it.
class RowPart : public QWidget {
public:
    using QWidget::QWidget;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual bool selected() const { return false; }
    virtual bool pressable() const { return false; }
    virtual void press() {}

protected:
    // Parts draw their focus ring themselves.
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
};

// Passes a part's role, state and press on to assistive technology. The role is asked anew on each
// call instead of relying on the one given to the base class, because a row's content changes from
// a button to plain text when its entry starts playing.
class RowPartAccessible final : public QAccessibleWidget {
public:
    explicit RowPartAccessible(RowPart* part)
        : QAccessibleWidget(part, part->accessibleRole())
    {
    }
    RowPart* part() const { return static_cast<RowPart*>(widget()); }
    QAccessible::Role role() const override { return part()->accessibleRole(); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (part()->selected()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Pressing goes first in the list, ahead of the actions the base class offers, and is
        // listed only while the part can be pressed. doAction() tests that again, since the entry
        // may have started playing in between.
        if (part()->pressable())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && part()->pressable())
            part()->press();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt asks the installed factories for each object that needs an interface. The cast, not the class
// name, picks out the parts; a null result leaves other objects to the remaining factories.
QAccessibleInterface* rowPartAccessible(const QString&, QObject* object)
{
    if (auto* part = dynamic_cast<RowPart*>(object))
        return new RowPartAccessible(part);
    return nullptr;
}

void installRowAccessibility()
{
    // A function's static is initialised once, so the first row installs the factory and later
    // rows find it done.
    static const bool once = [] {
        QAccessible::installFactory(rowPartAccessible);
        return true;
    }();
    (void)once;
}

} // namespace

// ---- parts ------------------------------------------------------------------------------------------

// The content that follows a swipe: background, marker, texts or pill, the resting glyph; the
// row's own focus and its button for assistive technology.
class QueueEntryRow::Content final : public RowPart {
public:
    explicit Content(QueueEntryRow& row)
        : RowPart(&row)
        , m_row(row)
    {
        // Tab reaches the content but a click does not focus it, so pressing a row with the mouse
        // leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        // Without tracking a widget gets no moves while no button is held, and hovering, which
        // mouseMoveEvent() starts from just such a move, would not begin.
        setMouseTracking(true);
    }
    QAccessible::Role accessibleRole() const override
    {
        return m_row.m_in.plan.active ? QAccessible::StaticText : QAccessible::Button;
    }
    bool selected() const override { return m_row.m_in.plan.active; }
    // The playing entry cannot be started again, so it is no button, and neither is an entry
    // without a start action. Keyboard and assistive technology both go by this answer.
    bool pressable() const override { return !m_row.m_in.plan.active && bool(m_row.m_in.actions.onStartHere); }
    void press() override
    {
        if (pressable())
            run(m_row.m_in.actions.onStartHere);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    // The tests run in a fixed order. A hidden strip comes before the handle, which lies inside
    // it, so that a touch on the unseen handle shows the strip instead of starting a drag. Ignored
    // presses travel on to the parents, which is how the list gets the ones on the handle.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        if (m_row.catches() && m_row.trailingRect().contains(event->position())) {
            m_row.m_reveal->revealForTouch(); // the hidden strip: this touch only shows it
            event->accept();
            return;
        }
        if (m_row.onHandle(event->position())) {
            event->ignore(); // the list starts its drag
            return;
        }
        // Gestures are tracked in the row's coordinates, because the content moves with the swipe
        // and its own coordinates would shift under the finger. With the content at x = -30, a
        // pointer at 130 inside it is at 100 in the row.
        m_row.pressed(event->position() + pos(), event->timestamp());
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Hover starts with the first move of a real pointer: a touch also brings an enter (and a
        // made-up move) with its press, and must not count as hovering.
        if (event->buttons() == Qt::NoButton) {
            if (!fromTouch(event))
                m_row.m_reveal->setHovered(true);
            event->accept();
            return;
        }
        if (m_row.m_pressing)
            m_row.moved(event->position() + pos(), event->timestamp());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that only showed the strip did not go through pressed(), so its release finds
        // m_pressing unset and starts nothing.
        if (m_row.m_pressing)
            m_row.released(event->position() + pos(), event->timestamp());
        event->accept();
    }
    void leaveEvent(QEvent*) override { m_row.m_reveal->setHovered(false); }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && pressable()) {
            press();
            return;
        }
        if (key == Qt::Key_Delete && m_row.m_in.actions.onRemove) {
            run(m_row.m_in.actions.onRemove);
            return;
        }
        if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier)) {
            m_row.openMenu();
            return;
        }
        // Keys without a use here, such as Space on the playing row, go to the base class, which
        // leaves them to the parents.
        RowPart::keyPressEvent(event);
    }
    bool event(QEvent* event) override
    {
        // The tooltips of the parts the content draws itself: the cover block and the adder mark.
        if (event->type() == QEvent::ToolTip && !m_row.m_isBreak) {
            auto* help = static_cast<QHelpEvent*>(event);
            QString tip;
            QRect area;
            if (m_row.coverBlockRect().contains(help->pos())) {
                tip = m_row.m_in.plan.active ? AppLocalizations::queueNowPlaying() : AppLocalizations::queueStartHere();
                area = m_row.coverBlockRect().toAlignedRect();
            } else if (m_row.adderRect().adjusted(-4, -4, 4, 4).contains(help->pos())) {
                tip = ui::plainToolTip(m_row.m_adderText);
                area = m_row.adderRect().adjusted(-4, -4, 4, 4).toAlignedRect();
            }
            // The event counts as handled even without a tip, so the base class does not show one
            // of its own. The area passed along makes the tip vanish once the cursor leaves the
            // cover block or the mark.
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this, area);
            return true;
        }
        return RowPart::event(event);
    }

private:
    void paintSong(QPainter& painter, const ui::AppTheme& theme, const QRectF& inner);
    void paintBreak(QPainter& painter, const ui::AppTheme& theme, const QRectF& inner);

    QueueEntryRow& m_row;
};

// The drag handle: it takes no press itself, so the press reaches the list, which starts its drag.
class QueueEntryRow::Handle final : public RowPart {
public:
    Handle(QueueEntryRow& row, QWidget* parent)
        : RowPart(parent)
        , m_row(row)
    {
        setAccessibleName(AppLocalizations::queueDragToReorder());
        setToolTip(AppLocalizations::queueDragToReorder());
        setCursor(Qt::OpenHandCursor);
    }
    double glyphSize = 18;
    QAccessible::Role accessibleRole() const override { return QAccessible::Grip; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Where the row has its hover look, the handle fades with the strip; elsewhere only the
        // row's own opacity applies. With a row at 0.5 and the strip half faded in, the handle is
        // drawn at 0.25.
        painter.setOpacity(m_row.m_opacity * (m_row.hoverLook() ? m_row.m_stripOpacity : 1.0));
        ui::paintIcon(painter, rect(), glyphs::kDragIndicator, glyphSize, ui::themeOf(this).colors.onSurfaceVariant);
    }
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }

private:
    QueueEntryRow& m_row;
};

// The random badge over the cover's bottom-left corner; a button that swaps the song when the row
// offers it, a plain mark otherwise.
class QueueEntryRow::Badge final : public RowPart {
public:
    Badge(QueueEntryRow& row, QWidget* parent)
        : RowPart(parent)
        , m_row(row)
    {
        setFocusPolicy(Qt::TabFocus);
    }
    // Switches the badge between a button and a mark. As a mark it takes no focus and lets the
    // mouse through, so a press on it lands on the content and can start the entry like a press
    // anywhere else on the cover.
    void setTappable(bool tappable)
    {
        m_tappable = tappable;
        setAccessibleName(tappable ? AppLocalizations::queueSwapSongHint() : QString());
        setToolTip(tappable ? AppLocalizations::queueSwapSong() : QString());
        setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents, !tappable);
        setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QAccessible::Role accessibleRole() const override { return m_tappable ? QAccessible::Button : QAccessible::Graphic; }
    bool pressable() const override { return m_tappable && m_row.m_in.actions.onReroll; }
    void press() override
    {
        if (pressable())
            run(m_row.m_in.actions.onReroll);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_row.m_opacity);
        const ui::AppTheme& theme = ui::themeOf(this);
        // Only the inner circle is painted, while a release anywhere in the larger widget counts
        // as a press.
        const QRectF circle = QRectF(rect()).adjusted(kBadgeHit, kBadgeHit, -kBadgeHit, -kBadgeHit);
        painter.setPen(QPen(QColor::fromRgba(hasFocus() ? theme.colors.primary : theme.colors.surface), 1.5));
        painter.setBrush(QColor::fromRgba(theme.colors.inverseSurface));
        painter.drawEllipse(circle);
        ui::paintIcon(painter, circle, glyphs::kShuffle, 9, theme.colors.inverseOnSurface);
    }
    // Accepting keeps the press from the content, which would otherwise take it for a tap on the
    // row, and makes the matching release come here.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        // Letting go outside the badge calls the press off.
        if (rect().contains(event->position().toPoint()))
            press();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && pressable()) {
            press();
            return;
        }
        RowPart::keyPressEvent(event);
    }

private:
    QueueEntryRow& m_row;
    bool m_tappable = false;
};

// ---- the row ------------------------------------------------------------------------------------------

QueueEntryRow::QueueEntryRow(QueueEntryRowServices services, QWidget* parent)
    : QueueRowView(parent)
    , m_services(services)
{
    // Factory and touch watch are set up before any part exists. The reveal state is also made
    // before the content, whose event handlers use it without a test. The buttons, badge and cover
    // are children of the content, so they travel with it in a swipe.
    installRowAccessibility();
    TouchWatch::instance();
    m_reveal = std::make_unique<RowRevealState>(m_services.scheduler, [this] { applyReveal(); });
    m_frames = std::make_unique<GroupFrameDecor>(this);
    m_content = new Content(*this);
    // Without a cover pipeline among the services, the row uses the shared one.
    m_picture = new ui::CoverPicture(m_content, m_services.covers ? *m_services.covers : ui::CoverImagePipeline::shared());
    m_badge = new Badge(*this, m_content);
    m_more = new ui::GlyphButton(glyphs::kMoreVert, AppLocalizations::queueMore(), ui::GlyphButtonLook::row(), m_content);
    m_remove = new ui::GlyphButton(glyphs::kClose, AppLocalizations::queueRemoveFromQueue(), ui::GlyphButtonLook::row(), m_content);
    m_handle = new Handle(*this, m_content);
    connect(m_more, &QAbstractButton::clicked, this, [this] { openMenu(); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { run(m_in.actions.onRemove); });
    // The filter sees presses before the buttons do. Without it a touch on a strip that is not
    // showing would click an unseen Remove or More.
    for (QWidget* strip : std::initializer_list<QWidget*>{m_more, m_remove, m_handle})
        strip->installEventFilter(this);
    // Moves over the parts reach the content, which tells hovering from them.
    for (QWidget* part : m_content->findChildren<QWidget*>())
        part->setMouseTracking(true);
    // The focus can go to any child of the row, which the row's own focus events would not tell,
    // so the application's signal is watched instead.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { onFocusChanged(); });
    // A break's text is made from the library and the playlists too, and these can change without
    // a new setRow().
    if (m_services.library)
        m_libraryWatch = connect(m_services.library, &StateHolder::changed, this, [this] { resolvePill(); });
    if (m_services.playlists)
        m_playlistsWatch = connect(m_services.playlists, &StateHolder::changed, this, [this] { resolvePill(); });
}

QueueEntryRow::~QueueEntryRow()
{
    // The focus can still change while the base classes take the widget down, and by then m_reveal
    // is gone. The watch has to be cut first, or onFocusChanged() would run on a half-destroyed
    // row.
    disconnect(m_focusWatch);
    m_longPress.reset();
}

QWidget* QueueEntryRow::content() const { return m_content; }
QWidget* QueueEntryRow::moreButton() const { return m_more; }
// isHidden() tells whether rebuild() switched the button off. isVisible() would also say no while
// the row or a parent of it is not on screen.
QWidget* QueueEntryRow::removeButton() const { return m_remove->isHidden() ? nullptr : m_remove; }
QWidget* QueueEntryRow::dragHandle() const { return m_handle; }
QWidget* QueueEntryRow::randomBadge() const { return m_badge->isHidden() ? nullptr : m_badge; }
bool QueueEntryRow::showsCoverPicture() const { return !m_picture->picture().isNull(); }

QRectF QueueEntryRow::coverBlockRect() const
{
    // In the content's coordinates, centred between the margins of 8. For a content 64 high, the
    // inner area runs from 8 to 56 with its middle at 32, so the block spans 10 to 54.
    const QRectF inner = QRectF(QPointF(0, 0), m_content->size()).adjusted(4, 8, -4, -8);
    return QRectF(inner.left(), inner.center().y() - kCoverBlock / 2, kCoverBlock, kCoverBlock);
}

QRectF QueueEntryRow::adderRect() const
{
    if (m_adderText.isEmpty())
        return {};
    // A square of 14, ending 4 before the strip: with the strip starting at 300 it spans 282 to
    // 296. The rectangle is empty when there is no adder text, so the tooltip test and the
    // painting both skip it.
    return QRectF(trailingRect().left() - 4 - 14, m_content->height() / 2.0 - 7, 14, 14);
}

bool QueueEntryRow::onHandle(QPointF contentPosition) const { return m_handle->geometry().contains(contentPosition.toPoint()); }

// True while the strip is out of sight although its buttons are in place. This goes by the reveal
// state, not by the fade, so the buttons take presses as soon as the fade in begins.
bool QueueEntryRow::catches() const { return hoverLook() && !m_reveal->revealed(); }

namespace {
double entryContentHeight(const QueueRowPlan& plan, const QueueItem& item)
{
    // An entry whose own row is not shown can still have group frames to draw, so only its content
    // height becomes 0.
    if (!plan.showsRow)
        return 0;
    return item.kind() == QueueItemKind::spacer ? kBreakRowHeight : kSongRowHeight;
}
} // namespace

// Needs no row, so the list can learn an entry's height before it makes the widget. The width
// passed is 0 because only the height is read here. A hidden plan takes no space, whereas a plan
// without its own row still gets the height of its frames.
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
    // Songs leave 1 free at the top and bottom, which puts a gap between neighbouring backgrounds:
    // a content of 64 gives a background of 62. Breaks use the full height here, as their
    // background is inset when it is painted.
    return m_isBreak ? content : content.adjusted(0, 1, 0, -1);
}

// Does not depend on whether the strip is showing, so titles keep their width and do not jump when
// the buttons fade in. It reads the visibility of Remove, which has to be set beforehand.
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
    // An empty rectangle means there is no handle to take hold of at the moment: no input yet, a
    // row that is not shown, or a strip still out of sight. Otherwise the handle is given in the
    // row's coordinates, which include a running swipe.
    if (!m_hasInput || !m_in.plan.showsRow || m_handle->isHidden() || catches())
        return {};
    return QRectF(m_handle->geometry()).translated(m_content->pos());
}

void QueueEntryRow::setRow(const QueueRowInput& input)
{
    // Has to be worked out before m_in is replaced, and m_hasInput is tested first because there
    // is no earlier item to compare with on the first call. Functions cannot be compared, so for
    // the actions only the presence of the settings action counts. The input is stored in either
    // case, so the actions run from m_in are the latest.
    const bool same = m_hasInput && input.plan == m_in.plan && input.layout == m_in.layout && input.serverBase == m_in.serverBase
                      && input.defaults == m_in.defaults && bool(input.actions.onEditSettings) == bool(m_in.actions.onEditSettings)
                      && sameShownEntry(*input.item, *m_in.item) && input.index == m_in.index;
    const bool wasActive = m_hasInput && m_in.plan.active;
    const bool first = !m_hasInput;
    m_in = input;
    m_hasInput = true;
    // The two factors multiply, so a dimmed row that is halfway through its transition is painted
    // at half the dimmed opacity.
    const double opacity = m_in.transition * (m_in.plan.dimmed ? kDimmedOpacity : 1.0);
    const bool faded = opacity != m_opacity;
    m_opacity = opacity;
    if (!same) {
        rebuild();
        // The active look grows in as the entry starts and fades as it stops.
        const bool active = m_in.plan.active;
        // A new row takes its final look at once, so an entry that is already playing when its row
        // is made does not play the start animation. applyReveal() below then finds the overlay at
        // its target.
        if (first) {
            m_activeFill = active ? 1 : 0;
            m_marker = active ? 3 : 0;
            m_overlay = active || m_reveal->revealed() ? 1 : 0;
        } else if (active != wasActive) {
            // A song's tint rises with an overshoot; a break's eases out.
            if (active && !m_isBreak)
                animateTo(m_activeFill, 1, kActiveChange, ui::Easing::linear, m_activeAnim, true);
            else
                animateTo(m_activeFill, active ? 1 : 0, active ? kActiveChange : kHoverChange, ui::Easing::easeOutCubic, m_activeAnim);
            animateTo(m_marker, active ? 3 : 0, kActiveChange, ui::Easing::linear, m_markerAnim, true);
        }
        applyReveal();
    }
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

void QueueEntryRow::rebuild()
{
    // Everything painting and layout read is derived again here, and fields the new kind does not
    // use are reset, since one row may show a song first and a break later.
    const QueueItem& item = *m_in.item;
    m_isBreak = item.kind() == QueueItemKind::spacer;
    const bool active = m_in.plan.active;
    m_frames->setPlan(m_in.plan, [this](std::size_t frame) { return groupHeaderHandlers(m_in, frame); });
    m_frames->setOpacity(m_opacity);
    m_menu = m_isBreak ? breakRowMenu(m_in.actions) : songRowMenu(m_in.actions);
    if (m_isBreak) {
        m_features = {};
        m_features.inlineRemove = m_in.layout.showsExtraAction();
        m_features.tapStarts = !active;
        m_meta = {};
        // Sets m_title, from which the accessible name is made further down.
        resolvePill();
    } else {
        // A song entry may come without its song: it shows as unavailable, with the monogram.
        const protocol::Track* track = item.track().get();
        m_features = songRowFeatures(m_in.layout, track, active, m_in.plan.ownItem);
        m_meta = queueRowMeta(item, m_features.tempo);
        m_title = songRowTitle(item);
        m_colorSeed = ui::queueItemColorSeed(&item);
        const auto& cover = track ? track->coverUrl() : std::nullopt;
        // The picture may arrive later or not at all; while there is none, paintSong() draws the
        // monogram from the title and the colour seed.
        m_picture->request(ui::resolveCoverUrl(cover ? std::optional(QString::fromStdString(*cover)) : std::nullopt,
                                               m_in.serverBase.isEmpty() ? std::nullopt : std::optional(m_in.serverBase)),
                           ui::coverDecodeBucket(kCover, devicePixelRatioF()));
    }
    const bool shows = m_in.plan.showsRow;
    m_content->setVisible(shows);
    if (m_isBreak)
        m_picture->request(std::nullopt, 0);
    m_badge->setVisible(!m_isBreak && item.randomSource() != nullptr);
    m_badge->setTappable(bool(m_in.actions.onReroll));
    m_adderText = !m_isBreak && m_features.adderMark ? AppLocalizations::queueAddedBy(m_in.plan.adderName) : QString();
    m_remove->setVisible(m_features.inlineRemove);
    m_remove->setTip(m_isBreak ? AppLocalizations::queueRemoveBreak() : AppLocalizations::queueRemoveFromQueue());
    const ui::AppTheme& theme = ui::themeOf(this);
    m_remove->setColor(m_isBreak && active ? theme.colors.onSurface : 0);
    m_handle->glyphSize = m_isBreak ? 16 : 18;
    m_content->setAccessibleName(queueRowAccessibleName(m_title, active));
    if (!m_isBreak) {
        QStringList description{m_meta.text()};
        if (!m_adderText.isEmpty())
            description << m_adderText;
        // Drops empty parts, so that an entry without a meta text but with an adder is not read
        // out with a leading comma.
        description.removeAll(QString());
        m_content->setAccessibleDescription(description.join(QStringLiteral(", ")));
    }
    setAccessibleName(m_content->accessibleName());
    // Comes last because the geometry depends on which parts are visible: Remove gets a slot in
    // the strip only if it has not been hidden above.
    place();
}

void QueueEntryRow::resolvePill()
{
    // Called from rebuild() and also whenever the library or the playlists change, so it has to
    // cope with a row that has no input yet or shows a song.
    if (!m_hasInput || !m_isBreak)
        return;
    static const protocol::PtrList<protocol::Playlist> noPlaylists;
    const BreakPillText pill = breakPillText(*m_in.item, m_in.plan.active, m_in.defaults.get(),
                                             m_services.library ? m_services.library->value() : nullptr,
                                             m_services.playlists ? m_services.playlists->list() : noPlaylists);
    const bool changed = pill != m_pill;
    m_pill = pill;
    m_title = m_pill.main;
    m_content->setAccessibleName(queueRowAccessibleName(m_title, m_in.plan.active));
    setAccessibleName(m_content->accessibleName());
    if (changed)
        m_content->update();
}

void QueueEntryRow::place()
{
    if (!m_hasInput)
        return;
    m_frames->place(frameLayout());
    const QRectF outer = outerRect();
    // Set before the parts, because trailingRect() and coverBlockRect() work from the content's
    // size. The swipe offset is included, so a resize in the middle of a swipe does not throw the
    // content back.
    m_content->setGeometry(outer.translated(m_swipeOffset, 0).toAlignedRect());
    const QRectF box(QPointF(0, 0), outer.size());
    const QRectF trailing = trailingRect();
    double x = trailing.right();
    const double buttonTop = box.center().y() - kRowButtonSize / 2;
    // The strip is filled from the right: with s as the button size, the handle begins at right -
    // s, Remove at right - 2s and More at right - 3s. Without Remove, More moves up to right - 2s.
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
    // The badge sticks out 6 past the cover's left and bottom edges. With the cover's left at 6
    // and its bottom at 52, the circle spans x 0 to 16 and y 42 to 58; the widget adds 4 on each
    // side for presses.
    const QRectF badge(cover.left() - 6, cover.bottom() + 6 - kBadge, kBadge, kBadge);
    m_badge->setGeometry(badge.adjusted(-kBadgeHit, -kBadgeHit, kBadgeHit, kBadgeHit).toAlignedRect());
}

void QueueEntryRow::resizeEvent(QResizeEvent*) { place(); }

void QueueEntryRow::fadeStrip()
{
    // The strip's buttons dim with the row and, where a pointer hovers, fade in with the strip.
    const double opacity = m_opacity * (hoverLook() ? m_stripOpacity : 1.0);
    m_more->setOpacity(opacity);
    m_remove->setOpacity(opacity);
}

// Moves one painted value of the row to its target. Each value has a slot of its own that holds at
// most one animation, and the run starts from the current value: a hover fill caught at 0.4 fades
// out from 0.4 without a jump. The callback keeps the value's address, so the value must be a
// member of the row and not a local variable.
void QueueEntryRow::animateTo(double& value, double target, Millis duration, ui::Easing easing, std::unique_ptr<ui::Animation>& slot,
                              bool outBack)
{
    slot.reset();
    if (value == target)
        return;
    // With reduced motion the value jumps to its target, and the strip and content are refreshed
    // here because no animation step will do it.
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

void QueueEntryRow::applyReveal()
{
    if (!m_hasInput)
        return;
    const bool revealed = m_reveal->revealed();
    // Without the hover look the strip is always shown; with it, only while revealed.
    const double strip = !hoverLook() || revealed ? 1.0 : 0.0;
    animateTo(m_stripOpacity, strip, kStripFade, ui::Easing::easeOutCubic, m_stripAnim);
    animateTo(m_overlay, m_in.plan.active || revealed ? 1.0 : 0.0, kOverlayFade, ui::Easing::easeOutCubic, m_overlayAnim);
    // Only the mouse over a row that is not playing lights its background.
    animateTo(m_hoverFill, m_reveal->hovered() && !m_in.plan.active ? 1.0 : 0.0, kHoverChange, ui::Easing::easeOutCubic, m_hoverAnim);
    update();
    m_content->update();
}

void QueueEntryRow::onFocusChanged()
{
    QWidget* focus = QApplication::focusWidget();
    // Focus on the row or any widget inside it counts, so the strip stays reachable by keyboard.
    // No focused widget at all counts as not focused.
    m_reveal->setFocused(focus && (focus == this || isAncestorOf(focus)));
}

bool QueueEntryRow::eventFilter(QObject* watched, QEvent* event)
{
    // The hidden strip swallows touches: the first one only shows it.
    const QEvent::Type type = event->type();
    // The second of two quick taps arrives as a double click, so both kinds are tested. Returning
    // true keeps the event from the button; as the strip is then revealed, the next press gets
    // through.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && catches()) {
        (void)watched;
        m_reveal->revealForTouch();
        return true;
    }
    return QueueRowView::eventFilter(watched, event);
}

// ---- gestures --------------------------------------------------------------------------------------------

void QueueEntryRow::pressed(QPointF at, std::uint64_t timestamp)
{
    // A press during the spring back ends it and puts the row at rest, so the new swipe starts
    // from offset 0.
    m_springAnim.reset();
    setSwipeOffset(0);
    m_pressing = true;
    m_tapValid = true;
    m_longPressed = false;
    m_swipe.press(at, timestamp, swipeRulesFor(m_in.plan), layoutDirection() == Qt::RightToLeft);
    // The platform's own hold time. The timer lives in m_longPress, and moved() and released()
    // clear it as soon as the press turns out to be something else.
    const Millis hold{QGuiApplication::styleHints()->mousePressAndHoldInterval()};
    m_longPress = m_services.scheduler.singleShot(hold, [this] { longPressed(); });
}

void QueueEntryRow::moved(QPointF at, std::uint64_t timestamp)
{
    // The phase before the move is kept so that the change to declined is acted on once. While the
    // tracker has not decided, nothing is cancelled, and the press can still become a tap, a long
    // press or a swipe.
    const SwipeTracker::Phase before = m_swipe.phase();
    const SwipeTracker::Phase phase = m_swipe.move(at, timestamp, QApplication::startDragDistance());
    if (phase == SwipeTracker::Phase::swiping) {
        m_tapValid = false;
        m_longPress.reset();
        setSwipeOffset(m_swipe.offset());
        return;
    }
    // Past the slop in a way that is no swipe: a scroll or a drag, no tap and no long press.
    if (phase == SwipeTracker::Phase::declined && before != SwipeTracker::Phase::declined) {
        m_tapValid = false;
        m_longPress.reset();
    }
}

void QueueEntryRow::released(QPointF at, std::uint64_t timestamp)
{
    m_pressing = false;
    m_longPress.reset();
    // Read before release(), which ends the gesture and may change the phase.
    const bool swiping = m_swipe.phase() == SwipeTracker::Phase::swiping;
    const SwipeTracker::Outcome outcome = m_swipe.release(at, timestamp, outerRect().width());
    if (swiping) {
        // Starts before the action runs, since the action may rebuild the row or take it away. For
        // the same reason nothing of the row is touched after run().
        springBack();
        // The row springs back; the queue change itself moves or removes it.
        if (outcome.action == SwipeHintKind::playNext)
            run(m_in.actions.onPlayNext);
        else if (outcome.action == SwipeHintKind::remove)
            run(m_in.actions.onRemove);
        return;
    }
    // A tap needs a press that neither moved off nor was held long, on a row whose features let a
    // tap start it. A press held past the hold time has already opened the settings, so letting go
    // does not start the entry as well.
    const bool tap = m_tapValid && !m_longPressed && m_features.tapStarts;
    m_tapValid = false;
    if (tap)
        run(m_in.actions.onStartHere);
}

void QueueEntryRow::longPressed()
{
    m_longPress.reset();
    if (!m_pressing || !m_tapValid)
        return;
    // Marked before the action runs, and the swipe is cancelled, so that later moves and the
    // release do nothing more. This also holds without a settings action: a long hold then has no
    // effect at all.
    m_longPressed = true;
    m_tapValid = false;
    m_swipe.cancel();
    run(m_in.actions.onEditSettings);
}

void QueueEntryRow::setSwipeOffset(double offset)
{
    // An unchanged offset needs no work, with one exception: at 0 a leftover hint must still be
    // cleared, so that case goes on.
    if (offset == m_swipeOffset && (offset != 0 || !m_hint))
        return;
    m_swipeOffset = offset;
    if (offset == 0)
        m_hint.reset();
    else if (const auto hint = m_swipe.hint())
        m_hint = hint;
    if (m_hasInput)
        m_content->move(outerRect().translated(m_swipeOffset, 0).topLeft().toPoint());
    update();
}

void QueueEntryRow::springBack()
{
    m_springAnim.reset();
    // Goes through setSwipeOffset() even though nothing moves, because that clears a leftover
    // hint.
    if (m_swipeOffset == 0) {
        setSwipeOffset(0);
        return;
    }
    if (ui::reduceMotionOf(this)) {
        setSwipeOffset(0);
        return;
    }
    const double from = m_swipeOffset;
    // The steps set the offset directly, since setSwipeOffset() would ask the tracker for a hint
    // again after the gesture is over. The swipe's hint stays until the end. From -80 the row is
    // at -60 when the eased progress is 0.25, and at exactly 0 when it reaches 1.
    m_springAnim = m_services.animations.animate(kSpringBack, ui::Easing::easeOutCubic, [this, from](double p) {
        const double offset = from * (1 - p);
        m_swipeOffset = p >= 1 ? 0 : offset;
        if (p >= 1)
            m_hint.reset();
        if (m_hasInput)
            m_content->move(outerRect().translated(m_swipeOffset, 0).topLeft().toPoint());
        update();
    });
}

// ---- menu ----------------------------------------------------------------------------------------------

void QueueEntryRow::openMenu() { startDetached(runMenu(), QStringLiteral("queue row menu")); }

// Suspends while the menu is open, and the row may be rebuilt or destroyed meanwhile. What follows
// the wait therefore uses only the local copy of the entries, and the chosen number still points
// at the entry the user saw.
QCoro::Task<> QueueEntryRow::runMenu()
{
    QPointer<QueueEntryRow> self(this);
    // The entries' actions reach the panel through guards of their own, so they stay safe to run
    // after the row has gone.
    const std::vector<QueueRowMenuEntry> entries = m_menu;
    QList<ui::AppMenuItem> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ui::AppMenuItem item;
        item.label = entries[i].label;
        item.icon = entries[i].icon;
        item.value = int(i);
        // Entries without an action stay in the menu, greyed out.
        item.enabled = bool(entries[i].onTap);
        items.append(item);
    }
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(m_more, std::move(items));
    if (!chosen)
        co_return;
    const int index = chosen->toInt();
    // The value comes back as a variant, so its range is tested before it is used as an index.
    if (index >= 0 && index < int(entries.size()) && entries[std::size_t(index)].onTap)
        entries[std::size_t(index)].onTap();
}

// ---- painting -------------------------------------------------------------------------------------------

void QueueEntryRow::paintEvent(QPaintEvent*)
{
    if (!m_hasInput)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const ui::AppTheme& theme = ui::themeOf(this);
    m_frames->paint(painter, theme, frameLayout());
    // The hint is drawn only while the content is off its place. It belongs to the row itself,
    // which lies beneath the content, so just the uncovered strip of it can be seen.
    if (!m_in.plan.showsRow || !m_hint || m_swipeOffset == 0)
        return;
    // The hint under the swiped content, its label on the side the content uncovers.
    const QRectF outer = outerRect();
    const bool remove = *m_hint == SwipeHintKind::remove;
    const quint32 fill = remove ? theme.colors.errorContainer : theme.colors.tertiaryContainer;
    const quint32 ink = remove ? theme.colors.onErrorContainer : theme.colors.onTertiaryContainer;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill));
    painter.drawRoundedRect(outer, 8, 8);
    ui::TextStyle style = theme.text.labelSmall;
    style.weight = 700;
    painter.setFont(style.font());
    const QString label = remove ? AppLocalizations::queueRemove() : AppLocalizations::queuePlayNext();
    const double labelWidth = painter.fontMetrics().horizontalAdvance(label);
    // Icon 20, gap 8, then the label. With a label 50 wide and the row ending at 400, a swipe to
    // the left puts the icon at 400 - 16 - 78 = 306 and the label from 334 to 384, which leaves 16
    // to the edge.
    const double width = 20 + 8 + labelWidth;
    const bool atRight = m_swipeOffset < 0;
    const double left = atRight ? outer.right() - 16 - width : outer.left() + 16;
    ui::paintIcon(painter, QRectF(left, outer.center().y() - 10, 20, 20), remove ? glyphs::kDelete : glyphs::kPlaylistPlay, 20, ink);
    painter.setPen(QColor::fromRgba(ink));
    painter.drawText(QRectF(left + 28, outer.top(), labelWidth + 2, outer.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

void QueueEntryRow::Content::paintEvent(QPaintEvent*)
{
    if (!m_row.m_hasInput)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_row.m_opacity);
    const ui::AppTheme& theme = ui::themeOf(this);
    const QRectF box = rect();
    // Breaks get a slimmer background, 4 in from the top and bottom. The layers are then painted
    // from the bottom up: surface, hover, active tint, focus ring, marker and finally the texts.
    const QRectF back = m_row.m_isBreak ? box.adjusted(0, 4, 0, -4) : box;
    // Background: the hovered low container, the active tint over it.
    const quint32 activeColor = ui::blendOver(theme.colors.primary, 0.16, theme.colors.surfaceContainer | 0xff000000u);
    painter.setPen(Qt::NoPen);
    // A swiped row covers its hint with the surface.
    if (m_row.m_swipeOffset != 0) {
        painter.setBrush(QColor::fromRgba(theme.colors.surface));
        painter.drawRoundedRect(back, 8, 8);
    }
    if (m_row.m_hoverFill > 0) {
        painter.setBrush(ui::fadedColor(theme.colors.surfaceContainerLow, m_row.m_hoverFill));
        painter.drawRoundedRect(back, 8, 8);
    }
    if (m_row.m_activeFill > 0) {
        painter.setBrush(ui::fadedColor(activeColor, m_row.m_activeFill));
        painter.drawRoundedRect(back, 8, 8);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(back.adjusted(0.8, 0.8, -0.8, -0.8), 8, 8);
        painter.setPen(Qt::NoPen);
    }
    if (m_row.m_marker > 0) {
        // The marker is a bar at the left edge, as wide as m_marker. In a song content 62 high it
        // runs from 8 to 54.
        const double inset = m_row.m_isBreak ? 12 : 8;
        const double radius = m_row.m_isBreak ? 6 : 2;
        painter.setBrush(QColor::fromRgba(theme.colors.primary));
        painter.drawRoundedRect(QRectF(0, inset, std::max(0.0, m_row.m_marker), box.height() - 2 * inset), radius, radius);
    }
    if (m_row.m_isBreak)
        paintBreak(painter, theme, box);
    else
        paintSong(painter, theme, box.adjusted(4, 8, -4, -8));
}

void QueueEntryRow::Content::paintSong(QPainter& painter, const ui::AppTheme& theme, const QRectF& inner)
{
    const QueueEntryRow& row = m_row;
    const bool active = row.m_in.plan.active;
    const QRectF trailing = row.trailingRect();
    // The content's margin of 4, the cover block and a gap of 10 put the texts at 4 + 44 + 10 =
    // 58.
    const double left = inner.left() + kCoverBlock + 10;
    // The adder mark takes its 14, the 4 between it and the strip, and a gap of 8 before it. With
    // the strip at 300 the texts end at 274 and the mark starts at 282; without a mark they end at
    // 292.
    const double right = trailing.left() - (row.m_features.adderMark ? 8 + 14 + 4 : 8);

    // The cover with its overlay (play, or the equalizer of the playing row) and the source dot.
    const QRectF cover = row.coverBlockRect().adjusted(2, 2, -2, -2);
    {
        // The rounded clip and the overlay's opacity apply to the cover only; restore() removes
        // both before the dot and texts are painted.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(cover, 6, 6);
        painter.setClipPath(clip);
        if (row.showsCoverPicture())
            ui::paintCoverPicture(painter, cover, row.m_picture->picture());
        else
            ui::paintMonogram(painter, cover, row.m_title, row.m_colorSeed);
        if (row.m_overlay > 0) {
            painter.setOpacity(row.m_opacity * row.m_overlay);
            // An alpha of 102 out of 255 darkens the playing cover by 40 %, and 41 darkens a
            // hovered one by about 16 %, each weakened further by the overlay's fade.
            painter.fillRect(cover, QColor(0, 0, 0, active ? 102 : 41));
            const QRectF circle(cover.center() - QPointF(13, 13), QSizeF(26, 26));
            painter.setPen(Qt::NoPen);
            painter.setBrush(active ? ui::fadedColor(theme.colors.primary, 0.2) : QColor(0, 0, 0, 148));
            painter.drawEllipse(circle);
            ui::paintIcon(painter, circle, active ? glyphs::kEqualizer : glyphs::kPlay, 18, active ? theme.accent.accentGraphic : 0xFFFFFFFF);
        }
        painter.restore();
    }
    if (row.m_features.sourceDot && row.m_in.item->track()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.surface), 1.5));
        painter.setBrush(ui::trackSourceVisual(*row.m_in.item->track()).color());
        // The dot is 10 wide and starts 8.5 before the cover's corner, so it hangs over by 1.5. It
        // is painted outside the clip, which would cut that edge off.
        painter.drawEllipse(QRectF(cover.right() - 8.5, cover.bottom() - 8.5, 10, 10));
        painter.setPen(Qt::NoPen);
    }
    if (!row.m_adderText.isEmpty())
        ui::paintIcon(painter, row.adderRect(), glyphs::kPerson, 14, theme.colors.onSurfaceVariant);

    ui::TextStyle titleStyle = theme.text.bodyLarge;
    titleStyle.weight = active ? 700 : 600;
    const QFont titleFont = titleStyle.font();
    const QFontMetricsF titleMetrics(titleFont);
    ui::TextStyle metaStyle = theme.text.bodySmall;
    const QFontMetricsF metaMetrics(metaStyle.font());
    const double titleHeight = titleMetrics.height();
    const double metaHeight = metaMetrics.height();
    // Centres the two lines as one block. With a title 20 high, a second line of 16 and the middle
    // at 31, the block is 38 high, starts at 12, and the second line starts at 34.
    const double top = inner.center().y() - (titleHeight + 2 + metaHeight) / 2;

    // Title line: the shuffle glyph of a random pick, then the title as plain text.
    double x = left;
    if (row.m_in.item->randomSource()) {
        ui::paintIcon(painter, QRectF(x, top + (titleHeight - 13) / 2, 13, 13), glyphs::kShuffle, 13, theme.colors.onSurfaceVariant);
        x += 13 + 4;
    }
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(active || !theme.text.bodyLarge.color ? theme.colors.onSurface : theme.text.bodyLarge.color));
    const QRectF titleRect(x, top, std::max(0.0, right - x), titleHeight);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ui::elidedLine(titleMetrics, row.m_title, titleRect.width()));

    // Second line: the text part, then the numbers in the monospaced family.
    const double metaTop = top + titleHeight + 2;
    ui::TextStyle mono = metaStyle;
    mono.family = ui::kMonoFamily;
    mono.tabularFigures = true;
    const QFont monoFont = mono.font();
    const QFontMetricsF monoMetrics(monoFont);
    const QueueRowMeta& meta = row.m_meta;
    // In columns the numbers take a fixed 56 + 44 = 100, so they line up from row to row. With the
    // right end at 300, the text stops at 200, the tempo fills 200 to 256 and the time 256 to 300.
    // Otherwise they take their measured width and a gap of 8.
    double numbersWidth = 0;
    const QString numbers = meta.numbers();
    if (meta.columns)
        numbersWidth = kTempoColumn + kTimeColumn;
    else if (!numbers.isEmpty())
        numbersWidth = 8 + monoMetrics.horizontalAdvance(numbers);
    const double textRight = std::max(left, right - numbersWidth);
    painter.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    double tx = left;
    if (!meta.folder.isEmpty()) {
        metaStyle.weight = 600;
        const QFont bold = metaStyle.font();
        const QFontMetricsF boldMetrics(bold);
        painter.setFont(bold);
        const QString folder = ui::elidedLine(boldMetrics, meta.folder, std::max(0.0, textRight - tx));
        painter.drawText(QRectF(tx, metaTop, std::max(0.0, textRight - tx), metaHeight), Qt::AlignLeft | Qt::AlignVCenter, folder);
        tx += boldMetrics.horizontalAdvance(folder);
        // The folder was drawn in a heavier weight; the usual one has to return before the artist
        // is drawn, since the artist is cut to length with metrics taken in that weight.
        metaStyle.weight = theme.text.bodySmall.weight;
    }
    if (!meta.artist.isEmpty() && tx < textRight) {
        const QString rest = meta.folder.isEmpty() ? meta.artist : QStringLiteral(" \u00b7 ") + meta.artist;
        painter.setFont(metaStyle.font());
        painter.drawText(QRectF(tx, metaTop, textRight - tx, metaHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         ui::elidedLine(metaMetrics, rest, textRight - tx));
    }
    painter.setFont(monoFont);
    if (meta.columns) {
        painter.drawText(QRectF(right - kTempoColumn - kTimeColumn, metaTop, kTempoColumn, metaHeight), Qt::AlignRight | Qt::AlignVCenter,
                         meta.tempo);
        painter.drawText(QRectF(right - kTimeColumn, metaTop, kTimeColumn, metaHeight), Qt::AlignRight | Qt::AlignVCenter, meta.time);
    } else if (!numbers.isEmpty()) {
        painter.drawText(QRectF(right - numbersWidth + 8, metaTop, numbersWidth - 8, metaHeight), Qt::AlignRight | Qt::AlignVCenter,
                         numbers);
    }

    // The resting glyph of a tuned entry: beside the strip without a mouse, in its place with one.
    if (row.m_in.plan.hasOverrides) {
        // With the hover look the glyph gives way to the strip: at a strip opacity of 0.25 it is
        // drawn at 0.75, and it is gone once the strip is full. It can therefore use the handle's
        // place, and trailingWidth() adds no room for it.
        const double opacity = row.hoverLook() ? 1 - row.m_stripOpacity : 1.0;
        if (opacity > 0) {
            painter.save();
            painter.setOpacity(row.m_opacity * opacity);
            const QRectF place = row.hoverLook() ? QRectF(trailing.right() - kRowButtonSize, inner.center().y() - 24, 48, 48)
                                                 : QRectF(trailing.left(), inner.center().y() - 8, 16, 16);
            ui::paintIcon(painter, place, glyphs::kTune, 16, theme.colors.onSurfaceVariant);
            painter.restore();
        }
    }
}

void QueueEntryRow::Content::paintBreak(QPainter& painter, const ui::AppTheme& theme, const QRectF& box)
{
    const QueueEntryRow& row = m_row;
    const bool active = row.m_in.plan.active;
    const QRectF trailing = row.trailingRect();
    const double left = box.left() + 48;
    const double maxWidth = std::max(0.0, trailing.left() - 8 - left);
    const ui::TextStyle base = theme.text.bodySmall;
    ui::TextStyle mainStyle = base;
    mainStyle.weight = active ? 600 : base.weight;
    ui::TextStyle restStyle = base;
    restStyle.weight = 400;
    const QFont mainFont = mainStyle.font(), restFont = restStyle.font();
    const QFontMetricsF mainMetrics(mainFont), restMetrics(restFont);
    const BreakPillText& pill = row.m_pill;
    const QString rest = pill.beeps + pill.music;
    const double textWidth = mainMetrics.horizontalAdvance(pill.main) + restMetrics.horizontalAdvance(rest);
    // The pill follows the font's height but stays at least 24 high, so that the 14 icon keeps its
    // 5 above and below.
    const double height = 5 + std::max(14.0, mainMetrics.height()) + 5;
    // A text 100 wide gives 10 + 14 + 6 + 100 + 10 + 1 = 141. The text area is then 141 - 30 - 10
    // = 101, so the extra 1 keeps a text that fits from being cut by rounding. In a narrow row
    // maxWidth wins and the text is shortened.
    const double width = std::min(maxWidth, 10 + 14 + 6 + textWidth + 10 + 1);
    const QRectF shape(left, box.center().y() - height / 2, width, height);
    painter.setPen(QPen(QColor::fromRgba(theme.colors.outlineVariant), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
    const char16_t glyph = pill.glyph == BreakGlyph::equalizer ? glyphs::kEqualizer
                           : pill.glyph == BreakGlyph::raisedHand ? glyphs::kRaisedHand
                                                                   : glyphs::kTimer;
    const quint32 color = active ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    ui::paintIcon(painter, QRectF(shape.left() + 10, shape.center().y() - 7, 14, 14), glyph, 14,
                  pill.glyph == BreakGlyph::equalizer ? theme.accent.accentGraphic : color);
    // One line cut with an ellipsis: the main text first, then the beeps and music, softer.
    const double textLeft = shape.left() + 10 + 14 + 6;
    const double available = std::max(0.0, shape.right() - 10 - textLeft);
    painter.setFont(mainFont);
    painter.setPen(QColor::fromRgba(color));
    const QString main = ui::elidedLine(mainMetrics, pill.main, available);
    painter.drawText(QRectF(textLeft, shape.top(), available, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, main);
    const double used = mainMetrics.horizontalAdvance(main);
    // The softer part follows only if the main text was drawn whole, since it would otherwise
    // stand behind an ellipsis. With 101 available and 60 used, it is cut to 41.
    if (!rest.isEmpty() && used < available && main == pill.main) {
        painter.setFont(restFont);
        painter.setPen(ui::fadedColor(color, 0.74));
        painter.drawText(QRectF(textLeft + used, shape.top(), available - used, shape.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         ui::elidedLine(restMetrics, rest, available - used));
    }
}

// ---- lift and factory -----------------------------------------------------------------------------------

void paintQueueRowLift(QPainter& painter, const QRectF& rect, const QPixmap& picture, double lift)
{
    const LiftTransform look = liftProxyTransform(lift);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = rect.center();
    // The transformations act on the picture in reverse order: its centre goes to the origin, it
    // is scaled there, then moved back and up by the rise. It thus grows evenly to all sides: at a
    // scale of 1.02, the left edge of a picture 100 wide moves out by 1.
    painter.translate(centre.x(), centre.y() - look.rise);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre.x(), -centre.y());
    painter.drawPixmap(rect.topLeft(), picture);
    painter.restore();
}

QueueRowFactory queueEntryRowFactory(QueueEntryRowServices services)
{
    // The row's height does not depend on the layout, so that argument is ignored. The services
    // are copied into the maker, but the library, playlists and covers they point to are not, and
    // these must outlive the rows made here.
    return {.extent = [](const QueueRowPlan& plan, const QueueItem& item, const ui::QueueRowLayout&) {
                return QueueEntryRow::naturalHeight(plan, item);
            },
            .make = [services](QWidget* parent) -> QueueRowView* { return new QueueEntryRow(services, parent); },
            .paintProxy = paintQueueRowLift};
}

} // namespace fc::screens
