#pragma once
// DanceChipRow: a one-line strip of chips, one per dance of the library in view. A tap on a chip
// queues a random song of that dance to play next (and starts it when the room is idle); its "more"
// button or a long press opens a small sheet: play one now, keep the dance going (in another
// member's library: queue three of it), open its folder in the library. In its `next` form the
// strip starts with a Break chip that puts a break after the current song. The empty queue shows the
// `start` form; the Now tab picks the form from what plays.
//
// Each chip shows how its tap lands: a spinner while the action runs, then a check mark for 1.2 s
// after a success; a tap while pending is ignored. Failures show a notice while the row is still
// there. All queue work goes through DanceQueueActions; the row keeps nothing beyond its chips'
// landing marks and rebuilds when the user, the viewed member or either library changes.
//
// Accessible: each chip's tappable part is a button "Play a <label> next" whose value says
// "Adding…" or "Added" (announced when it changes), with "More for <label>" as its hint; the more
// button is "More for <label>"; the Break chip is "Add a break next". The tappable parts carry the
// object names "dance-chip-<folder id>" and "break-chip".

#include "actions/dance_queue_actions.h"
#include "screens/dances/dance_row_rules.h"
#include "session/connection_state.h"
#include "session/viewed_library.h"
#include "state/navigation_signals.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "ui/theme/motion.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;

namespace fc::screens {

// What the row reads and drives; every reference must outlive the row and the actions it starts.
struct DanceRowInputs {
    const ValueHolder<ConnectionState>& connection;
    // The member whose library the library screen shows (none: the own).
    const ValueHolder<std::optional<std::string>>& viewedOwner;
    const ViewedLibraryNotifier& viewedLibrary;
    const LibraryNotifier& library;
    // The dance actions' inputs; their scheduler also times the chips' check marks.
    DanceQueueInputs dances;
    LibraryFolderJumpSignal& folderJump;
    RoomDestinationNotifier& destination;
};

// The library whose dances the row offers and its owner, read from the holders now.
DanceLibrary watchDanceLibrary(const DanceRowInputs& inputs);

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
    QTimer m_longPressTimer;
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

// The horizontal strip of chips, its ends fading through an alpha mask while content lies beyond.
class FadingStrip final : public QScrollArea {
    Q_OBJECT
public:
    explicit FadingStrip(QWidget* parent = nullptr);

    QHBoxLayout* chips() const { return m_chips; }
    FadingEdgeFlags edges() const { return m_edges; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void onMetrics(bool force = false);
    void applyMask();

public:
    class AlphaMask;

    QHBoxLayout* m_chips;
    class AlphaMask* m_mask;
    FadingEdgeFlags m_edges;
};

class DanceChipRow final : public QWidget {
    Q_OBJECT
public:
    DanceChipRow(DanceRowInputs inputs, DanceChipMode mode, QWidget* parent = nullptr);

    DanceChipMode mode() const { return m_mode; }
    const DanceLibrary& shownLibrary() const { return m_shown; }
    FadingStrip* strip() const { return m_strip; }
    // The Break chip (next mode only) and the dance chips in their order.
    BreakChip* breakChip() const { return m_breakChip; }
    QList<DanceChip*> danceChips() const;

private:
    void sync();
    void rebuild();

    DanceRowInputs m_in;
    DanceChipMode m_mode;
    DanceLibrary m_shown;
    bool m_built = false;
    QWidget* m_body;
    QLabel* m_header;
    FadingStrip* m_strip;
    BreakChip* m_breakChip = nullptr;
    std::map<std::string, QPointer<DanceChip>> m_chips;
};

} // namespace fc::screens
