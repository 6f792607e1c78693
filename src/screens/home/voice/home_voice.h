#pragma once
// Voice commands: a spoken or typed command goes to the server, which transcribes it and turns it
// into a plan; a few plans (transport and queue commands) the client runs itself.
//
// The rules are plain functions, tested from tables (voice_rules.h); the dialog is a thin widget
// over them. The recording lives in a private folder of the dialog's own (0700), is created exclusively, and goes
// with the dialog whichever way it closes.

#include "audio/breaks/voice_recorder.h"
#include "protocol/room.h"
#include "screens/home/voice/voice_rules.h"
#include "services/account/voice_api.h"
#include "session/session_values.h"
#include "state/value_holder.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QTemporaryDir;
class QToolButton;
class QVBoxLayout;

namespace fc {
class ConnectionController;
class Scheduler;
class Timer;
namespace audio {
class PlayerController;
}
} // namespace fc

namespace fc::screens {

// ---- availability --------------------------------------------------------------------------------

// Whether the server offers voice commands: none while the probe runs, false without a signed-in
// user or when the server says no, true when it says yes, cannot tell, or the probe fails.
class VoiceCommandAvailability final : public ValueHolder<std::optional<bool>> {
    Q_OBJECT
public:
    explicit VoiceCommandAvailability(const ServiceHolder<VoiceApi>& voiceApi, QObject* parent = nullptr);
    bool available() const { return value() == true; }

private:
    QCoro::Task<> probe(std::shared_ptr<VoiceApi> api, int generation);

    const ServiceHolder<VoiceApi>& m_voiceApi;
    int m_generation = 0;
};

// ---- the dialog ----------------------------------------------------------------------------------

struct VoiceDialogInputs {
    const ServiceHolder<VoiceApi>& voiceApi;
    const ValueHolder<protocol::Ptr<protocol::Room>>& room;
    ConnectionController& connection;
    audio::PlayerController& player;
    Scheduler& scheduler;
    std::function<std::unique_ptr<audio::VoiceRecorder>()> makeRecorder;
    // Where the private recording folders are made; the system's temporary folder when empty.
    QString recordingRoot = {};
};

// The hold-to-talk button: a press starts, a release (also outside it) stops and sends, a cancelled
// touch stops without sending. Space or Enter starts, or stops and sends.
class HoldToTalkButton final : public QPushButton {
    Q_OBJECT
public:
    explicit HoldToTalkButton(QWidget* parent = nullptr);

signals:
    void pressedDown();
    void releasedUp();
    void cancelled();
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_held = false;
};

// The plan card of an answer: the goal, the reply, the confidence and review chips, the set-up line
// and a collapsed "Details" section with the plan lines. A new answer is shown in the widgets that
// stand, so an opened "Details" stays open.
class VoicePlanCard final : public QFrame {
    Q_OBJECT
public:
    explicit VoicePlanCard(QWidget* parent = nullptr);
    void setResponse(const VoiceInterpretResponse& response);
    bool detailsOpen() const;

private:
    QLabel* m_goal;
    QLabel* m_reply;
    QLabel* m_confidence;
    QLabel* m_review;
    QLabel* m_notConfigured;
    QToolButton* m_toggle;
    QWidget* m_details;
    QLabel* m_action;     // the value labels of the plan lines
    QLabel* m_parameters;
    QLabel* m_tools;
};

class AiCommandDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRecordingCap{12'000};

    AiCommandDialog(const VoiceDialogInputs& inputs, std::function<void()> close, QWidget* parent = nullptr);
    ~AiCommandDialog() override;

    // The dialog's steps, as the buttons run them.
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording(bool submit = true);
    QCoro::Task<> submit();
    QCoro::Task<> executePlan();
    void closeDialog();

    bool isRecording() const { return m_recording; }
    bool isStarting() const { return m_starting; }
    bool isBusy() const { return m_thinking || m_running || m_starting || m_transcribing; }
    // The private folder the recordings go to (none before the first one).
    std::optional<QString> recordingFolder() const;

private:
    void sync();
    void toggleFromKeyboard();
    std::optional<QString> newRecordingPath();

    const VoiceDialogInputs& m_in;
    std::function<void()> m_close;
    std::unique_ptr<audio::VoiceRecorder> m_recorder;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Timer> m_capTimer;

    bool m_thinking = false;
    bool m_running = false;
    bool m_recording = false;
    bool m_starting = false;
    bool m_transcribing = false;
    std::optional<QString> m_error;
    std::optional<QString> m_status;
    std::optional<QString> m_recordingPath;
    std::optional<VoiceInterpretResponse> m_response;

    QPlainTextEdit* m_transcript;
    HoldToTalkButton* m_talk;
    QLabel* m_statusLabel;
    QLabel* m_errorLabel;
    QVBoxLayout* m_cardHolder;
    QPointer<VoicePlanCard> m_card;
    QPushButton* m_runPlan;
    QPushButton* m_send;
};

// Opens the voice command dialog over `context`'s window; completes when it closes.
QCoro::Task<> showAiCommandDialog(QWidget* context, const VoiceDialogInputs& inputs);

// The app bar's button for it: shown while voice commands are available, the session is ready, no
// room is being rejoined and the window is not phone-sized.
class VoiceCommandAction final : public QWidget {
    Q_OBJECT
public:
    VoiceCommandAction(const VoiceCommandAvailability& availability, ConnectionController& connection,
                       const ValueHolder<protocol::Ptr<protocol::Room>>& room, std::function<void(QWidget*)> open,
                       QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    const VoiceCommandAvailability& m_availability;
    ConnectionController& m_connection;
    const ValueHolder<protocol::Ptr<protocol::Room>>& m_room;
    QPointer<QWidget> m_window;
    bool m_wanted = false;
};

} // namespace fc::screens
