/*
 * Lays out the bars above the queue timeline, draws the floating actions and the bottom fade over
 * it, and carries out what the actions ask for. TimelineActions is driven from outside: setInputs
 * stores what to show and rebuild applies it, while clicks go out through the callbacks. The fade
 * keeps no handle anywhere; it is a child of the faded view and is found again by its object name.
 * The operations at the end are coroutines that wait for a command, a question or a picker, and
 * they test their guarded panel pointer again after the wait because the panel may have been
 * closed meanwhile.
 */
#include "screens/queue/queue_header.h"

#include "l10n/app_localizations.h"
#include "screens/queue/queue_follow.h"
#include "screens/queue/queue_header_rules.h"
#include "screens/queue/queue_panel.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/pickers/library_source_picker.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"
#include "util/queue_durations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <variant>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// The least height of the area around the pill; the pill itself may be lower.
constexpr int kTapTarget = 48;
constexpr int kPillGap = 8;
constexpr double kDividerHeight = 18;
constexpr double kDividerOpacity = 0.55;

// An 18 px strip with a 1 px line across its middle.
class HeaderDivider final : public QWidget {
public:
    explicit HeaderDivider(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("queueHeaderDivider"));
        setFixedHeight(int(kDividerHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Read at paint time, so a repaint after a theme change picks up the new colour. The
        // opacity scales the theme colour's own alpha instead of replacing it.
        QColor line = QColor::fromRgba(ui::themeOf(this).colors.outlineVariant);
        line.setAlphaF(line.alphaF() * kDividerOpacity);
        // At a height of 18 the line runs from 8.5 to 9.5, centred on the strip.
        painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), line);
    }
};

// The bottom fade of a view: a strip over its last 56 px that blends it into the background behind
// it, opaque where the mask is transparent; it follows the view's size and takes no input.
class BottomFadeStrip final : public QWidget {
public:
    // The view is the parent and deletes the strip, which is why a plain pointer back to it is
    // enough.
    explicit BottomFadeStrip(QWidget* view)
        : QWidget(view)
        , m_view(view)
    {
        // setBottomFade and hasBottomFade look the strip up by this name, so the three literals
        // have to match.
        setObjectName(QStringLiteral("bottomFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child gets no event when its parent is resized, so the strip listens to the view's
        // events. The direct apply() covers a view that already has its size and may not be
        // resized again.
        view->installEventFilter(this);
        apply();
    }
    void apply()
    {
        m_stops = bottomFadeStops(m_view->height());
        // No stops means that the view is too short for a fade. The strip is hidden but kept, so
        // it can come back when the view grows.
        setVisible(!m_stops.isEmpty());
        if (m_stops.isEmpty())
            return;
        // In a view 400 px high the strip starts at 344. Raising it puts it back above children
        // that were added to the view later.
        setGeometry(0, m_view->height() - int(kBottomFadeExtent), m_view->width(), int(kBottomFadeExtent));
        raise();
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply();
        // The base filter lets the event through, so the view still handles its own resize and
        // show.
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        // The mask's stops over the view's height, inverted and drawn over the strip in the
        // background's colour.
        const double height = m_view->height();
        const double top = height - kBottomFadeExtent;
        QLinearGradient gradient(0, 0, 0, kBottomFadeExtent);
        const QColor background = palette().color(QPalette::Window);
        for (const QGradientStop& stop : std::as_const(m_stops)) {
            // Converts a stop from a fraction of the view to a fraction of the strip. With a
            // height of 400 and the strip's top at 344, a stop at 0.93 lies at 372 and becomes 28
            // / 56 = 0.5. Stops above the strip come out negative and are skipped.
            const double at = (stop.first * height - top) / kBottomFadeExtent;
            if (at < 0)
                continue;
            QColor colour = background;
            // The mask tells how much of the view stays visible, the strip how much is covered: a
            // mask alpha of 1 paints nothing, 0 paints solid background.
            colour.setAlphaF(1.0 - stop.second.alphaF());
            // QGradient takes positions from 0 to 1, so a last stop that rounds to just above 1 is
            // pulled back.
            gradient.setColorAt(std::min(at, 1.0), colour);
        }
        QPainter painter(this);
        painter.fillRect(rect(), gradient);
    }

private:
    QWidget* m_view;
    QGradientStops m_stops;
};

} // namespace

// ---- header --------------------------------------------------------------------------------------

QueuePanelHeader::QueuePanelHeader(bool workspaceMode, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("queuePanelHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 6);
    column->setSpacing(0);
    // Each bar gets a nested layout of its own, which fixes its position now. The bars can then
    // arrive in any order, or be replaced, without moving past the divider.
    const auto place = [column] {
        auto* held = new QVBoxLayout;
        held->setContentsMargins(0, 0, 0, 0);
        held->setSpacing(0);
        column->addLayout(held);
        return held;
    };
    if (workspaceMode) {
        // Stays null outside workspace mode, which is what setSummaryBar tests.
        m_summaryPlace = place();
        column->addSpacing(8);
    }
    m_settingsPlace = place();
    if (workspaceMode)
        column->addWidget(new HeaderDivider(this));
}

// Takes ownership of `bar`, which must not be the one already held, since that is deleted first.
// Deleting a widget also takes it out of its layout. `held` is a QPointer, so a bar destroyed
// elsewhere reads as null and the delete does nothing.
void QueuePanelHeader::replace(QVBoxLayout* place, QPointer<QWidget>& held, QWidget* bar)
{
    delete held.data();
    held = bar;
    if (bar)
        place->addWidget(bar);
}

void QueuePanelHeader::setSettingsBar(QWidget* bar) { replace(m_settingsPlace, m_settings, bar); }

void QueuePanelHeader::setSummaryBar(QWidget* bar)
{
    // The bar is owned from the call on in either mode, so the caller has nothing to clean up.
    if (!m_summaryPlace) {
        delete bar;
        return;
    }
    replace(m_summaryPlace, m_summary, bar);
}

// ---- buttons ---------------------------------------------------------------------------------------

// ---- floating actions -----------------------------------------------------------------------------

TimelineActions::TimelineActions(TimelineActionsCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("queueTimelineActions"));
    // Keeps a parent layout from stretching the row beyond its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kPillGap);

    // The pill sits centred at its own size in this wrapper, which supplies the minimum height.
    // Showing or hiding the wrapper takes the pill along.
    m_pillTarget = new QWidget(this);
    auto* pillBox = new QHBoxLayout(m_pillTarget);
    pillBox->setContentsMargins(0, 0, 0, 0);
    m_pill = new FollowPill([this] {
        if (m_callbacks.onResumeFollow)
            m_callbacks.onResumeFollow();
    }, m_pillTarget);
    pillBox->addWidget(m_pill, 0, Qt::AlignCenter);
    m_pillTarget->setMinimumHeight(kTapTarget);
    m_row->addWidget(m_pillTarget, 0, Qt::AlignVCenter);

    m_buttons = new QWidget(this);
    m_buttons->setObjectName(QStringLiteral("queueTimelineButtons"));
    auto* buttons = new QHBoxLayout(m_buttons);
    // The 1 px margin leaves room for the outline that paintEvent draws around this box.
    buttons->setContentsMargins(1, 1, 1, 1);
    buttons->setSpacing(0);
    m_addBreak = new ui::GlyphButton(ui::icons::kMoreTime, AppLocalizations::queueAddBreak(), ui::GlyphButtonLook::toolbar(0), m_buttons);
    m_addBreak->setObjectName(QStringLiteral("queueAddBreakButton"));
    // The menu waits for the user's choice, so it runs as a detached task and the click handler
    // returns at once.
    connect(m_addBreak, &QAbstractButton::clicked, this, [this] { startDetached(openBreakMenu(), QStringLiteral("break menu")); });
    m_openWorkspace = new ui::GlyphButton(ui::icons::kOpenInFull, AppLocalizations::queueOpenWorkspace(), ui::GlyphButtonLook::toolbar(0), m_buttons);
    m_openWorkspace->setObjectName(QStringLiteral("queueOpenWorkspaceButton"));
    connect(m_openWorkspace, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onOpenWorkspace)
            m_callbacks.onOpenWorkspace();
    });
    m_clear = new ui::GlyphButton(ui::icons::kPlaylistRemove, AppLocalizations::queueClear(), ui::GlyphButtonLook::toolbar(ui::themeOf(this).colors.error), m_buttons);
    m_clear->setObjectName(QStringLiteral("queueClearButton"));
    // The look above holds a fixed colour value, so the error colour has to be set again when the
    // theme changes.
    ui::followTheme(m_clear, [this] { m_clear->setColor(ui::themeOf(m_clear).colors.error); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onClear)
            m_callbacks.onClear();
    });
    buttons->addWidget(m_addBreak);
    buttons->addWidget(m_openWorkspace);
    buttons->addWidget(m_clear);
    m_row->addWidget(m_buttons, 0, Qt::AlignVCenter);
    // Applies the default inputs, which hide everything. setInputs could not do this later, since
    // it returns early for inputs equal to the defaults.
    rebuild();
}

void TimelineActions::setInputs(const TimelineActionsInputs& inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    rebuild();
}

bool TimelineActions::isEmpty() const
{
    return !m_inputs.showFollowPill && !m_inputs.offersAddBreak && !m_inputs.offersOpenWorkspace && !m_inputs.canClear;
}

void TimelineActions::rebuild()
{
    // Only the wording depends on whether an entry is active; the same callbacks run either way.
    const QString breakLabel = m_inputs.hasActive ? AppLocalizations::queueAddBreakAfterSong() : AppLocalizations::queueAddBreak();
    m_addBreak->setToolTip(breakLabel);
    m_addBreak->setAccessibleName(breakLabel);
    m_addBreak->setVisible(m_inputs.offersAddBreak);
    m_openWorkspace->setVisible(m_inputs.offersOpenWorkspace);
    m_clear->setVisible(m_inputs.canClear);
    const bool anyButton = m_inputs.offersAddBreak || m_inputs.offersOpenWorkspace || m_inputs.canClear;
    // Hidden as a whole when no button shows, so that neither its margins nor its painted frame
    // remain.
    m_buttons->setVisible(anyButton);
    m_pillTarget->setVisible(m_inputs.showFollowPill);
    setVisible(!isEmpty());
    // Visibility has to be settled before this point. The cached layout size is dropped first so
    // that adjustSize measures the buttons now shown; the parent is then told of the new hint, and
    // the frame is repainted at its new place.
    m_row->invalidate();
    adjustSize();
    updateGeometry();
    update();
}

QSize TimelineActions::sizeHint() const
{
    return isEmpty() ? QSize(0, 0) : m_row->sizeHint();
}

void TimelineActions::paintEvent(QPaintEvent*)
{
    // The frame is painted here, behind the button box, and covers that box alone; without buttons
    // there is nothing to draw.
    if (!m_buttons->isVisible())
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(m_buttons->geometry());
    // A radius of half the height makes the ends round: 25 for a box 50 px high.
    ui::fillRoundedFrame(painter, box, box.height() / 2, QColor::fromRgba(theme.colors.surfaceContainerHigh),
                         QColor::fromRgba(theme.colors.outlineVariant));
}

void TimelineActions::chooseBreak(int entry)
{
    if (!m_callbacks.onAddBreak)
        return;
    // Entry 0 passes neither value and so leaves both to the room's defaults. Any other entry asks
    // for a clap break with an explicit length of 0.
    if (entry == 0)
        m_callbacks.onAddBreak(std::nullopt, std::nullopt);
    else
        m_callbacks.onAddBreak(0, protocol::SpacerMode::clap);
}

QCoro::Task<> TimelineActions::openBreakMenu()
{
    // The actions may be destroyed while the menu is open, so `this` must not be used after the
    // wait without asking `self`.
    QPointer<TimelineActions> self(this);
    // Used for the label alone. Choosing the timed entry sends no length, so the number shown here
    // is not what is passed on.
    const std::int64_t length = m_callbacks.defaultBreakMs ? m_callbacks.defaultBreakMs() : 0;
    ui::AppMenuItem timed;
    timed.label = AppLocalizations::queueAddTimedBreak(formatDuration(length));
    timed.value = 0;
    timed.icon = ui::icons::kTimer;
    ui::AppMenuItem clap;
    clap.label = AppLocalizations::queueAddClapBreak();
    clap.value = 1;
    clap.icon = ui::icons::kPanTool;
    QCoro::Task<std::optional<QVariant>> menu = ui::showAppMenu(m_addBreak, {timed, clap});
    const std::optional<QVariant> chosen = co_await std::move(menu);
    // No value means that the menu closed without a choice.
    if (!self || !chosen)
        co_return;
    self->chooseBreak(chosen->toInt());
}

// ---- bottom fade -----------------------------------------------------------------------------------

void setBottomFade(QWidget* view, bool enabled)
{
    // Limited to direct children so that the fade of a view nested inside this one is not taken
    // for its own.
    auto* strip = view->findChild<QWidget*>(QStringLiteral("bottomFade"), Qt::FindDirectChildrenOnly);
    if (enabled && !strip)
        new BottomFadeStrip(view);
    else if (!enabled && strip)
        delete strip;
    else if (strip)
        static_cast<BottomFadeStrip*>(strip)->apply();
}

bool hasBottomFade(const QWidget* view)
{
    const auto* strip = view->findChild<QWidget*>(QStringLiteral("bottomFade"), Qt::FindDirectChildrenOnly);
    // isVisibleTo ignores whether the view itself is on screen, so a hidden view still reports its
    // fade, while a strip hidden because the view is too short does not count.
    return strip && strip->isVisibleTo(view);
}

// ---- operations ------------------------------------------------------------------------------------

QCoro::Task<> addBreakNext(QPointer<QueuePanel> panel, std::optional<std::int64_t> durationMs, std::optional<protocol::SpacerMode> mode)
{
    if (!panel)
        co_return;
    QCoro::Task<bool> add = panel->actions().addBreakNext(durationMs, mode);
    const bool added = co_await std::move(add);
    // A break that was added gets no message here. A failure is reported if there is still a panel
    // to show it on.
    if (!added && panel)
        ui::showAppSnackBar(panel, AppLocalizations::queueAddBreakFailed(), {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
}

QCoro::Task<> confirmClearQueue(QPointer<QueuePanel> panel)
{
    if (!panel)
        co_return;
    const auto room = panel->services().actions.room.value();
    // Counted before the question opens and not updated while it waits. Without a room or with an
    // empty queue nothing is asked.
    const int count = room ? int(room->queue().size()) : 0;
    if (count == 0)
        co_return;
    QCoro::Task<bool> ask = ui::confirmAppAlert(panel, AppLocalizations::queueClearTitle(), clearQueueBody(count),
                                                AppLocalizations::cancelButton(), AppLocalizations::queueClear(),
                                                ui::AlertAction::Style::destructive);
    const bool yes = co_await std::move(ask);
    if (!yes || !panel)
        co_return;
    // A false result means the command was not accepted, and the user is told so.
    if (!panel->services().actions.commands.clearQueue())
        ui::showRoomChangeNotSaved(panel);
}

QCoro::Task<> showAddSongBrowse(QPointer<QueuePanel> panel)
{
    // The picker is optional among the services; without one the call ends quietly.
    if (!panel || !panel->services().sourcePicker)
        co_return;
    ui::LibrarySourcePickerConfig config = ui::LibrarySourcePickerConfig::queueAddSong();
    config.subtitle = AppLocalizations::queueAddSongSubtitle();
    QCoro::Task<std::optional<ui::LibrarySourcePick>> browse = ui::showLibrarySourcePicker(panel, *panel->services().sourcePicker, config);
    const std::optional<ui::LibrarySourcePick> pick = co_await std::move(browse);
    if (!pick || !panel)
        co_return;
    // Fetched after the wait, from a panel just confirmed to exist, so no reference is held while
    // the picker is open.
    ConnectionController& commands = panel->services().actions.commands;
    // Starts as true so that a playlist or track pick with a null pointer, which sends nothing,
    // does not raise the failure notice.
    bool sent = true;
    // The pick holds one of several alternatives, and get_if yields null for those it does not
    // hold, so at most one command is sent.
    if (const auto* playlist = std::get_if<ui::LibrarySourcePickPlaylist>(&*pick)) {
        if (playlist->playlist)
            sent = commands.addRandomFromPlaylist(playlist->playlist->id(), playlist->playlist->name());
    } else if (const auto* folder = std::get_if<ui::LibrarySourcePickFolder>(&*pick)) {
        sent = commands.addRandomFromFolder(folder->id.value_or(std::string()), folder->name.toStdString());
    } else if (const auto* song = std::get_if<ui::LibrarySourcePickTrack>(&*pick)) {
        if (song->track)
            sent = commands.addToQueue(song->track->id());
    }
    if (!sent)
        ui::showRoomChangeNotSaved(panel);
}

} // namespace fc::screens
