#pragma once
// RoomView: the room workspace while this device is in a room. By window class it is a set of tabs
// (phones and medium windows: one destination at a time, the now-playing bar docked under every
// tab but Now) or a desktop split (expanded and studio: the navigation rail, the content pane, and
// the playback console with audio status, hints, the now-playing bar and the queue, with a
// draggable splitter between them). The console can widen into a full-width queue workspace.
//
// Every navigation control only changes the application-wide destination, so a class change keeps
// what is shown. The screens of the places come from RoomSlots.

#include "screens/home/room_pane.h"
#include "screens/home/room_slots.h"
#include "screens/home/split_rules.h"
#include "screens/home/room_view_rules.h"
#include "state/interface_preferences.h"
#include "state/navigation_signals.h"
#include "state/topic_holders.h"
#include "state/viewed_library_owner.h"
#include "ui/layout/app_layout.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace fc::ui {
class AmbientTintBuilder;
class Animation;
class DragSplitter;
class LibraryAvatar;
class LibraryAvatarDropRegistry;
} // namespace fc::ui

namespace fc::screens {

// Every reference must outlive the widgets made from these inputs.
struct RoomViewInputs {
    // The connection, room, server address, LAN origin, player state and scheduler of the room's
    // dialogs and hand-off.
    RoomPaneInputs pane;
    const ValueHolder<bool>& isMaster;
    const RoomPlaybackNotifier& roomPlayback;
    RoomDestinationNotifier& destination;
    const LibrarySearchActive& librarySearch;
    RightPaneWidthNotifier& rightPaneWidth;
    ViewedLibraryOwnerNotifier& viewedOwner;
    const ValueHolder<std::optional<std::int64_t>>& peerAccentSeed;
    ui::LibraryAvatarDropRegistry& avatarDrops;
    // Fetches the shared views of the room's sharing members ahead (it repeats nothing unchanged).
    std::function<void(const protocol::Room& room, const std::string& ownUserId)> warmSharedViews = {};
    RoomSlots roomSlots = {};
    // Opens the stage view (allowing landscape) and the library page; none: not offered.
    std::function<void(QWidget* context)> openStageView = {};
    std::function<void(QWidget* context)> openLibrary = {};
};

// A 1 px line in `argb`: vertical (fixed width) or horizontal (fixed height).
QWidget* dividerLine(quint32 argb, bool vertical, QWidget* parent);

// One destination of the navigation: icon over label, the selection indicator behind the icon, and
// the unseen badge on the queue's icon.
class RoomNavItem final : public QAbstractButton {
    Q_OBJECT
public:
    RoomNavItem(char16_t icon, char16_t selectedIcon, const QString& label, bool horizontalBar, QWidget* parent);

    void setBadge(int count);
    int badge() const { return m_badge; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {} // the selection follows the destination, never a click

private:
    char16_t m_icon;
    char16_t m_selectedIcon;
    bool m_horizontal;
    int m_badge = 0;
};

// The five destinations with the unseen count on Queue (phones: the bottom bar; medium windows: the
// rail in tab form), or Music, Plans and Room (the desktop rail).
class RoomNavigation final : public QWidget {
    Q_OBJECT
public:
    enum class Form { bottomBar, railTabs, railDesktop };

    RoomNavigation(const RoomViewInputs& inputs, Form form, QWidget* parent = nullptr);

    Form form() const { return m_form; }
    QList<RoomNavItem*> items() const { return m_items; }
    int unseen() const { return m_unseen; }

private:
    void syncSelection();
    void syncBadge();

    const RoomViewInputs& m_in;
    Form m_form;
    QList<RoomNavItem*> m_items;
    UnseenSongs m_unseenSongs;
    BadgeSongs m_badgeSongs;
    int m_unseen = 0;
};

// The member avatars under the desktop rail: the own library, then each member sharing theirs; the
// ring slides to the library shown, and each avatar takes dropped songs where that member allows.
class MemberLibraryRail final : public QWidget {
    Q_OBJECT
public:
    MemberLibraryRail(const RoomViewInputs& inputs, QWidget* parent = nullptr);
    ~MemberLibraryRail() override;

    const MemberRailModel& model() const { return m_model; }
    QList<ui::LibraryAvatar*> avatars() const;
    // The ring's top edge as drawn now.
    double ringTop() const { return m_ringTop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void moveRing(bool animate);

    const RoomViewInputs& m_in;
    MemberRailModel m_model;
    QList<QWidget*> m_zones;
    double m_ringTop = 7;
    quint32 m_ringColor = 0;
    double m_ringFrom = 7;
    quint32 m_ringColorFrom = 0;
    std::unique_ptr<ui::Animation> m_ringAnimation;
};

// The rail: the navigation, then the member libraries; 72 px wide, scrolling when too tall.
class RoomRail final : public QWidget {
    Q_OBJECT
public:
    RoomRail(const RoomViewInputs& inputs, bool tabs, QWidget* parent = nullptr);

    RoomNavigation* navigation() const { return m_navigation; }
    MemberLibraryRail* members() const { return m_members; }

private:
    RoomNavigation* m_navigation;
    MemberLibraryRail* m_members = nullptr;
};

// The console's frame: tinted by the playing song's cover while something plays.
class PlaybackConsoleShell final : public QWidget {
    Q_OBJECT
public:
    PlaybackConsoleShell(const RoomViewInputs& inputs, QWidget* parent = nullptr);
    ~PlaybackConsoleShell() override;

    QVBoxLayout* column() const { return m_column; }
    bool hasItem() const { return m_hasItem; }
    bool playing() const { return m_playing; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        quint32 fill = 0, gradientStart = 0, border = 0, glow = 0;
    };
    void sync();
    Look targetLook() const;

    const RoomViewInputs& m_in;
    QVBoxLayout* m_column;
    ui::AmbientTintBuilder* m_tint;
    bool m_hasItem = false;
    bool m_playing = false;
    Look m_from, m_look, m_to;
    std::unique_ptr<ui::Animation> m_animation;
};

// "Playback looks stalled on …" on a device that is not the master.
class RemoteStallHint final : public QWidget {
    Q_OBJECT
public:
    RemoteStallHint(const RoomViewInputs& inputs, QWidget* parent = nullptr);
    ~RemoteStallHint() override;
    QString text() const;

private:
    void check();

    const RoomViewInputs& m_in;
    RemoteStallHintState m_state;
    QLabel* m_text;
    std::unique_ptr<Timer> m_recheck;
};

// What the playing device does in a reduced mode, on a device that is not the master.
class RemoteDegradedHint final : public QWidget {
    Q_OBJECT
public:
    RemoteDegradedHint(const RoomViewInputs& inputs, QWidget* parent = nullptr);
    QString text() const;

private:
    void sync();

    const RoomViewInputs& m_in;
    QLabel* m_text;
};

// The desktop split: the content pane, a 16 px gap and the console at the width the right-pane
// holder and the window decide, with the splitter over the gap.
class SplitPanes final : public QWidget {
    Q_OBJECT
public:
    SplitPanes(RightPaneWidthNotifier& width, QWidget* content, QWidget* console, QWidget* parent = nullptr);

    ConsoleWidth consoleWidth() const { return m_width; }
    ui::DragSplitter* splitter() const { return m_splitter; }
    QWidget* content() const { return m_content; }
    QWidget* console() const { return m_console; }
    // Replaces the content pane (the old one is hidden, not deleted).
    void setContent(QWidget* content);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void resize(double delta);

    RightPaneWidthNotifier& m_holder;
    QPointer<QWidget> m_content;
    QWidget* m_console;
    ui::DragSplitter* m_splitter;
    ConsoleWidth m_width;
};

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
    SplitPanes* split() const { return m_split; }
    QWidget* queuePanel() const { return m_queue; }
    PlaybackConsoleShell* console() const { return m_console; }
    // The gap above the bar in the tab form (8 while the library is searched, else 12).
    int barGap() const;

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
    BarSlot m_bar;
    NowPlayingBarInputs m_barInputs;
};

} // namespace fc::screens
