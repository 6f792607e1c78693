#pragma once
// The scrub row of the now-playing bar: the time played, back 15 s, the scrub area (a plain slider,
// or the song's waveform once its peaks are there), forward 15 s and the time left or the length.
// While the item loads a thin loading row takes its place. Only the row watches the position; what
// it shows and sends comes from readout_rules.h.

#include "screens/nowplaying/bar_services.h"
#include "screens/nowplaying/readout_rules.h"
#include "services/waveform_peaks.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace fc::ui {
class Animation;
class WaveformScrub;
} // namespace fc::ui

namespace fc::screens {

// A round 48 × 48 button with one icon at 20 (drawn mirrored for forward); its tooltip is its
// accessible name. Without an action it is disabled and dimmed to 38 %.
class ScrubSkipButton final : public QAbstractButton {
    Q_OBJECT
public:
    ScrubSkipButton(char16_t icon, bool mirrored, const QString& tooltip, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_icon;
    bool m_mirrored;
    std::function<void()> m_onTap;
};

// One clock: a 56 × 48 box whose text shrinks to fit (never grows), anchored at one side. A tap
// switches the clock mode. Its accessible name is its label, its description its text.
class ScrubClock final : public QAbstractButton {
    Q_OBJECT
public:
    ScrubClock(Qt::Alignment anchor, QWidget* parent = nullptr);
    void setReadout(const QString& text, const QString& label, bool strong);
    bool strong() const { return m_strong; }
    QSize sizeHint() const override { return {56, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment m_anchor;
    bool m_strong = false;
};

// The plain slider: track 6 high, thumb radius 9, inset by its 22 px overlay on both sides. A press
// or drag reports the fraction under the pointer, the release the last one; the arrow keys skip.
class ScrubSlider final : public QAbstractSlider {
    Q_OBJECT
public:
    explicit ScrubSlider(QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    // `onCancel`: the press ended without a release (hidden or disabled meanwhile).
    void setCallbacks(std::function<void(double)> onDrag, std::function<void(double)> onEnd,
                      std::function<void(int)> onSkip, std::function<void()> onCancel);
    QSize sizeHint() const override { return {200, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The value follows every tick for assistive technology; the thumb's pixel decides the paint.
    void sliderChange(SliderChange change) override;

private:
    double fractionAt(double x) const;
    // The device pixel column the thumb's centre stands in at `fraction`.
    double thumbPixel(double fraction) const;
    void cancelPress();

    double m_fraction = 0;
    bool m_pressed = false;
    double m_last = 0;
    std::function<void(double)> m_onDrag, m_onEnd;
    std::function<void(int)> m_onSkip;
    std::function<void()> m_onCancel;
};

// The row itself; the watcher gives it new inputs.
class ScrubRow final : public QWidget {
    Q_OBJECT
public:
    ScrubRow(BarServices services, ScrubRowInputs inputs, QWidget* parent = nullptr);
    ~ScrubRow() override;

    void setInputs(ScrubRowInputs inputs);
    const ScrubRowInputs& inputs() const { return m_in; }

    // The drag as the scrub areas report it.
    void dragTo(double fraction);
    void dragEnd(double fraction);
    void skip(int seconds);
    // A seek to `position`, held within the song; nothing while the row is disabled.
    void seekTo(Millis position);

    std::optional<double> dragValue() const { return m_drag; }
    bool showsWaveform() const { return m_peaks != nullptr; }
    ScrubClock* leftClock() const { return m_left; }
    ScrubClock* rightClock() const { return m_right; }
    ScrubSkipButton* backButton() const { return m_back; }
    ScrubSkipButton* forwardButton() const { return m_forward; }
    ScrubSlider* slider() const { return m_slider; }
    ui::WaveformScrub* waveform() const { return m_waveform; }
    // The bubble over the scrub area while dragging (hidden otherwise).
    QWidget* bubble() const { return m_bubble.data(); }
    // The bubble's bottom centre in the scrub area's coordinates.
    QPointF bubbleAnchor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void apply(const ScrubDragResult& result);
    void refresh();
    void loadPeaks();
    void placeBubble();
    QWidget* scrubArea() const;

    BarServices m_services;
    ScrubRowInputs m_in;
    std::optional<double> m_drag;
    // A drag the row dropped (new item, disabled, peaks arrived): the rest of that gesture, its
    // release included, is ignored, so it never seeks the new song.
    bool m_dropped = false;
    WaveformPeaksPtr m_peaks;
    ScrubClock* m_left;
    ScrubClock* m_right;
    ScrubSkipButton* m_back;
    ScrubSkipButton* m_forward;
    ScrubSlider* m_slider;
    QWidget* m_waveformBox;
    ui::WaveformScrub* m_waveform;
    QPointer<QWidget> m_bubble;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The row while the item loads: a thin indeterminate bar and "Loading…".
class ScrubLoadingRow final : public QWidget {
    Q_OBJECT
public:
    ScrubLoadingRow(ui::AnimationDriver& driver, QWidget* parent = nullptr);
    ~ScrubLoadingRow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ui::AnimationDriver& m_driver;
    std::unique_ptr<ui::Animation> m_sweep;
    double m_t = 0.3;
};

// Watches the five values of the player the row shows, the server address and the clock mode, and
// holds the row or the loading row in a box 48 high.
class ScrubRowWatcher final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    explicit ScrubRowWatcher(BarServices services, QWidget* parent = nullptr);

    ScrubRow* row() const { return m_row.data(); }
    ScrubLoadingRow* loadingRow() const { return m_loading.data(); }

signals:
    // A new row with its own controls stands here (after loading): its holder puts them back in
    // reading order.
    void rowReplaced();

private:
    void rebuild();

    BarServices m_services;
    QPointer<ScrubRow> m_row;
    QPointer<ScrubLoadingRow> m_loading;
};

} // namespace fc::screens
