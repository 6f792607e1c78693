#pragma once
// The waveform of an uploaded song as a row of thin vertical bars, split into a played and an
// unplayed colour, on which a tap or a drag moves the playback position. Positions are reported as
// fractions of the song (0..1): onScrub while a drag goes on, onSeek on a tap and when a drag ends
// (with the last fraction the drag saw, wherever the pointer is let go). The now-playing bar's
// scrub row places it.

#include "services/waveform_peaks.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {

// Bars that fit `width`: one every 3.5 px, at least 1.
int waveformBarCount(double width);
// Bars drawn as played at `progress`: ceil(progress × bars), held in 0..bars.
int playedBarCount(double progress, int bars);
// The fraction of the song at `x` on a bar area `width` wide, held in 0..1 (0 for no width).
double waveformFraction(double x, double width);

class WaveformScrub final : public QWidget {
    Q_OBJECT
public:
    explicit WaveformScrub(QWidget* parent = nullptr);

    void setPeaks(WaveformPeaksPtr peaks);
    void setProgress(double progress);
    void setBarHeight(int height);
    void setOnScrub(std::function<void(double)> onScrub) { m_onScrub = std::move(onScrub); }
    void setOnSeek(std::function<void(double)> onSeek) { m_onSeek = std::move(onSeek); }
    // Left and Right on the focused waveform: a step back (-1) or forward (+1); the row decides how far.
    void setOnStep(std::function<void(int)> onStep) { m_onStep = std::move(onStep); }

    const WaveformPeaksPtr& peaks() const { return m_peaks; }
    double progress() const { return m_progress; }
    bool dragging() const { return m_dragging; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void cancelDrag();
    // The bars of the current peaks at the current size, as a mask; and a mask in one colour.
    QImage drawBars(int count, qreal ratio) const;
    static QImage tinted(const QImage& mask, quint32 colour);

    // What the two cached layers were drawn for.
    struct Layers {
        const WaveformPeaks* peaks = nullptr;
        QSize size;
        qreal ratio = 0;
        quint32 played = 0;
        quint32 unplayed = 0;
        bool operator==(const Layers&) const = default;
    };

    WaveformPeaksPtr m_peaks;
    Layers m_layersKey;
    QImage m_playedLayer;
    QImage m_unplayedLayer;
    double m_progress = 0;
    std::function<void(double)> m_onScrub;
    std::function<void(double)> m_onSeek;
    std::function<void(int)> m_onStep;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    double m_dragFraction = 0;
};

} // namespace fc::ui
