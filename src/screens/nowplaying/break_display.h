#pragma once
// The bar's displays while a break is active: the large countdown (or clap prompt) with its
// transport row in a slot of the tier's height, the one-row display under the tabs while the
// library is searched, and the phone break bar, which opens the player sheet on a tap or an upward
// fling. Only the countdown and the one-row display follow the position.

#include "screens/nowplaying/bar_services.h"
#include "screens/nowplaying/phone_mini.h"
#include "screens/nowplaying/readout_rules.h"
#include "ui/theme/app_theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

class QLabel;

namespace fc::screens {

class PlayPauseWatcher;
class TransportIconButton;

// Text at a fixed size whose digits stand in cells of one width, so a ticking countdown does not
// jitter (the fonts here cannot be asked for tabular figures).
class TabularText final : public QWidget {
    Q_OBJECT
public:
    TabularText(const ui::TextStyle& style, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textWidth() const;

    ui::TextStyle m_style;
    QFont m_font;
    double m_cell = 0;
    QString m_text;
};

// The large countdown: "BREAK" over the time left, or the clap prompt with its hand.
class SpacerCountdownWatcher final : public QWidget {
    Q_OBJECT
public:
    explicit SpacerCountdownWatcher(BarServices services, QWidget* parent = nullptr);
    const CountdownLook& look() const { return m_look; }
    int updates() const { return *m_updates; }

private:
    void setLook(const CountdownLook& look);

    CountdownLook m_look;
    bool m_shown = false;
    QWidget* m_headerIcon;
    QLabel* m_header;
    QWidget* m_hand;
    QLabel* m_prompt;
    QLabel* m_countIn;
    TabularText* m_remaining;
    std::shared_ptr<int> m_updates;
};

// The countdown, 10 of space, and previous · play/pause · next.
class SpacerContent final : public QWidget {
    Q_OBJECT
public:
    explicit SpacerContent(BarServices services, QWidget* parent = nullptr);
    SpacerCountdownWatcher* countdown() const { return m_countdown; }
    TransportIconButton* nextButton() const { return m_next; }

private:
    SpacerCountdownWatcher* m_countdown;
    TransportIconButton* m_next;
};

// A box exactly `height` high (the slot less its padding) that clips the large display, centred.
class BreakSlot final : public QWidget {
    Q_OBJECT
public:
    explicit BreakSlot(BarServices services, QWidget* parent = nullptr);
    void setSlotHeight(int height);
    SpacerContent* content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    SpacerContent* m_content;
};

// One row: a tile, "Break"/"Clap break" over the time left or the clap state, play/pause and next.
class CompactSpacerContent final : public QWidget {
    Q_OBJECT
public:
    explicit CompactSpacerContent(BarServices services, QWidget* parent = nullptr);
    const CompactBreakLook& look() const { return m_look; }
    TransportIconButton* nextButton() const { return m_next; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CompactBreakLook m_look;
    QWidget* m_tile;
    QLabel* m_title;
    QLabel* m_subtitle;
    TransportIconButton* m_next;
};

// The phone break bar: one button, "Open full-screen player", at least 56 high, around the one-row
// display. A tap or an upward fling faster than 250 px/s calls the open-player hook.
class PhoneMiniSpacerContent final : public PhoneMiniTapArea {
    Q_OBJECT
public:
    explicit PhoneMiniSpacerContent(BarServices services, QWidget* parent = nullptr);
    CompactSpacerContent* content() const { return m_content; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    BarServices m_services;
    CompactSpacerContent* m_content;
};

} // namespace fc::screens
