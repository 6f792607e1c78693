#pragma once
// The round buttons of the now-playing bar: the play/pause disc, previous and next, and the speed
// reset. All act through the player controller; none keeps playback state of its own.

#include "screens/nowplaying/player_selection.h"
#include "util/time/clock.h"

#include <QAbstractButton>

#include <functional>
#include <memory>
#include <optional>

namespace fc::audio {
class PlayerController;
}
namespace fc::ui {
class Animation;
}

namespace fc::screens {

// The press feedback of a round button: it shrinks to `pressedScale` while held and back after,
// over 110 ms on an ease-out cubic curve (at once without an animation driver up the tree).
class PressFeedback final : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kDuration{110};

    PressFeedback(QAbstractButton* button, double pressedScale);
    ~PressFeedback() override;

    double scale() const { return m_scale; }

private:
    void animateTo(double target);

    QAbstractButton* m_button;
    double m_pressedScale;
    double m_scale = 1;
    std::unique_ptr<ui::Animation> m_animation;
};

// The filled disc. Enabled: primary with a soft glow; disabled: the highest surface container and
// presses do nothing. Its tooltip and accessible name are "Pause (Space)" or "Play (Space)".
class PlayPauseButton final : public QAbstractButton {
    Q_OBJECT
public:
    PlayPauseButton(double size, std::function<void()> onToggle, QWidget* parent = nullptr);

    void setLook(bool playing, bool enabled);
    bool playing() const { return m_playing; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    bool m_playing = false;
    PressFeedback* m_press;
};

// The disc over the player: shows (playing when controllable, controllable) and toggles.
class PlayPauseWatcher final : public QWidget {
    Q_OBJECT
public:
    PlayPauseWatcher(audio::PlayerController& player, double size, QWidget* parent = nullptr);

    PlayPauseButton* button() const { return m_button; }
    int rebuilds() const { return *m_rebuilds; }
    QSize sizeHint() const override;

private:
    PlayPauseButton* m_button;
    std::shared_ptr<int> m_rebuilds;
};

// A transparent round icon button, always enabled; its tooltip is also its accessible name.
class TransportIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Fields {
        QString tooltip;
        std::function<void()> onPressed;
        char16_t icon = 0;
        std::optional<quint32> color{}; // on-surface when absent
        double size = 56;
        double iconSize = 32;
    };
    explicit TransportIconButton(Fields fields, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Fields m_fields;
    bool m_hovered = false;
    PressFeedback* m_press;
};

// 48 × 48, restart icon, "Reset speed to 1.00×"; enabled only with an action.
class SpeedResetButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SpeedResetButton(QWidget* parent = nullptr);

    void setOnReset(std::function<void()> onReset);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onReset;
};

// Previous and next as the bar's layouts build them.
TransportIconButton* makePreviousButton(audio::PlayerController& player, QWidget* parent);
TransportIconButton* makeNextButton(audio::PlayerController& player, QWidget* parent);

// Glyphs of the interface's icon font used by the bar.

} // namespace fc::screens
