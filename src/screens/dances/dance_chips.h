#pragma once
// The chips of the dance row: a chip's landing (idle, pending, done), the painted tappable part with
// its landing mark, a dance chip with its "more" button, and the Break chip.

#include "screens/dances/dance_row_rules.h"
#include "ui/theme/motion.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace fc::screens {

// The chips' height; the strip that holds them is as tall.
inline constexpr int kDanceChipHeight = 48;

// The name of the folder a dance stands for; empty without one.
QString danceFolderName(const DanceChoice& choice);

// A chip's landing: idle, pending while its action runs, done for 1.2 s after a success.
class ChipLandingState final : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kDoneFor{1200};

    ChipLandingState(Scheduler& scheduler, QObject* parent);
    ~ChipLandingState() override;

    ChipLanding landing() const { return m_landing; }
    // Ignored while pending; otherwise drops a pending reset, shows pending and runs `action`.
    void land(std::function<QCoro::Task<bool>()> action);

signals:
    void changed();

private:
    static QCoro::Task<> run(QPointer<ChipLandingState> self, std::function<QCoro::Task<bool>()> action);
    void set(ChipLanding landing);

    Scheduler& m_scheduler;
    ChipLanding m_landing = ChipLanding::idle;
    std::unique_ptr<Timer> m_reset;
};

// The tappable part of a dance chip, or the Break chip: a custom-painted button with a landing mark.
class DanceChipButton : public QAbstractButton {
    Q_OBJECT
public:
    ChipLandingState& landingState() const { return *m_landing; }
    ChipLanding landing() const { return m_landing->landing(); }

protected:
    DanceChipButton(Scheduler& scheduler, QWidget* parent);
    void paintLandingMark(QPainter& painter, const QRectF& box, double spinnerSize, const std::function<void()>& idleMark);
    void paintFocus(QPainter& painter, const QRectF& pill);

private:
    void followLanding();

    ChipLandingState* m_landing;
    std::unique_ptr<ui::Animation> m_spinner;
    double m_spinnerAngle = 0;
};

class DanceChipTap final : public DanceChipButton {
    Q_OBJECT
public:
    DanceChipTap(Scheduler& scheduler, DanceChoice choice, QWidget* parent);

    const DanceChoice& choice() const { return m_choice; }
    void setChoice(DanceChoice choice);
    // Tap and menu actions, set by the chip.
    std::function<void()> onLongPress;

    QSize sizeHint() const override;

signals:
    // A new choice (a chip reused for another dance): its chip renames its "more" button.
    void choiceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont labelFont() const;
    QFont countFont() const;
    void describe();

    DanceChoice m_choice;
    Scheduler& m_scheduler;
    std::unique_ptr<Timer> m_longPress; // running while a press may still become a long press
    bool m_longPressed = false;
};

// A dance chip: the tappable part, a thin divider and the "more" button, on one pill.
class DanceChip final : public QWidget {
    Q_OBJECT
public:
    DanceChip(Scheduler& scheduler, DanceChoice choice, QWidget* parent);

    DanceChipTap* tapPart() const { return m_tap; }
    QAbstractButton* moreButton() const { return m_more; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DanceChipTap* m_tap;
    QAbstractButton* m_more;
};

class BreakChip final : public DanceChipButton {
    Q_OBJECT
public:
    BreakChip(Scheduler& scheduler, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace fc::screens
