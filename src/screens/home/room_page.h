#pragma once
// The room's page on the home screen until the room workspace takes its place: the room's name, who
// is in it (this device marked, the device that plays marked), the invitation to join, and
// "Leave room".

#include "session/connection_controller.h"
#include "state/room_notifier.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;

namespace fc::screens {

class InterimRoomPage final : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the page.
    struct Inputs {
        ConnectionController& connection;
        const RoomNotifier& room;
        // Builds the invitation (QR code and join code) beside the members; none: no invitation.
        std::function<QWidget*(QWidget* parent)> invite{};
    };

    explicit InterimRoomPage(Inputs inputs, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();

    Inputs m_in;
    QLabel* m_heading;
    QListWidget* m_members;
    class QBoxLayout* m_row;
};

} // namespace fc::screens
