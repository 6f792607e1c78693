#pragma once
// BeatPulse: makes its child (the cover artwork) breathe in time with the music. While the music
// plays, a tempo is known and no reduced motion is asked for, a frame clock of the animation driver
// runs: each frame computes the beat's phase from the player's position (or from the frame time
// alone without one), turns it into a pulse value (a quick swell over the first 12 % of the beat,
// a slow decay over the rest), scales the child about its centre by 1 + (peak scale − 1) × pulse
// and shows a glow of the glow colour behind it at that opacity. Otherwise the clock stops and the
// child rests at scale 1 without glow. The clock also stops while the widget is hidden (the bar
// behind the Now tab, say), and starts again when it shows.
//
// The child keeps a margin around it for the glow and the swell; only a change of the pulse value
// moves it or repaints.

#include "audio/rules/playback_readouts.h"
#include "ui/theme/motion.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace fc::ui {

class BeatPulse final : public QWidget {
    Q_OBJECT
public:
    // Room left around the child for the glow and the swell.
    static int glowMargin();

    // Takes `child` as its content. `driver` must outlive the widget.
    BeatPulse(AnimationDriver& driver, QWidget* child, QWidget* parent = nullptr);
    ~BeatPulse() override;

    // The effective tempo (song tempo × speed), or none.
    void setBpm(std::optional<double> bpm);
    // Whether the music plays.
    void setActive(bool active);
    // The player's position as it changes (none when the display has none).
    void setPosition(std::optional<Millis> position);
    void setSpeed(double speed);
    void setPeakScale(double scale);
    void setGlowColor(quint32 argb);
    void setCornerRadius(double radius);
    // Reads the reduced-motion setting again (call when it may have changed).
    void refreshMotion();

    bool running() const { return m_clock != nullptr; }
    double pulse() const { return m_pulse; }
    double phase() const { return m_phase.phase(); }
    double contentScale() const { return 1 + (m_peakScale - 1) * m_pulse; }
    QWidget* child() const { return m_child; }

signals:
    void pulseChanged(double pulse);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sync();
    void tick(Millis elapsed);
    void applyPulse(double pulse);
    void placeChild();
    QRectF baseRect() const;
    QRect contentRect() const;
    static int glowPad();
    const QImage& glowImage(const QSize& content);

    AnimationDriver& m_driver;
    QPointer<QWidget> m_child;
    std::unique_ptr<Animation> m_clock;
    audio::BeatPhase m_phase;
    std::optional<double> m_bpm;
    bool m_active = false;
    bool m_shown = false;
    double m_speed = 1.0;
    double m_peakScale = 1.03;
    quint32 m_glowColor = 0xFF000000;
    double m_cornerRadius = 12;
    double m_pulse = 0;
    int m_glowAlpha = 0;
    std::map<std::pair<int, int>, QImage> m_glows; // by content size
};

} // namespace fc::ui
