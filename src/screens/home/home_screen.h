#pragma once
// HomeScreen: the application's one top-level page. It follows the session: the sign-in form, a
// status card while a session opens, the reconnect card after a drop, the placeholder while a room
// is rejoined, the lobby, or the room. Above the body it stacks the held room's banner, the
// session's notice and the update offer; the app bar carries the mark, the product name, the room's
// name and the actions (the full-screen toggle here; slots for the room's buttons, voice commands
// and the profile that other screens fill).
//
// The sign-in and lobby bodies come as builders and the room body is the room view over the
// workspace's inputs: the root view wires them, so this screen knows only when to show which.

#include "screens/home/home_rules.h"
#include "screens/home/room_view.h"
#include "services/update/app_update_controller.h"
#include "session/connection_controller.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace fc::screens {

class HomeScreen final : public QWidget {
    Q_OBJECT
public:
    using BodyBuilder = std::function<QWidget*(QWidget* parent)>;

    // Every reference must outlive the screen.
    struct Inputs {
        ConnectionController& connection;
        const RoomNotifier& room;
        const RoomListNotifier& roomList;
        const ValueHolder<bool>& isMaster;
        // The update check of the current server address (none where none runs).
        const ValueHolder<std::shared_ptr<AppUpdateController>>& appUpdate;
        // The window's full-screen flag and its toggle.
        const ValueHolder<bool>& fullScreen;
        std::function<void()> toggleFullScreen;
        BodyBuilder signIn;
        BodyBuilder lobby;
        // The room workspace's inputs: the room body is the room view built from them, the app bar
        // carries the room's actions, presence and stage buttons, phones get the bottom navigation,
        // and the rejoining placeholder takes the room's frame. Without them the room has no body
        // and the title shows the room's name only.
        std::shared_ptr<RoomViewInputs> workspace = {};
    };

    // The places in the app bar's actions row that other screens fill, in their order.
    enum class ActionSlot { library, voice, roomActions, stage, profile };

    explicit HomeScreen(Inputs inputs, QWidget* parent = nullptr);
    ~HomeScreen() override;

    HomeBody body() const { return m_body; }
    QWidget* bodyWidget() const { return m_bodyWidget; }
    // The layout of one slot of the actions row; a widget added there shows in the app bar.
    QHBoxLayout* actionSlot(ActionSlot slot) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Tab walks the screen in reading order: the app bar left to right, the banners, the body (the
    // room view's rail, content and console), the bottom navigation.
    bool focusNextPrevChild(bool next) override;

private:
    class Banner;

    void sync();
    void syncTitle();
    void syncBanners();
    void syncActions();
    void syncPadding();
    void followUpdateController();
    QWidget* buildBody(HomeBody body);
    QWidget* statusCard(const QString& text);
    QWidget* reconnectCard(int attempt);
    QWidget* rejoiningPlaceholder();
    void syncRoomChrome();

    Inputs m_in;
    HomeBody m_body = HomeBody::status;
    int m_bodyAttempt = -1;
    Status m_bodyStatus = Status::idle;
    std::optional<ui::WindowClass> m_bodyClass;
    QPointer<QWidget> m_bodyWidget;
    QPointer<AppUpdateController> m_updateController;
    QMetaObject::Connection m_updateLink;

    QWidget* m_appBar;
    QWidget* m_titleArea;
    QLabel* m_brand;
    QLabel* m_slash;
    QLabel* m_roomTitle;
    QHBoxLayout* m_slots[5];
    QWidget* m_fullScreenButton;
    // The room's chrome (with workspace inputs only).
    QPointer<QWidget> m_titleMenu;
    QPointer<QWidget> m_presence;
    QPointer<QWidget> m_libraryButton;
    QPointer<QWidget> m_phoneActions;
    QPointer<QWidget> m_stageIcon;
    QPointer<QWidget> m_stageText;
    QPointer<QWidget> m_bottomNav;
    QVBoxLayout* m_page;
    QVBoxLayout* m_column;
    Banner* m_heldBanner;
    Banner* m_noticeBanner;
    Banner* m_updateBanner;
};

} // namespace fc::screens
