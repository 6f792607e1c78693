#pragma once
// The stage view: the full-screen display of what the room plays, meant to be read from across
// the floor. Large artwork, the song's folder, title and artist, a big countdown with tempo and
// speed, the transport, the status line and the next two entries; with nothing playing, the
// room's join poster so that people can scan in.
//
// It is a page of its own: whoever shows it (the "/stage" route) gives it a close hook, which
// Escape (alone; held-key repeats too) and the close button call. It reads the player's state and
// the room, and acts only through the player controller and the session's promoteMaster. While it
// shows a room it holds the display awake.
//
// The body chooses between row and column layouts and the compact form from the space it gets
// (stage_rules.h); position ticks repaint the clock alone.

#include "screens/nowplaying/stage_shared.h"
#include "screens/nowplaying/stage_wash.h"
#include "screens/room/room_join_poster.h"
#include "screens/stage/stage_rules.h"
#include "state/async_value.h"
#include "ui/theme/app_theme.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;

namespace fc::audio {
class KeepAwakeController;
} // namespace fc::audio
namespace fc::ui {
class AmbientTintBuilder;
class Animation;
class AnimationDriver;
class CoverImage;
class KeepAwake;
} // namespace fc::ui

namespace fc::screens {

// What the stage reads and commands. Every reference must outlive the view.
struct StageViewInputs {
    audio::PlayerController& player;
    const ValueHolder<protocol::Ptr<protocol::Room>>& room;
    // The session: this connection's ids (the audio device) and promoteMaster (play here).
    ConnectionController& connection;
    // This device plays the room's audio (SessionValues::isMaster).
    const ValueHolder<bool>& isMaster;
    const RoomPlaybackNotifier& roomPlayback;
    // The video driver's state; none where there is none.
    const ValueHolder<audio::YouTubeDriverState>* youtube = nullptr;
    // The WebSocket address of the server (covers and the join poster's link).
    const ValueHolder<QString>& serverUrl;
    // The server's LAN origin for the join poster (SessionValues::lanOrigin).
    AsyncValue<std::optional<QString>>& lanOrigin;
    audio::KeepAwakeController& keepAwake;
    ui::AnimationDriver& animations;
    // Asks whoever shows the stage to close it (the route pops). Escape and the close button.
    std::function<void()> onClose;
};

// The stage as a widget for the route to show; the route owns it.
QWidget* makeStageView(StageViewInputs inputs, QWidget* parent = nullptr);

// One block of plain text in a style, in at most `maxLines` lines with an ellipsis.
class StageTextLine final : public QWidget {
    Q_OBJECT
public:
    StageTextLine(ui::TextStyle style, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setStyle(ui::TextStyle style);
    const ui::TextStyle& style() const { return m_style; }
    // The lines as they show at the current width.
    QStringList lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont font() const; // the style at the theme's text scale
    double lineHeight() const;
    double inkOverflow() const;

    QString m_text;
    ui::TextStyle m_style;
    int m_maxLines;
};

// The countdown with "LEFT", the tempo and speed stats, and the progress bar.
class StageClock final : public QWidget {
    Q_OBJECT
public:
    StageClock(audio::PlayerController& player, QWidget* parent = nullptr);

    // The active entry's song; none for a break.
    void setSong(protocol::Ptr<protocol::Track> song);
    const StageClockModel& model() const { return m_model; }
    int repaints() const { return m_repaints; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    audio::PlayerController& m_player;
    protocol::Ptr<protocol::Track> m_song;
    StageClockModel m_model;
    int m_repaints = 0;
};

// The label, title, artist and clock of the active entry; nothing without one.
class StageText final : public QWidget {
    Q_OBJECT
public:
    StageText(audio::PlayerController& player, const StageWash& wash, QWidget* parent = nullptr);

    const StageTextModel& model() const { return m_model; }
    StageTextLine* title() const { return m_title; }
    StageClock* clock() const { return m_clock; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(const protocol::Ptr<protocol::QueueItem>& item);
    void fitTitle();

    const StageWash& m_wash;
    StageTextModel m_model;
    StageTextLine* m_label;
    StageTextLine* m_title;
    StageTextLine* m_artist;
    StageClock* m_clock;
};

// The artwork square: the song's cover, or a timer tile for a break.
class StageArt final : public QWidget {
    Q_OBJECT
public:
    StageArt(audio::PlayerController& player, const ValueHolder<QString>& serverUrl, double requestedSide,
             QWidget* parent = nullptr);

    void setRequestedSide(double requested);
    double side() const { return m_side; }
    // The cover (null for a break or with no item).
    ui::CoverImage* cover() const { return m_cover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    audio::PlayerController& m_player;
    const ValueHolder<QString>& m_serverUrl;
    protocol::Ptr<protocol::QueueItem> m_item;
    double m_side = 0;
    ui::CoverImage* m_cover = nullptr;
};

// Previous, play/pause and next ("stage-prev", "stage-play", "stage-next").
class StageTransport final : public QWidget {
    Q_OBJECT
public:
    StageTransport(audio::PlayerController& player, const AudioDeviceHolder& device, bool compact, QWidget* parent = nullptr);

    void setCompact(bool compact);
    StageRoundButton* previous() const { return m_prev; }
    StageRoundButton* playPause() const { return m_play; }
    StageRoundButton* next() const { return m_next; }

private:
    void refresh();

    audio::PlayerController& m_player;
    const AudioDeviceHolder& m_device;
    bool m_compact;
    StageRoundButton* m_prev;
    StageRoundButton* m_play;
    StageRoundButton* m_next;
    struct Look {
        bool playing = false;
        bool canControl = false;
        bool operator==(const Look&) const = default;
    };
    Look m_look;
};

// "UP NEXT" and the next two entries (or the random pick) on a panel.
class StageUpNext final : public QWidget {
    Q_OBJECT
public:
    StageUpNext(const ValueHolder<protocol::Ptr<protocol::Room>>& room, const ValueHolder<QString>& serverUrl,
                QWidget* parent = nullptr);

    const std::vector<StageUpNextRow>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuild();

    const ValueHolder<protocol::Ptr<protocol::Room>>& m_room;
    const ValueHolder<QString>& m_serverUrl;
    std::optional<audio::UpNextPreview> m_preview;
    std::vector<StageUpNextRow> m_rows;
    QWidget* m_panel;
};

// "Nothing playing" and the room's join poster, its QR code sized from the box.
class StageEmpty final : public QWidget {
    Q_OBJECT
public:
    StageEmpty(RoomJoinPoster::Inputs poster, QWidget* parent = nullptr);

    void setQrSize(double qrSize);
    double qrSize() const { return m_qrSize; }
    RoomJoinPoster* poster() const { return m_poster; }

private:
    RoomJoinPoster::Inputs m_posterInputs;
    double m_qrSize = 0;
    RoomJoinPoster* m_poster = nullptr;
};

// The body: the empty state, or the playing layout for the space the scroll area's viewport gives.
class StageBody final : public QScrollArea {
    Q_OBJECT
public:
    enum class Mode { empty, row, column };

    StageBody(StageViewInputs& inputs, const AudioDeviceHolder& device, const StageWash& wash, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    const StageLayout& layout() const { return m_layout; }
    StageArt* art() const { return m_art; }
    StageText* text() const { return m_text; }
    StageTransport* transport() const { return m_transport; }
    StageStatusLine* statusLine() const { return m_status; }
    StageUpNext* upNext() const { return m_upNext; }
    StageEmpty* empty() const { return m_empty; }
    int rebuilds() const { return m_rebuilds; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void build();
    void showPage(QWidget* page);

    StageViewInputs& m_inputs;
    const AudioDeviceHolder& m_device;
    const StageWash& m_wash;
    bool m_hasItem = false;
    Mode m_mode = Mode::empty;
    StageLayout m_layout;
    bool m_built = false;
    int m_rebuilds = 0;
    QPointer<StageArt> m_art;
    QPointer<StageText> m_text;
    QPointer<StageTransport> m_transport;
    QPointer<StageStatusLine> m_status;
    QPointer<StageUpNext> m_upNext;
    QPointer<StageEmpty> m_empty;
};

class StageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kTintDuration{700};

    explicit StageView(StageViewInputs inputs, QWidget* parent = nullptr);
    ~StageView() override;

    StageBody* body() const { return m_body; }
    QAbstractButton* closeButton() const { return m_close; }
    ui::KeepAwake* keepAwake() const { return m_keepAwake; }
    const StageWash& wash() const { return m_wash; }
    const AudioDeviceHolder& audioDevice() const { return *m_device; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void close();
    void updateTint();
    void followRoom();

    StageViewInputs m_inputs;
    std::unique_ptr<AudioDeviceHolder> m_device;
    StageWash m_wash;
    ui::AmbientTintBuilder* m_tint;
    ui::KeepAwake* m_keepAwake;
    StageBody* m_body;
    QAbstractButton* m_close;
    // The gradient's top-left colour, animated between washed surfaces.
    quint32 m_gradientFrom = 0, m_gradientTo = 0, m_gradient = 0;
    bool m_gradientKnown = false;
    std::unique_ptr<ui::Animation> m_gradientAnimation;
};

} // namespace fc::screens
