#pragma once
// The layouts the now-playing bar shows while a song is active: the hero layout of a tall console,
// the compact layout and the one-row layout under the phone tabs while the library is searched,
// with the cover that pulses to the beat and the switcher that swaps the song row when the item or
// its song changes. None of them watches the position: only the pulse follows it.

#include "protocol/room.h"
#include "screens/nowplaying/bar_services.h"
#include "screens/nowplaying/player_selection.h"
#include "util/time/clock.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fc::audio {
class PlayerController;
}
namespace fc::ui {
class AnimationDriver;
class Animation;
class BeatPulse;
class CoverImage;
} // namespace fc::ui

namespace fc::screens {

class PlayPauseWatcher;
class HeroSpeedRow;
class ScrubRowWatcher;
class StatusFootnote;
class PlaybackContextLine;
class SpeedSliderWatcher;


// The cover in a square of `size`, swelling with the beat while the song plays.
class PulsingArtwork final : public QWidget {
    Q_OBJECT
public:
    PulsingArtwork(BarServices services, protocol::Ptr<protocol::Track> song, std::optional<QString> httpBase, double size,
                   double radius, QWidget* parent = nullptr);

    ui::BeatPulse* pulse() const { return m_pulse; }
    ui::CoverImage* cover() const { return m_cover; }
    int rebuilds() const { return *m_rebuilds; }
    QSize sizeHint() const override;

private:
    ui::BeatPulse* m_pulse;
    ui::CoverImage* m_cover;
    std::shared_ptr<int> m_rebuilds;
};

// Shows one song row at a time. A new key brings in a new row over 450 ms: the leaving row (a
// picture of it) fades out over the first half and the entering row fades in over the second.
class SongRowSwitcher final : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kDuration{450};

    SongRowSwitcher(ui::AnimationDriver& driver, QWidget* parent = nullptr);
    ~SongRowSwitcher() override;

    // Shows `row` under `key`; the same key as now keeps the row on screen and discards `make`.
    void switchTo(const QString& key, const std::function<QWidget*()>& make);
    const QString& key() const { return m_key; }
    QWidget* row() const { return m_row; }
    // The two opacities now (leaving 0 once it has gone).
    double leavingOpacity() const;
    double enteringOpacity() const;
    bool switching() const { return m_animation != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setProgress(double t);

    ui::AnimationDriver& m_driver;
    QString m_key;
    QPointer<QWidget> m_row;
    QImage m_leaving;
    double m_t = 1;
    std::unique_ptr<ui::Animation> m_animation;
};

// What an active layout shows.
struct ActiveSong {
    protocol::Ptr<protocol::QueueItem> item;
    protocol::Ptr<protocol::Track> song;
    audio::PlaybackSupport support = audio::PlaybackSupport::uploaded;
    bool speedAdjustable = false;
    std::optional<QString> httpBase;
};

enum class ActiveLayoutKind { hero, compact, searchCompact };

// One of the three active layouts.
class ActiveLayout final : public QWidget {
    Q_OBJECT
public:
    ActiveLayout(BarServices services, ActiveLayoutKind kind, ActiveSong song, QWidget* parent = nullptr);

    ActiveLayoutKind kind() const { return m_kind; }
    // The song in the row changed (same layout): the switcher takes it.
    void setSong(ActiveSong song);
    SongRowSwitcher* switcher() const { return m_switcher; }
    PlayPauseWatcher* playPause() const;
    // Whether the compact layout's speed control sits beside the transport.
    bool speedBesideTransport() const { return m_speedBeside; }
    // The readouts (none in the one-row layout).
    ScrubRowWatcher* scrubRow() const;
    StatusFootnote* footnote() const;
    PlaybackContextLine* contextLine() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeRow(const ActiveSong& song);
    void buildHero();
    void buildCompact();
    void buildSearch();
    void arrangeCompactControls();
    // Tab reads the layout top down as it stands, also after a part made new controls (a song's row,
    // the position row once a song has loaded).
    void keepReadingOrder();

    BarServices m_services;
    ActiveLayoutKind m_kind;
    ActiveSong m_song;
    SongRowSwitcher* m_switcher = nullptr;
    QPointer<PlayPauseWatcher> m_playPause;
    QPointer<ScrubRowWatcher> m_scrub;
    QPointer<StatusFootnote> m_footnote;
    QWidget* m_transport = nullptr;
    QWidget* m_speed = nullptr;
    QWidget* m_controls = nullptr;
    bool m_speedBeside = false;
    bool m_arranged = false;
};

} // namespace fc::screens
