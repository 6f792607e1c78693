#pragma once
// RoomView: the room workspace while this device is in a room. By window class it is a set of tabs
// (phones and medium windows: one destination at a time, the now-playing bar docked under every
// tab but Now) or a desktop split (expanded and studio: the navigation rail, the content pane, and
// the playback console with audio status, hints, the now-playing bar and the queue, with a
// draggable splitter between them). The console can widen into a full-width queue workspace.
//
// Every navigation control only changes the application-wide destination, so a class change keeps
// what is shown. The screens of the places come from RoomSlots.

#include "screens/home/room_console.h"
#include "screens/home/room_navigation.h"
#include "ui/layout/app_layout.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace fc::screens {

class RoomView final : public QWidget {
    Q_OBJECT
public:
    enum class Form { tabs, desktop };

    explicit RoomView(RoomViewInputs inputs, QWidget* parent = nullptr);
    ~RoomView() override;

    Form form() const { return m_form; }
    bool queueWorkspaceOpen() const { return m_workspaceOpen; }
    void openQueueWorkspace();
    void closeQueueWorkspace();

    // What is placed now (for tests and the journeys).
    RoomRail* rail() const { return m_rail; }
    QWidget* bar() const { return m_bar.widget; }
    const NowPlayingBarInputs& barInputs() const { return m_barInputs; }
    // The tab form's page of a destination, or the desktop's content pane.
    QWidget* page(RoomDestination destination) const;
    QWidget* shownContent() const;
    // The view's parts in reading order: the rail, the content shown, then the console (or the dock
    // under the tabs).
    QList<QWidget*> readingRegions() const;
    SplitPanes* split() const { return m_split; }
    QWidget* queuePanel() const { return m_queue; }
    PlaybackConsoleShell* console() const { return m_console; }
    // The gap above the bar in the tab form (8 while the library is searched, else 12).
    int barGap() const;

    // No wider than a phone needs: each form is built for its window class, and a form that asked for
    // its own minimum would hold the window at that width (a window narrowed in one step from the
    // desktop split, or the rail's form above a phone's width) before the narrower form can take over.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void buildTabs();
    void buildDesktop();
    void buildConsoleColumn(QVBoxLayout* column, QueueSlotArgs queue);
    void syncDestination();
    void syncBarInputs();
    QWidget* makePage(RoomDestination destination, QWidget* parent);

    RoomViewInputs m_in;
    Form m_form = Form::tabs;
    bool m_built = false;
    bool m_workspaceOpen = false;
    ui::AppLayout m_layout;

    QWidget* m_body = nullptr;
    RoomRail* m_rail = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<QWidget*> m_tabPages;
    QWidget* m_dock = nullptr; // the column under the tabs: status, hints, gap, bar
    QVBoxLayout* m_dockLayout = nullptr;
    SplitPanes* m_split = nullptr;
    QWidget* m_contentPanes[3] = {nullptr, nullptr, nullptr};
    PlaybackConsoleShell* m_console = nullptr;
    QWidget* m_queue = nullptr;
    QPointer<QWidget> m_queueRows; // the queue's list, when the slot holds the queue panel
    bool m_barSyncQueued = false;
    BarSlot m_bar;
    NowPlayingBarInputs m_barInputs;
};

} // namespace fc::screens
