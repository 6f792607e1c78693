#pragma once
// Who plays the room's audio, how that is worded, and moving it to another device.
//
// Exactly one device of a room plays the music. Whether this device is that one is read from the
// room alone (its masterConnId against the own connection id); whether any device plays, from the
// members' master flags. Moving the audio is always ConnectionController::promoteMaster with the
// target's device id; what these functions add is who would be silenced and when the user is asked
// first: a hand-off that would stop another device's speakers is asked for when the caller forces
// it (phone-sized and medium windows, the room actions menu, the now tab) or while music plays.
//
// AudioStatusLine is the one-line status above the playback console.

#include "audio/engine/player_state.h"
#include "protocol/room.h"
#include "screens/home/home_rules.h" // reconnectingDeviceLabel
#include "session/connection_controller.h"
#include "state/value_holder.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace fc::screens {

// What the hand-off reads and the one command it sends. Every reference must outlive the screens
// that hold it; a hand-off whose screen has gone when the answer comes touches none of them.
struct AudioHandoffInputs {
    const ValueHolder<protocol::Ptr<protocol::Room>>& room;
    // The own connection id (connId of its state) and promoteMaster.
    ConnectionController& connection;
    // Whether music plays now (playing of the playback engine's state).
    const ValueHolder<audio::PlayerState>& player;
};

// The room's audio roles, each none when no member fits; when several fit, the last in room order.
struct AudioSituation {
    protocol::Ptr<protocol::Member> masterMember;       // a member flagged as master
    protocol::Ptr<protocol::Member> masterDeviceMember; // a member on the room's master device
    protocol::Ptr<protocol::Member> selfMember;         // this device's member, when online
};

// A member counts as offline only when the server says so (an absent flag is online).
bool isMemberOffline(const protocol::Member& member);

AudioSituation audioSituationOf(const protocol::Room& room, const std::optional<std::string>& ownConnId);
// The room says its master is reconnecting and no member carries the master flag.
bool isMasterReconnecting(const protocol::Room& room);
// This device plays the room's audio: the own connection id is known and is the room's masterConnId.
bool deviceHasRoomAudio(const protocol::Room& room, const std::optional<std::string>& ownConnId);
// "Reconnecting to <label>…", or "Reconnecting to the device playing audio…" without a label.
QString audioReconnectingText(const std::optional<QString>& deviceLabel);
// The member whose speakers a hand-off to `target` would stop: the flagged master (none when that is
// the target's connection), else while the master reconnects the member on the master device (none
// when the target is on that device), else none.
protocol::Ptr<protocol::Member> audioSilencedBy(const protocol::Room& room, const protocol::Member& target);
// Phone-sized and medium windows always confirm a hand-off that silences another device.
bool isPhoneHandoffLayout(const QWidget* context);

// The hand-off question's wording.
struct HandoffQuestion {
    QString title;
    QString body;
    QString confirmLabel; // "Move audio here" when the target is this device, else "Move audio"

    friend bool operator==(const HandoffQuestion&, const HandoffQuestion&) = default;
};
// `silencedSelfKind`: this device's kind when it is the one silenced, else none; `targetLabel`:
// none when the target is this device.
HandoffQuestion handoffQuestion(const QString& silencedLabel, std::optional<protocol::DeviceKind> silencedSelfKind,
                                const std::optional<QString>& targetLabel, protocol::DeviceKind targetKind);

// What a hand-off does before any question: nothing (no room, the target already plays), ask first
// (with the question's inputs), or send at once.
struct HandoffPlan {
    enum class Step { refuse, ask, send };
    Step step = Step::refuse;
    QString silencedLabel;
    std::optional<protocol::DeviceKind> silencedSelfKind;
    std::optional<QString> targetLabel;
};
HandoffPlan planAudioHandoff(const protocol::Room* room, const std::optional<std::string>& ownConnId, bool musicPlaying,
                             bool force, const protocol::Member& target);

// Shows the hand-off question as a bottom sheet; true only when the user confirms.
QCoro::Task<bool> confirmAudioHandoff(QWidget* context, QString silencedLabel, std::optional<protocol::DeviceKind> silencedSelfKind,
                                      std::optional<QString> targetLabel, protocol::DeviceKind targetKind);

// Hands the audio to the target's device, asking first where the rules say so. True only when the
// request went out: false without a room, for a target that already plays, for a refused question,
// when `context` went away meanwhile, and when the session could not send it (a dropped session
// holding its room).
QCoro::Task<bool> moveAudioTo(QWidget* context, AudioHandoffInputs inputs, bool force, protocol::Ptr<protocol::Member> target);
// moveAudioTo with this device's own member; false when there is no room or no own member.
QCoro::Task<bool> moveAudioHere(QWidget* context, AudioHandoffInputs inputs, bool force);

// What the status line shows.
struct AudioStatus {
    enum class Icon { sync, castOutlined, speaker, cast };
    Icon icon = Icon::cast;
    QString text;
    // "Play audio on this device" behind the text.
    bool showsAction = false;

    friend bool operator==(const AudioStatus&, const AudioStatus&) = default;
};
// None when the line takes no space: no room, no master and no members, or (compact) a healthy room.
std::optional<AudioStatus> audioStatusOf(const protocol::Room* room, const std::optional<std::string>& ownConnId, bool compact);

// The line above the playback console: who plays, or what went wrong, and the play-here action.
// It follows the room and the session; it takes no space when audioStatusOf gives none.
class AudioStatusLine final : public QWidget {
    Q_OBJECT
public:
    AudioStatusLine(AudioHandoffInputs inputs, bool compact, QWidget* parent = nullptr);

    const std::optional<AudioStatus>& status() const { return m_status; }
    // The action's button ("Play audio on this device"), hidden when the status has no action.
    QPushButton* action() const { return m_action; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fitAction();

    AudioHandoffInputs m_inputs;
    bool m_compact;
    std::optional<AudioStatus> m_status;
    QWidget* m_icon;
    QLabel* m_text;
    QPushButton* m_action;
};

} // namespace fc::screens
