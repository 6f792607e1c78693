#pragma once
// The full-screen player sheet of small windows: a sheet route, nearly the window's height, with the
// large pulsing cover (or the break countdown in its place), the title block with the tempo badge,
// the scrub row, the transport and speed controls, the up-next line and the status footnote. It
// opens from the phone mini bar, with the cover flying in, and from the phone break bar, without.
// It closes with its collapse button, Escape, a tap above it, or by itself when playback ends while
// it is the top route.

#include "screens/nowplaying/bar_services.h"
#include "screens/nowplaying/break_display.h"
#include "screens/nowplaying/cover_flight.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "screens/nowplaying/player_selection.h"
#include "screens/nowplaying/scrub_row.h"
#include "screens/nowplaying/speed_controls.h"
#include "screens/nowplaying/transport_buttons.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QScrollArea;

namespace fc::ui {
class AmbientTintBuilder;
class Animation;
class Route;
} // namespace fc::ui

namespace fc::screens {

// Opens the sheet on the route stack of `context`'s root view and completes when it has closed (at
// once without a stack). `coverFrom` is the mini cover's global rectangle the cover flies from;
// it is dropped when reduced motion is asked for.
QCoro::Task<void> showExpandedPlayerSheet(QWidget* context, BarServices services, std::optional<QRectF> coverFrom = std::nullopt);

// The effective tempo in a pill: the number over "BPM"; nothing without a source tempo.
class NowPlayingBpmBadge final : public QWidget {
    Q_OBJECT
public:
    NowPlayingBpmBadge(audio::PlayerController& player, protocol::Ptr<protocol::Track> song, QWidget* parent = nullptr);
    const std::optional<int>& value() const { return m_value; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    protocol::Ptr<protocol::Track> m_song;
    std::optional<int> m_value;
};

// The sheet's page: covers the route's layer; the box takes the bottom 0.92 of it.
class ExpandedPlayerSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    ExpandedPlayerSheet(BarServices services, std::optional<QRectF> coverFrom, QWidget* parent = nullptr);
    ~ExpandedPlayerSheet() override;

    QWidget* box() const { return m_box; }
    // What the sheet shows now (null when it does not show it).
    CoverFlight* coverFlight() const { return m_coverFlight.data(); }
    QWidget* breakBox() const { return m_breakBox.data(); }
    SpacerCountdownWatcher* countdown() const { return m_countdown.data(); }
    NowPlayingBpmBadge* badge() const { return m_badge.data(); }
    ScrubRowWatcher* scrubRow() const { return m_scrub.data(); }
    SpeedSliderWatcher* speedSlider() const { return m_speed.data(); }
    PlayPauseWatcher* playPause() const { return m_playPause.data(); }
    TransportIconButton* collapseButton() const { return m_collapse.data(); }
    QWidget* titleLabel() const { return m_title.data(); }
    // The top colour of the box's gradient now (the surface colour without a tint).
    quint32 topColor() const { return m_topColor; }
    int rebuilds() const { return m_rebuilds; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Selection {
        protocol::Ptr<protocol::QueueItem> item;
        audio::PlaybackSupport support = audio::PlaybackSupport::uploaded;
        bool adjustable = false;
        bool operator==(const Selection&) const = default;
    };

    // What the built content shows of a selection besides its texts. A selection of another face
    // builds the content again; one of the same face (the same entry published again, its song's
    // title or artist edited) changes the texts where they stand, so the widgets and the focus stay.
    struct Face {
        std::string itemId;
        std::optional<std::string> trackId;
        audio::PlaybackSupport support = audio::PlaybackSupport::uploaded;
        bool adjustable = false;
        bool hasArtist = false;
        std::optional<double> bpm;
        std::optional<std::string> cover;
        std::optional<StreamingPillSpec> pill;
        bool operator==(const Face&) const = default;
    };
    static Face faceOf(const Selection& selection);

    void build();
    // Shows the selection's title and artist in the labels that stand.
    void refreshTexts();
    void placeBox();
    void closeSelf();
    void updateTint();
    std::optional<QString> httpBase() const;
    QSize areaSize() const;
    // The space inside the box's padding, which the content fills.
    QSize pageSizeNow() const;
    double coverSideNow() const;

    BarServices m_services;
    std::optional<QRectF> m_coverFrom;
    Selection m_selection;
    QWidget* m_box;
    QScrollArea* m_scroll;
    QPointer<TransportIconButton> m_collapse;
    QPointer<QWidget> m_content;
    QPointer<CoverFlight> m_coverFlight;
    QPointer<QWidget> m_breakBox;
    QPointer<SpacerCountdownWatcher> m_countdown;
    QPointer<NowPlayingBpmBadge> m_badge;
    QPointer<ScrubRowWatcher> m_scrub;
    QPointer<SpeedSliderWatcher> m_speed;
    QPointer<PlayPauseWatcher> m_playPause;
    QPointer<QWidget> m_title;
    QPointer<QLabel> m_artist;
    double m_builtSide = -1;
    int m_builtHeight = -1;
    ui::AmbientTintBuilder* m_tint;
    quint32 m_topColor = 0, m_topFrom = 0, m_topTo = 0;
    bool m_topKnown = false;
    std::unique_ptr<ui::Animation> m_topAnimation;
    int m_rebuilds = 0;
};

} // namespace fc::screens
