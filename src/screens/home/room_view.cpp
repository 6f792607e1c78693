/*
 * Builds the room workspace in one of two forms and keeps it in step with the window class, the
 * chosen destination and the library search. rebuild() replaces the whole body when the form or
 * the rail changes, then syncDestination() picks the page or pane, and that ends in
 * syncBarInputs(), which hands the now-playing bar its height limit. The member pointers describe
 * the current body only, so rebuild() clears them before either builder runs. Resizes of the view,
 * the console and the queue's rows lead back to syncBarInputs().
 */
#include "screens/home/room_view.h"

#include "ui/components/theme_scope.h"
#include "ui/layout/reading_order.h"
#include "ui/layout/retire_widget.h"
#include "ui/theme/color_tokens.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QStackedWidget>

#include <algorithm>

namespace fc::screens {

namespace {

// A page whose factory was left unset: an empty place.
QWidget* emptyPlace(QWidget* parent)
{
    return new QWidget(parent);
}

} // namespace

// ---- slots ----

QWidget* dividerLine(quint32 argb, bool vertical, QWidget* parent)
{
    auto* divider = new QWidget(parent);
    if (vertical)
        divider->setFixedWidth(1);
    else
        divider->setFixedHeight(1);
    // A plain child widget does not fill its background by itself; without this the palette colour
    // would not show.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(argb));
    divider->setPalette(palette);
    return divider;
}

// ---- the room view ----

RoomView::RoomView(RoomViewInputs inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("roomView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&m_in.destination, &StateHolder::changed, this, &RoomView::syncDestination);
    connect(&m_in.librarySearch, &StateHolder::changed, this, &RoomView::syncBarInputs);
    // The scope is looked up from the parent when there is one, otherwise from the view itself.
    // rebuild() is cheap when the change affects neither form nor rail.
    if (ui::AppLayoutScope* scope = ui::AppLayoutScope::of(parent ? parent : this))
        connect(scope, &ui::AppLayoutScope::changed, this, &RoomView::rebuild);
    rebuild();
}

RoomView::~RoomView() = default;

QSize RoomView::minimumSizeHint() const
{
    return {0, QWidget::minimumSizeHint().height()};
}

// In the tab form only the flag is recorded, and buildDesktop() reads it if the window later
// becomes wide enough. In the desktop form m_built is cleared first, because form and rail are
// unchanged and rebuild() would otherwise return early.
void RoomView::openQueueWorkspace()
{
    if (m_workspaceOpen)
        return;
    m_workspaceOpen = true;
    if (m_form == Form::desktop)
        m_built = false, rebuild();
}

// This can run from a control inside the console that is being replaced, which is why rebuild()
// retires the old body instead of deleting it on the spot.
void RoomView::closeQueueWorkspace()
{
    if (!m_workspaceOpen)
        return;
    m_workspaceOpen = false;
    if (m_form == Form::desktop)
        m_built = false, rebuild();
}

void RoomView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before the first layout the scope may not know the window yet: a class seen here wins.
    if (ui::AppLayout::of(this) != m_layout)
        rebuild();
    else
        syncBarInputs();
}

bool RoomView::eventFilter(QObject* watched, QEvent* event)
{
    // The wide bar's bound follows the console's own height and what it leaves the queue's rows.
    if (watched == m_console && event->type() == QEvent::Resize)
        syncBarInputs();
    // The rows are resized inside the console's layout pass: the bar changes its content after it.
    if (watched == m_queueRows && event->type() == QEvent::Resize && !m_barSyncQueued) {
        // The flag folds several row resizes into one queued sync. Passing this as the context
        // drops the call if the view is destroyed before it runs.
        m_barSyncQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_barSyncQueued = false;
            syncBarInputs();
        }, Qt::QueuedConnection);
    }
    // The filter only observes: the watched widgets still receive their events.
    return QWidget::eventFilter(watched, event);
}

void RoomView::rebuild()
{
    const ui::AppLayout layout = ui::AppLayout::of(this);
    const Form form = layout.split() ? Form::desktop : Form::tabs;
    const bool railChanged = layout.hasRail() != m_layout.hasRail();
    // Same form and same rail means the existing widgets fit, so pages keep their state and only
    // the layout value and the bar's limits are refreshed. The first call gets past this because
    // m_built is still false.
    if (m_built && form == m_form && !railChanged) {
        m_layout = layout;
        syncBarInputs();
        return;
    }
    m_layout = layout;
    m_form = form;
    m_built = true;
    if (m_body) {
        // The content may be mid-event (a slot's own button): it goes once control returns.
        ui::retireInPlace(m_body);
    }
    // Every pointer into the old body is dropped before the new one is built. A late resize of a
    // retired console or queue list then no longer matches in eventFilter(), and syncDestination()
    // cannot reuse a pane that belongs to the old split.
    m_rail = nullptr;
    m_pages = nullptr;
    m_tabPages.clear();
    m_dock = nullptr;
    m_dockLayout = nullptr;
    m_split = nullptr;
    std::fill(std::begin(m_contentPanes), std::end(m_contentPanes), nullptr);
    m_console = nullptr;
    m_queue = nullptr;
    m_queueRows = nullptr;
    // Clearing the slot also drops its setInputs function, so no inputs reach the retired bar.
    m_bar = {};
    m_body = new QWidget(this);
    m_body->setObjectName(form == Form::tabs ? QStringLiteral("roomTabs") : QStringLiteral("roomDesktop"));
    static_cast<QHBoxLayout*>(this->layout())->addWidget(m_body);
    if (form == Form::tabs)
        buildTabs();
    else
        buildDesktop();
    m_body->show();
    // Must follow the builders: it selects among the pages they made, or fills the split that was
    // created without content, and then sends the bar its first inputs.
    syncDestination();
}

QWidget* RoomView::makePage(RoomDestination destination, QWidget* parent)
{
    const RoomSlots& places = m_in.roomSlots;
    QWidget* page = nullptr;
    switch (destination) {
    case RoomDestination::now:
        page = places.nowTab ? places.nowTab(parent) : emptyPlace(parent);
        break;
    case RoomDestination::queue:
        // Empty arguments mean no workspace and no open or close callbacks, so the queue tab is
        // not offered the full-width workspace.
        page = places.queuePanel ? places.queuePanel({}, parent) : emptyPlace(parent);
        break;
    case RoomDestination::music:
        page = places.library ? places.library(parent) : emptyPlace(parent);
        break;
    case RoomDestination::practice:
        page = places.practice ? places.practice(parent) : emptyPlace(parent);
        break;
    case RoomDestination::room:
        page = places.roomPane ? places.roomPane(parent) : emptyPlace(parent);
        break;
    }
    // Tags the page with its destination's number, so that a page can be identified from the
    // widget alone.
    page->setProperty("roomDestination", static_cast<int>(destination));
    return page;
}

// Fills the console from top to bottom: status line, two hints, bar, divider, queue. Only the
// queue has a stretch factor, so it takes the height the others leave. The optional parts are
// skipped when their factory is unset, while a missing queue becomes an empty widget, so m_queue
// is non-null for the lookup below.
void RoomView::buildConsoleColumn(QVBoxLayout* column, QueueSlotArgs queue)
{
    QWidget* host = column->parentWidget();
    if (m_in.roomSlots.audioStatusLine)
        column->addWidget(m_in.roomSlots.audioStatusLine(false, host));
    column->addWidget(new RemoteStallHint(m_in, host));
    column->addWidget(new RemoteDegradedHint(m_in, host));
    if (m_in.roomSlots.nowPlayingBar) {
        m_bar = m_in.roomSlots.nowPlayingBar(host);
        if (m_bar.widget)
            column->addWidget(m_bar.widget);
    }
    QWidget* divider = dividerLine(ui::withOpacity(ui::themeOf(host).colors.outlineVariant, 0.6), false, host);
    divider->setObjectName(QStringLiteral("consoleDivider"));
    column->addWidget(divider);
    m_queue = m_in.roomSlots.queuePanel ? m_in.roomSlots.queuePanel(std::move(queue), host) : emptyPlace(host);
    column->addWidget(m_queue, 1);
    // The queue's rows are measured after each layout: the bar gives way before they drop below
    // their least.
    m_queueRows = m_queue->findChild<QWidget*>(QStringLiteral("queueTimeline"));
    // The list is found by its object name. When there is none, syncBarInputs() limits the bar by
    // the console's height alone.
    if (m_queueRows)
        m_queueRows->installEventFilter(this);
}

void RoomView::buildTabs()
{
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_layout.hasRail()) {
        m_rail = new RoomRail(m_in, true, m_body);
        row->addWidget(m_rail);
        row->addWidget(dividerLine(ui::themeOf(this).colors.outlineVariant, true, m_body));
        row->addSpacing(16);
    }
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);
    m_pages = new QStackedWidget(m_body);
    m_pages->setObjectName(QStringLiteral("roomPages"));
    // This order has to match phoneIndex(), which page() and syncDestination() use to index these
    // pages. Unlike the desktop's panes, all five are built at once.
    for (RoomDestination destination :
         {RoomDestination::now, RoomDestination::queue, RoomDestination::music, RoomDestination::practice, RoomDestination::room}) {
        QWidget* page = makePage(destination, m_pages);
        m_pages->addWidget(page);
        m_tabPages << page;
    }
    column->addWidget(m_pages, 1);
    m_dock = new QWidget(m_body);
    m_dock->setObjectName(QStringLiteral("roomDock"));
    m_dockLayout = new QVBoxLayout(m_dock);
    m_dockLayout->setContentsMargins(0, 0, 0, 0);
    m_dockLayout->setSpacing(0);
    if (m_in.roomSlots.audioStatusLine)
        m_dockLayout->addWidget(m_in.roomSlots.audioStatusLine(true, m_dock));
    m_dockLayout->addWidget(new RemoteStallHint(m_in, m_dock));
    m_dockLayout->addWidget(new RemoteDegradedHint(m_in, m_dock));
    // Has to stay directly before the bar, because syncBarInputs() finds this spacer by its
    // position from the end. It also sets the height again to barGap().
    m_dockLayout->addSpacing(12);
    if (m_in.roomSlots.nowPlayingBar) {
        m_bar = m_in.roomSlots.nowPlayingBar(m_dock);
        if (m_bar.widget)
            m_dockLayout->addWidget(m_bar.widget);
    }
    column->addWidget(m_dock);
}

void RoomView::buildDesktop()
{
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new RoomRail(m_in, false, m_body);
    row->addWidget(m_rail);
    row->addWidget(dividerLine(ui::themeOf(this).colors.outlineVariant, true, m_body));
    m_console = new PlaybackConsoleShell(m_in, m_body);
    // The workspace has no split: the console takes all the width beside the rail. m_split stays
    // null, so syncDestination() builds no content pane and shownContent() returns null until the
    // workspace closes.
    if (m_workspaceOpen) {
        m_console->setObjectName(QStringLiteral("queueWorkspace"));
        buildConsoleColumn(m_console->column(), {.workspace = true, .onCloseWorkspace = [this] { closeQueueWorkspace(); }});
        m_console->installEventFilter(this);
        row->addWidget(m_console, 1);
        return;
    }
    buildConsoleColumn(m_console->column(), {.workspace = false, .onOpenWorkspace = [this] { openQueueWorkspace(); }});
    m_console->installEventFilter(this);
    // The split starts without content; syncDestination() supplies the pane once rebuild() has
    // finished building.
    m_split = new SplitPanes(m_in.rightPaneWidth, nullptr, m_console, m_body);
    row->addWidget(m_split, 1);
}

// In the desktop form several destinations share a pane: now, queue and music all give the
// library's. The result is null for a pane that has not been chosen since the last rebuild.
QWidget* RoomView::page(RoomDestination destination) const
{
    if (m_form == Form::tabs)
        return m_tabPages.value(phoneIndex(destination));
    return m_contentPanes[static_cast<int>(desktopContentOf(destination))];
}

QWidget* RoomView::shownContent() const
{
    if (m_form == Form::tabs)
        return m_pages ? m_pages->currentWidget() : nullptr;
    return m_split ? m_split->content() : nullptr;
}

QList<QWidget*> RoomView::readingRegions() const
{
    QList<QWidget*> regions;
    // Rail and content are each optional: phones have no rail, and the queue workspace shows no
    // content.
    for (QWidget* region : {static_cast<QWidget*>(m_rail), shownContent()}) {
        if (region)
            regions << region;
    }
    // The console top down as it stands (status, hints, player, then the queue's header before its
    // rows), whenever each part got its controls: the player's come when a song is cued, long after
    // the queue's, and the queue's settings bar after its first rows.
    if (m_console)
        regions << ui::layoutParts(m_console, 4);
    if (m_dock)
        regions << m_dock;
    return regions;
}

void RoomView::syncDestination()
{
    const RoomDestination destination = m_in.destination.value();
    if (m_form == Form::tabs && m_pages) {
        m_pages->setCurrentIndex(phoneIndex(destination));
        // The dock is hidden on the Now tab together with everything in it: status line, hints and
        // bar.
        m_dock->setVisible(destination != RoomDestination::now);
    } else if (m_split) {
        const DesktopContent content = desktopContentOf(destination);
        // A reference into the array, so that assigning pane below also stores the new widget for
        // the next visit.
        QWidget*& pane = m_contentPanes[static_cast<int>(content)];
        if (!pane) {
            // Each pane is made the first time it is chosen and kept while the split lives.
            const RoomDestination made = content == DesktopContent::practice ? RoomDestination::practice
                                         : content == DesktopContent::room   ? RoomDestination::room
                                                                             : RoomDestination::music;
            pane = makePage(made, m_split);
        }
        m_split->setContent(pane);
    }
    syncBarInputs();
}

int RoomView::barGap() const
{
    // Both conditions are needed: a search left active in the library does not narrow the gap on
    // another tab.
    const bool search = m_in.destination.value() == RoomDestination::music && m_in.librarySearch.value();
    return search ? 8 : 12;
}

void RoomView::syncBarInputs()
{
    if (m_form == Form::tabs && m_dockLayout) {
        // The spacer before the bar is the dock's last but one item.
        const int gapIndex = m_dockLayout->count() - (m_bar.widget ? 2 : 1);
        // With a status line and a bar the dock holds five items and the gap is at 5 - 2 = 3;
        // without the bar it holds four and 4 - 1 is 3 again. The check for a spacer keeps any
        // other item from being resized.
        if (QLayoutItem* item = m_dockLayout->itemAt(gapIndex); item && item->spacerItem()) {
            item->spacerItem()->changeSize(0, barGap(), QSizePolicy::Minimum, QSizePolicy::Fixed);
            // A spacer's new size takes effect only once its layout is invalidated.
            m_dockLayout->invalidate();
        }
        // The gap of 8 doubles as the sign that the library is being searched, so barGap() and
        // this comparison have to change together. The limit is raised to zero because
        // tabBarMaxHeight() is negative for a view under 220 high.
        m_barInputs = {.wide = false,
                       .search = barGap() == 8,
                       .maxHeight = std::max(0.0, tabBarMaxHeight(height()))};
    } else if (m_console) {
        double most = consoleBarMaxHeight(m_console->height());
        // What the bar and the queue's rows share now: the bar yields first (a shorter tier), so
        // that the queue keeps its least rows. Before the first layout there is nothing to share.
        if (m_bar.widget && m_queueRows && m_queueRows->height() > 0) {
            // The bound is the bar's slot, inside its own padding.
            const QMargins pad = m_bar.widget->layout() ? m_bar.widget->layout()->contentsMargins() : QMargins();
            // A bar 200 high with 8 of padding above and below, over rows 150 high, shares 200 -
            // 16 + 150 = 334. Since the sum counts both parts, height moving from one to the other
            // leaves it unchanged, and the limit does not chase its own effect.
            const int shared = m_bar.widget->height() - pad.top() - pad.bottom() + m_queueRows->height();
            most = std::min(most, consoleBarShare(shared));
        }
        m_barInputs = {.wide = true, .search = false, .maxHeight = std::max(0.0, most)};
    }
    // The inputs are sent on each sync, even when they equal the previous ones.
    if (m_bar.setInputs)
        m_bar.setInputs(m_barInputs);
}

} // namespace fc::screens
