#pragma once
// What the big displays of a room (the Now tab and the stage view) share: who plays the room's
// audio as seen from this device, the large status line that explains why the music may not be
// what the user expects, the round transport button and the clock text.
//
// The rules are pure functions over plain values (tested from tables); the widgets only watch the
// holders they are given and apply them.

#include "audio/engine/player_state.h"
#include "audio/rules/playback_readouts.h"
#include "protocol/room.h"
#include "session/connection_state.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "ui/theme/app_theme.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPushButton;

namespace fc {
class ConnectionController;
} // namespace fc
namespace fc::audio {
class PlayerController;
struct YouTubeDriverState;
} // namespace fc::audio

namespace fc::screens {

// Who plays the room's audio, seen from this device. At most one of lost, reconnecting and
// selfPlaying is true.
struct AudioDevice {
    // The room has members, none flagged master, and the server does not say the master reconnects.
    bool lost = false;
    // The title of the device that plays (or played); none when this device plays or it is unknown.
    std::optional<QString> masterName{};
    // The room has members, none flagged master, and the server says the master reconnects.
    bool reconnecting = false;
    // This device's id, only while lost: "Play audio on this device" moves the audio to it.
    std::optional<std::string> selfDeviceId{};
    // The member flagged master carries this connection's id.
    bool selfPlaying = false;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

// The record for a room (none: no room) and this connection's ids. Where several members fit a
// role, the last in room order wins.
AudioDevice audioDeviceOf(const protocol::Room* room, const std::optional<std::string>& ownConnId,
                          const std::optional<std::string>& ownDeviceId);

// The record as a holder over the session state and the room: it notifies only when the record
// changes, not on every room update or session change.
using AudioDeviceHolder = DerivedValue<AudioDevice>;
std::unique_ptr<AudioDeviceHolder> watchAudioDevice(const ValueHolder<ConnectionState>& connection,
                                                    const ValueHolder<protocol::Ptr<protocol::Room>>& room,
                                                    QObject* parent = nullptr);

// What the status line reads from outside itself, as plain values.
struct StageStatusFacts {
    AudioDevice device{};
    bool isMaster = false;               // this device plays the room's audio (SessionValues::isMaster)
    std::optional<QString> playerError{}; // PlayerState::error
    bool loading = false;                // PlayerState::loading
    audio::PlaybackSupport support = audio::PlaybackSupport::uploaded;
    std::optional<bool> stalled{};       // from the relayed room playback state; none without one
    std::optional<std::string> degraded{}; // likewise
    bool youtubeBridgeOffline = false;   // the video driver's availability is bridgeOffline

    friend bool operator==(const StageStatusFacts&, const StageStatusFacts&) = default;
};

struct StageStatus {
    enum class Icon { cast, sync, error, hourglass, info, downloading };
    enum class Tone { onSurface, onSurfaceVariant, error };
    Icon icon = Icon::info;
    QString text{};
    Tone tone = Tone::onSurface;
    // "Play audio on this device" follows the line (the audio device is gone and this device's id
    // is known).
    bool playHere = false;

    friend bool operator==(const StageStatus&, const StageStatus&) = default;
};

// The first line that applies, or none when the music is what it seems.
std::optional<StageStatus> stageStatusOf(const StageStatusFacts& facts);

// The page's cover: its song's cover address, none for a break or a song without one.
std::optional<QString> coverUrlOf(const protocol::Ptr<protocol::QueueItem>& item);
// The server's address for covers, none before one is known.
std::optional<QString> httpBaseOf(const ValueHolder<QString>& serverUrl);

// The large status line under a display's headline, with the play-here button when the audio
// device is gone. To assistive technology the line is a live region: each new text is announced.
class StageStatusLine final : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the line.
    struct Inputs {
        const AudioDeviceHolder& device;
        const ValueHolder<bool>& isMaster;
        const ValueHolder<audio::PlayerState>& player;
        const RoomPlaybackNotifier& roomPlayback;
        // The video driver's state; none where there is no driver (its bridge counts as connected).
        const ValueHolder<audio::YouTubeDriverState>* youtube = nullptr;
        // Sends promoteMaster for the play-here button.
        ConnectionController& connection;
    };

    StageStatusLine(Inputs inputs, bool compact, QWidget* parent = nullptr);

    void setCompact(bool compact);
    const std::optional<StageStatus>& status() const { return m_status; }
    // "Play audio on this device"; hidden unless the status asks for it.
    QPushButton* playHereButton() const { return m_playHere; }
    // How many times the line was worked out from new facts (an error's text is made each time).
    int evaluations() const { return m_evaluations; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void restyle();
    int lineHeightFor(int width) const;
    QRect lineRect() const;
    quint32 toneColor() const;

    Inputs m_inputs;
    bool m_compact;
    std::optional<StageStatus> m_status;
    // The facts the line was last worked out from: the player's state changes with every position
    // tick, which changes none of them.
    std::optional<StageStatusFacts> m_facts;
    int m_evaluations = 0;
    QPushButton* m_playHere;
};

// The round transport button of the big displays: disabled without an action; with `primary` a
// filled disc, else a bare icon. Its label is its tooltip and its accessible name.
class StageRoundButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Fields {
        QString label{};
        char16_t icon = 0;
        double size = 72;
        std::function<void()> onPressed{}; // none: disabled
        bool primary = false;
    };

    explicit StageRoundButton(Fields fields, QWidget* parent = nullptr);

    // New fields in place (the label of play/pause, or an action that comes and goes).
    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Fields m_fields;
    bool m_hovered = false;
};

// Glyphs of the icon font used by the big displays.

char16_t stageStatusGlyph(StageStatus::Icon icon);

// The text helpers of the big displays: a copy of a theme style at another weight and letter
// spacing (and line height, when above 0); the height of one line of a style, rounded up; a colour
// from its ARGB value.
ui::TextStyle styled(ui::TextStyle style, int weight, double letterSpacing = 0, double height = 0);
double lineHeightOf(const ui::TextStyle& style);
inline QColor colorOf(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// `text` laid out at `width` in at most `maxLines` lines, the last cut with an ellipsis when more
// would follow.
QStringList stageTextLines(const QString& text, const QFont& font, double width, int maxLines);

} // namespace fc::screens
