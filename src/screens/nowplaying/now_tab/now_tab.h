#pragma once
// The Now tab: the large now-playing display of a room on phones and medium windows. From the top:
// a header with the audio-device line (or the running social's pill) and a "More" menu; then the
// idle panel, or the headline of what plays, its plan line, the countdown clock with its seek rail
// and the tempo row; then the transport, the status line, the up-next card and the dance chips.
// Behind it a glow washed with the playing cover's tint fades in over 3 s.
//
// Every piece watches only the few values it shows, so position ticks repaint the clock and the
// plan line alone. The tab keeps nothing of its own beyond the clock's drag preview and the tempo
// steppers' repeat; it commands only through the player controller, the session's commands and the
// destination holder. While it is the shown destination of a room it holds the display awake.
//
// The rules are headless in now_tab_rules.h.

#include "screens/dances/dance_row_rules.h"
#include "screens/nowplaying/now_tab/now_tab_rules.h"
#include "screens/nowplaying/stage_shared.h"
#include "screens/nowplaying/stage_wash.h"
#include "state/navigation_signals.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "ui/components/stepper/step_hold.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fc::audio {
class KeepAwakeController;
class PlayerController;
struct YouTubeDriverState;
} // namespace fc::audio
namespace fc::ui {
class AmbientTintBuilder;
class Animation;
class AnimationDriver;
class KeepAwake;
class TempoReadout;
} // namespace fc::ui

namespace fc::screens {

// What the tab reads and commands. Every reference must outlive the tab.
struct NowTabInputs {
    audio::PlayerController& player;
    RoomNotifier& room;
    // This connection's ids, rerollRandomItem and promoteMaster.
    ConnectionController& connection;
    // This device plays the room's audio (SessionValues::isMaster).
    const ValueHolder<bool>& isMaster;
    const RoomPlaybackNotifier& roomPlayback;
    // The video driver's state; none where there is none.
    const ValueHolder<audio::YouTubeDriverState>* youtube = nullptr;
    // The WebSocket address of the server (covers).
    const ValueHolder<QString>& serverUrl;
    // The signed-in user's socials (the social pill).
    const SocialsNotifier& socials;
    RoomDestinationNotifier& destination;
    audio::KeepAwakeController& keepAwake;
    // Times the steppers' long press and repeat.
    Scheduler& scheduler;
    ui::AnimationDriver& animations;
    // Makes the dance chips in a mode; none: the tab shows no chips.
    std::function<QWidget*(DanceChipMode mode, QWidget* parent)> danceChips = {};
    // Pushes the stage view, letting the window turn to landscape while it is open.
    std::function<void(QWidget* from)> openStageView = {};
};

// The header: the audio line or the social pill, and the "More" menu ("now-more").
class NowHeader final : public QWidget {
    Q_OBJECT
public:
    NowHeader(NowTabInputs& inputs, const AudioDeviceHolder& device, QWidget* parent = nullptr);

    const NowHeaderLine& line() const { return m_line; }
    bool showsPill() const;
    QAbstractButton* moreButton() const { return m_more; }
    // The menu's entries now, in order.
    std::vector<NowMenuAction> menuActions() const;
    // What choosing an entry does.
    void run(NowMenuAction action);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void openMenu();

    NowTabInputs& m_in;
    const AudioDeviceHolder& m_device;
    ValueHolder<bool>* m_socialRunning;
    NowHeaderLine m_line;
    bool m_plays = false;
    QWidget* m_pill;
    QAbstractButton* m_more;
};

// The headline of what plays, its title and artist lines, and the swap button of a random pick
// ("now-swap-current"). A new headline cross-fades over 3 s. A swap button sends once per swap: a
// tap while its swap is in flight (SwapsInFlight), or the second half of a double click, sends
// nothing.
class NowHeadline final : public QWidget {
    Q_OBJECT
public:
    NowHeadline(NowTabInputs& inputs, const AudioDeviceHolder& device, const StageWash& wash, bool compact,
                QWidget* parent = nullptr);

    const NowHeadlineModel& model() const { return m_model; }
    QAbstractButton* swapButton() const { return m_swap; }
    // The outgoing headline while a switch runs.
    const QString& outgoing() const { return m_outgoing; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Lines;
    Lines linesFor(int width) const;
    void refresh();
    void placeSwap();
    void keepHeight();

    NowTabInputs& m_in;
    const AudioDeviceHolder& m_device;
    const StageWash& m_wash;
    bool m_compact;
    NowHeadlineModel m_model;
    bool m_hasItem = false;
    QString m_outgoing;
    double m_switch = 1; // progress of the headline switch
    std::unique_ptr<ui::Animation> m_switchAnimation;
    QAbstractButton* m_swap;
    SwapsInFlight m_swaps;
};

// "Heat · Round · 2 of 5 · 3:10 left" under the headline of an item of a round.
class NowPlanLine final : public QWidget {
    Q_OBJECT
public:
    NowPlanLine(NowTabInputs& inputs, QWidget* parent = nullptr);

    const std::optional<QString>& text() const { return m_text; }
    int rebuilds() const { return m_rebuilds; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    NowTabInputs& m_in;
    std::optional<QString> m_text;
    int m_rebuilds = 0;
};

// The rail under the countdown: tap or drag to seek, ±15 s for assistive technology and the arrow
// keys ("now-seek", one slider "Position in song").
class NowSeekRail final : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        double value = 0;
        // Where the song stands and its length, in whole seconds: the slider's value to assistive technology.
        double seconds = 0, lengthSeconds = 0;
        bool enabled = false;
        bool dragging = false;
        QString current, up, down;
        std::function<void(std::optional<double>)> preview;
        std::function<void(double)> commit;
        std::function<void(Millis)> nudge;
    };

    explicit NowSeekRail(QWidget* parent = nullptr);

    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    // The accessibility actions: +15 s and −15 s, only while enabled.
    void stepUp();
    void stepDown();
    // Ends a drag without seeking (Escape, or the rail going away mid-drag).
    void cancelDrag();

    QSize sizeHint() const override { return {240, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Fields m_fields;
    bool m_pressed = false;
    bool m_dragging = false;
    double m_pressX = 0;
    double m_lastFraction = 0;
};

// The countdown with "LEFT" and the seek rail, or the clap wait of a clap break.
class NowClock final : public QWidget {
    Q_OBJECT
public:
    NowClock(NowTabInputs& inputs, bool compact, QWidget* parent = nullptr);

    const NowClockModel& model() const { return m_model; }
    const NowClockPreview& preview() const { return m_preview; }
    NowSeekRail* rail() const { return m_rail; }
    int repaints() const { return m_repaints; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void setPreview(std::optional<double> fraction);
    void commit(double fraction);
    void nudge(Millis delta);
    void seekTo(std::int64_t positionMs);
    int clockHeight() const;

    NowTabInputs& m_in;
    bool m_compact;
    NowClockPreview m_preview;
    NowClockModel m_model;
    NowSeekRail* m_rail;
    int m_repaints = 0;
};

// One round tempo step button: a tap steps once and commits; a long press steps at once and every
// 180 ms until released, then commits the speed reached. Held into a limit it turns disabled, which
// ends the hold and commits.
class TempoStepper final : public QAbstractButton {
    Q_OBJECT
public:
    TempoStepper(audio::PlayerController& player, Scheduler& scheduler, int step, QWidget* parent = nullptr);
    ~TempoStepper() override;

    void setLook(const QString& label, bool enabled, double diameter);
    int step() const { return m_step; }
    bool holding() const { return m_hold.holding(); }
    // The speed one step away from the player's speed now.
    double next() const;
    // The stepper leaves the screen: a running repeat stops without a commit.
    void leave() { m_hold.dropHold(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void stepOnce();

    audio::PlayerController& m_player;
    Scheduler& m_scheduler;
    int m_step;
    double m_diameter = 60;
    ui::StepHold m_hold;
    std::unique_ptr<Timer> m_longPress;
    bool m_pressed = false;
    double m_enabledMix = 1; // 1 enabled look, 0 disabled look; animated over 200 ms
    std::unique_ptr<ui::Animation> m_mixAnimation;
};

// The tempo row: slower, the readout, faster.
class NowTempo final : public QWidget {
    Q_OBJECT
public:
    NowTempo(NowTabInputs& inputs, const AudioDeviceHolder& device, bool compact, QWidget* parent = nullptr);

    const NowTempoModel& model() const { return m_model; }
    TempoStepper* slower() const { return m_slower; }
    TempoStepper* faster() const { return m_faster; }
    ui::TempoReadout* readout() const { return m_readout; }

private:
    void refresh();

    NowTabInputs& m_in;
    const AudioDeviceHolder& m_device;
    bool m_compact;
    NowTempoModel m_model;
    bool m_modelKnown = false;
    TempoStepper* m_slower;
    ui::TempoReadout* m_readout;
    TempoStepper* m_faster;
};

// Previous, play/pause and next ("now-prev", "now-play", "now-next").
class NowTransport final : public QWidget {
    Q_OBJECT
public:
    NowTransport(NowTabInputs& inputs, const AudioDeviceHolder& device, bool compact, QWidget* parent = nullptr);

    StageRoundButton* previous() const { return m_prev; }
    StageRoundButton* playPause() const { return m_play; }
    StageRoundButton* next() const { return m_next; }

private:
    void refresh();

    NowTabInputs& m_in;
    const AudioDeviceHolder& m_device;
    bool m_compact;
    struct Look {
        bool playing = false;
        bool canControl = false;
        bool isBreak = false;
        bool filler = false;
        bool operator==(const Look&) const = default;
    };
    Look m_look;
    StageRoundButton* m_prev;
    StageRoundButton* m_play;
    StageRoundButton* m_next;
};

// "UP NEXT" and the next entry, with "Swap" for a random pick.
class NowUpNext final : public QWidget {
    Q_OBJECT
public:
    NowUpNext(NowTabInputs& inputs, QWidget* parent = nullptr);

    const NowUpNextModel& model() const { return m_model; }
    QAbstractButton* swapButton() const { return m_swap; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    NowTabInputs& m_in;
    NowUpNextModel m_model;
    bool m_known = false;
    QAbstractButton* m_swap;
    SwapsInFlight m_swaps;
};

// The idle panel: "Nothing playing", a hint, the status line and "Open Music".
class NowIdle final : public QWidget {
    Q_OBJECT
public:
    NowIdle(NowTabInputs& inputs, const AudioDeviceHolder& device, QWidget* parent = nullptr);

    QPushButton* openMusic() const { return m_openMusic; }

private:
    QPushButton* m_openMusic;
};

// The body for the box it gets: the fill or the scroll layout, compact or not.
class NowBody final : public QWidget {
    Q_OBJECT
public:
    NowBody(NowTabInputs& inputs, const AudioDeviceHolder& device, const StageWash& wash, QWidget* parent = nullptr);

    const NowLayout& layout() const { return m_layout; }
    bool hasItem() const { return m_hasItem; }
    int rebuilds() const { return m_rebuilds; }
    NowHeader* header() const { return m_header; }
    NowHeadline* headline() const { return m_headline; }
    NowPlanLine* planLine() const { return m_plan; }
    NowClock* clock() const { return m_clock; }
    NowTempo* tempo() const { return m_tempo; }
    NowTransport* transport() const { return m_transport; }
    StageStatusLine* statusLine() const { return m_status; }
    NowUpNext* upNext() const { return m_upNext; }
    NowIdle* idle() const { return m_idle; }
    QWidget* danceChips() const { return m_chips; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void build();

    NowTabInputs& m_in;
    const AudioDeviceHolder& m_device;
    const StageWash& m_wash;
    bool m_hasItem = false;
    bool m_built = false;
    NowLayout m_layout;
    int m_rebuilds = 0;
    QWidget* m_page = nullptr;
    QPointer<NowHeader> m_header;
    QPointer<NowHeadline> m_headline;
    QPointer<NowPlanLine> m_plan;
    QPointer<NowClock> m_clock;
    QPointer<NowTempo> m_tempo;
    QPointer<NowTransport> m_transport;
    QPointer<StageStatusLine> m_status;
    QPointer<NowUpNext> m_upNext;
    QPointer<NowIdle> m_idle;
    QPointer<QWidget> m_chips;
};

class NowTab final : public QWidget {
    Q_OBJECT
public:
    explicit NowTab(NowTabInputs inputs, QWidget* parent = nullptr);
    ~NowTab() override;

    NowBody* body() const { return m_body; }
    ui::KeepAwake* keepAwake() const { return m_keepAwake; }
    // The wash the pieces colour themselves from (the headline's colour).
    const StageWash& wash() const { return m_wash; }
    // The glow's colour and opacity now.
    quint32 glowColor() const { return m_glowColor; }
    double glowOpacity() const { return m_glowOpacity; }
    const AudioDeviceHolder& audioDevice() const { return *m_device; }
    // Whether the wash or the glow is moving.
    bool animating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool unseen() const;
    void followTint();
    void finishAnimations();
    void followShown();
    void setCurrent(std::optional<quint32> tint);

    NowTabInputs m_in;
    std::unique_ptr<AudioDeviceHolder> m_device;
    StageWash m_wash;
    ui::AmbientTintBuilder* m_tint;
    ui::KeepAwake* m_keepAwake;
    NowBody* m_body;
    bool m_hasItem = false;
    // The tween of the wash: from the colour shown towards the target (none: the surface, clear).
    std::optional<quint32> m_target;
    quint32 m_from = 0, m_to = 0;
    quint32 m_glowColor = 0;
    bool m_colorKnown = false;
    double m_glowOpacity = 0, m_glowFrom = 0, m_glowTo = 0;
    bool m_hidden = false; // hidden since it was last shown (another tab shows)
    std::unique_ptr<ui::Animation> m_washAnimation;
    std::unique_ptr<ui::Animation> m_glowAnimation;
};

// The tab as the room view's page; the view owns it.
QWidget* makeNowTab(NowTabInputs inputs, QWidget* parent = nullptr);

} // namespace fc::screens
