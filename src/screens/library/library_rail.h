#pragma once
// The member rail of the library screen: on the library page in a room, and on the phone's Music tab,
// the own library and the libraries the room's members share, beside the content from 900 wide and
// above it below that. Choosing an avatar switches the library shown; each avatar takes dropped songs
// and folders where that member allows.

#include "screens/home/room_view_rules.h"
#include "session/connection_state.h"
#include "state/room_notifier.h"
#include "state/viewed_library_owner.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QBoxLayout;
class QScrollArea;

namespace fc::ui {
class AppLayoutScope;
class LibraryAvatar;
class LibraryAvatarDropRegistry;
} // namespace fc::ui

namespace fc::screens {

// The avatars in a row or a column: "You" first, a separator, then the sharing members by name;
// nothing at all when nobody else shares.
class UserRail final : public QWidget {
    Q_OBJECT
public:
    UserRail(Qt::Orientation orientation, ui::LibraryAvatarDropRegistry& drops, std::function<void(const std::string&)> onSelect,
             QWidget* parent = nullptr);

    void setModel(MemberRailModel model);
    const MemberRailModel& model() const { return m_model; }
    Qt::Orientation orientation() const { return m_orientation; }
    QList<ui::LibraryAvatar*> avatars() const;

private:
    void rebuild();

    Qt::Orientation m_orientation;
    ui::LibraryAvatarDropRegistry& m_drops;
    std::function<void(const std::string&)> m_onSelect;
    MemberRailModel m_model;
    QScrollArea* m_scroll;
    QWidget* m_strip = nullptr;
};

struct LibraryRailInputs {
    const RoomNotifier& room;
    const ValueHolder<ConnectionState>& connection;
    const ViewedLibraryOwnerNotifier& viewedOwner;
    ui::LibraryAvatarDropRegistry& drops;
    // Fetches the shared views of the room's sharing members ahead (it repeats nothing unchanged).
    std::function<void(const protocol::Room& room, const std::string& ownUserId)> warmSharedViews = {};
};

// Frames the screen's content with the member rail where it belongs (railPlacement); the content
// stays the same widget whatever the rail does.
class LibraryRailFrame final : public QWidget {
    Q_OBJECT
public:
    LibraryRailFrame(const LibraryRailInputs& inputs, bool embedded, std::function<void(const std::string&)> onSelect,
                     QWidget* parent = nullptr);

    // The content beside or below the rail; the frame owns it from now on.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    UserRail* rail() const { return m_rail; }

signals:
    // The rail came, went or changed its avatars.
    void railChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    const LibraryRailInputs& m_in;
    bool m_embedded;
    std::function<void(const std::string&)> m_onSelect;
    QBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    UserRail* m_rail = nullptr;
    QWidget* m_divider = nullptr;
    int m_placement = -1;
    QPointer<ui::AppLayoutScope> m_scope;
};

} // namespace fc::screens
