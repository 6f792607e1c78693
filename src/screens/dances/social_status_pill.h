#pragma once
// SocialStatusPill: while a social mixes songs into the room, one short pill says so and offers to
// stop it. An ordinary social reads "Mixing <social>" and a tap asks how to stop (the stop sheet);
// a kept-going dance reads "Keep playing: <dance>" and a tap stops it at once, with its upcoming
// songs. Without a running social the pill takes no room.
//
// The pill watches only what it shows (the running social's name and dance, and the user's social
// templates). It is one button named by its stop label ("Stop mixing <social>" or "Stop keeping
// <dance> going"), which is also its tooltip; object name "social-status-pill".

#include "screens/dances/dance_row_rules.h"
#include "session/connection_controller.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"

#include <QAbstractButton>

#include <optional>

namespace fc::screens {

class SocialStatusPill final : public QAbstractButton {
    Q_OBJECT
public:
    // Every reference must outlive the pill.
    struct Inputs {
        const RoomNotifier& room;
        const SocialsNotifier& socials;
        ConnectionController& commands;
    };

    explicit SocialStatusPill(Inputs inputs, QWidget* parent = nullptr);

    // Whether the current room has a running social (false without a room), kept current; owned by
    // `parent`. The Now tab places the pill while it holds.
    static ValueHolder<bool>* watchRunning(const RoomNotifier& room, QObject* parent);

    const std::optional<SocialPillContent>& content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void sync();
    void onTap();
    QFont textFont() const;
    QFont stopFont() const;
    // The width of everything but the text.
    int fixedWidth() const;

    Inputs m_in;
    std::optional<SocialPillContent> m_content;
    bool m_synced = false;
};

} // namespace fc::screens
