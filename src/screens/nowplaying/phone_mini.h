#pragma once
// The phone mini bar: the slim row the now-playing bar shows in its mini tier (under the tabs of
// narrow windows, and in any bar too short for the compact tier). One tappable part holds the cover,
// the title with a subtitle, play/pause and next, and a 3 px progress bar; a tap or an upward fling
// opens the player sheet, from the place where the cover was last painted. Only the progress bar
// follows the position, and only the subtitle follows the speed.

#include "screens/nowplaying/now_playing_layouts.h"
#include "screens/nowplaying/player_sheet_rules.h"

#include <QAbstractButton>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace fc::screens {

class PhoneStatusFootnote;
class TransportIconButton;

// Holds one child at the top and follows the child's height over 220 ms (ease-out cubic), so a
// footnote coming or going grows and shrinks what holds it without a jump.
class SizeAnimatedSlot final : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kDuration{220};

    SizeAnimatedSlot(ui::AnimationDriver& driver, QWidget* child, QWidget* parent = nullptr);
    ~SizeAnimatedSlot() override;
    QWidget* child() const { return m_child; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    ui::AnimationDriver& m_driver;
    QWidget* m_child;
    double m_height = 0;
    double m_from = 0;
    double m_to = 0;
    bool m_known = false;
    std::unique_ptr<ui::Animation> m_animation;
};

// "Cha Cha · 120 BPM" under the title: body-small, muted, one line; follows the speed.
class PhoneMiniSubtitle final : public QWidget {
    Q_OBJECT
public:
    PhoneMiniSubtitle(audio::PlayerController& player, protocol::Ptr<protocol::QueueItem> item,
                      protocol::Ptr<protocol::Track> song, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The 3 px progress bar keyed "phone-mini-progress"; indeterminate while the song loads.
class PhoneMiniProgressWatcher final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 3;

    PhoneMiniProgressWatcher(audio::PlayerController& player, ui::AnimationDriver& driver, QWidget* parent = nullptr);
    ~PhoneMiniProgressWatcher() override;
    const MiniProgressLook& look() const { return m_look; }
    QSize sizeHint() const override { return {0, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply(const MiniProgressLook& look);
    void runSweep();

    ui::AnimationDriver& m_driver;
    MiniProgressLook m_look;
    bool m_known = false;
    double m_sweep = 0; // 0..1 through one pass of the indeterminate stripe
    std::unique_ptr<ui::Animation> m_clock;
};

// The part of the mini bar that opens the player: one button, "Open full-screen player", at least
// 56 high; a tap, Space or Enter, or an upward fling faster than 250 px/s opens it. The phone break
// bar is one too.
class PhoneMiniTapArea : public QAbstractButton {
    Q_OBJECT
public:
    PhoneMiniTapArea(std::function<void()> open, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_open;
    FlingTracker m_fling;
};

// The mini bar of an active song. `openPlayer` gets the place of the mini cover (none until it
// has been painted).
class PhoneMiniActive final : public QWidget {
    Q_OBJECT
public:
    using OpenPlayer = std::function<void(std::optional<QRectF> coverFrom)>;

    PhoneMiniActive(BarServices services, ActiveSong song, OpenPlayer openPlayer, QWidget* parent = nullptr);

    // The song in the row changed (same support kind): the switcher takes it.
    void setSong(ActiveSong song);
    const ActiveSong& song() const { return m_song; }
    PhoneMiniTapArea* tapArea() const { return m_tap; }
    SongRowSwitcher* switcher() const { return m_switcher; }
    PhoneMiniProgressWatcher* progress() const { return m_progress; }
    PhoneStatusFootnote* footnote() const { return m_footnote; }
    // In the row on screen now.
    PhoneMiniSubtitle* subtitle() const;
    PulsingArtwork* cover() const;
    PlayPauseWatcher* playPause() const;

private:
    QWidget* makeRow(const ActiveSong& song);

    BarServices m_services;
    ActiveSong m_song;
    OpenPlayer m_openPlayer;
    PhoneStatusFootnote* m_footnote;
    PhoneMiniTapArea* m_tap;
    SongRowSwitcher* m_switcher;
    PhoneMiniProgressWatcher* m_progress;
};

} // namespace fc::screens
