#pragma once
// The room's navigation: the destinations (the phone's bottom bar, the rail in tab form, the desktop
// rail) with the unseen-songs badge, and the member library rail under the rail.

#include "screens/home/room_view_inputs.h"
#include "screens/home/room_view_rules.h"
#include "ui/art/library_avatar.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace fc::ui {
class Animation;
} // namespace fc::ui

namespace fc::screens {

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
    void keyPressEvent(QKeyEvent* event) override;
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

// The avatar of one member rail entry: its label, picture and share level, whether it is the one
// shown, and what a tap does.
ui::LibraryAvatar::Fields memberAvatarFields(const MemberRailEntry& entry, bool selected, std::function<void()> onTap);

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

} // namespace fc::screens
