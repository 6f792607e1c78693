#pragma once
// The queue's first steps and its empty state, as widgets over queue_onboarding_rules.h:
//  - GettingStarted: the three-step ladder, in full (in place of an empty queue's list) or as a
//    card above a non-empty queue;
//  - QueueGestureTip: "Swipe … · Hold …", for devices without a mouse, dismissed for good;
//  - QueueGuidance: the slot above a non-empty queue, showing the card or the tip;
//  - QueueEmpty: "Queue is empty" with its three actions, the dance chips and, on large windows, the
//    room's join poster;
//  - QueueEmptyArea: the ladder or the empty queue, whichever the phase and the library call for.
// installQueueOnboarding puts the last two into a queue panel's guidance and empty-view slots, with
// the panel's own pick, upload and break actions.

#include "actions/upload_queue.h"
#include "protocol/room.h"
#include "screens/queue/queue_onboarding_rules.h"
#include "state/interface_preferences.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace fc::ui {
class AppEmptyState;
}

namespace fc::screens {

class QueuePanel;

// What the onboarding views read; every reference must outlive them.
struct QueueOnboardingInputs {
    LadderPhaseNotifier& phase;
    // The signed-in user's own library (none while it loads).
    const ValueHolder<protocol::Ptr<protocol::Library>>& library;
    const ValueHolder<protocol::Ptr<protocol::Room>>& room;
    const ValueHolder<UploadQueueState, NeverEqual>& uploads;
    QueueGestureTipDismissedNotifier& tipDismissed;
    // Selects the room's Music destination.
    std::function<void()> openMusic;
    // The dance chip row in its start mode (none: no chips).
    std::function<QWidget*(QWidget* parent)> danceChips = {};
    // The room's join poster with a 150 px code (none: no poster).
    std::function<QWidget*(QWidget* parent)> joinPoster = {};
};

// The actions a queue panel binds.
struct QueueOnboardingActions {
    // Pick audio files and upload them into the library.
    std::function<void()> onUpload;
    // Pick audio files and play them through the queue without saving them.
    std::function<void()> onPickFiles;
    // A break after the playing entry.
    std::function<void()> onAddBreak;
};

// The three-step ladder. Once it has been on screen for a frame it starts the ladder (idle →
// active); built while the queue has entries and the room plays, it shows nothing and finishes the
// ladder after that frame, if it is still on screen.
class GettingStarted final : public QWidget {
    Q_OBJECT
public:
    GettingStarted(QueueOnboardingInputs& inputs, QueueOnboardingActions actions, bool asCard, QWidget* parent = nullptr);

    bool asCard() const { return m_asCard; }
    const LadderPlan& plan() const { return m_plan; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void finishAfterFrame();
    QWidget* makeStep(const LadderStep& step, QWidget* parent);
    QWidget* makeAction(const LadderStep& step, QWidget* parent);

    QueueOnboardingInputs& m_in;
    QueueOnboardingActions m_actions;
    bool m_asCard;
    bool m_finishScheduled = false;
    bool m_startScheduled = false;
    bool m_hiddenToFinish = false;
    LadderPlan m_plan;
    bool m_built = false;
    QWidget* m_steps = nullptr;
    QVBoxLayout* m_stepsLayout = nullptr;
};

// "Swipe left to remove, right to play next · Hold for song settings". Hidden when dismissed, or when
// a mouse was connected when it was made.
class QueueGestureTip final : public QWidget {
    Q_OBJECT
public:
    QueueGestureTip(QueueGestureTipDismissedNotifier& dismissed, bool hasMouse, QWidget* parent = nullptr);

    // Whether it has anything to show.
    bool shows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QueueGestureTipDismissedNotifier& m_dismissed;
    bool m_hasMouse;
};

// Above a non-empty queue: the ladder's card while the ladder is active, else the gesture tip. It
// hides itself when it shows neither.
class QueueGuidance final : public QWidget {
    Q_OBJECT
public:
    // `hasMouse` is asked each time the tip would be built (none: no mouse).
    QueueGuidance(QueueOnboardingInputs& inputs, QueueOnboardingActions actions, std::function<bool()> hasMouse,
                  QWidget* parent = nullptr);

    GuidanceContent content() const { return m_content; }
    // The card or the tip while shown, else null.
    QWidget* shown() const { return m_shown; }

private:
    void sync();

    QueueOnboardingInputs& m_in;
    QueueOnboardingActions m_actions;
    std::function<bool()> m_hasMouse;
    GuidanceContent m_content = GuidanceContent::nothing;
    bool m_synced = false;
    QWidget* m_shown = nullptr;
};

// "Queue is empty": the empty state with "Open Music", "Play files without saving" and "Add break",
// the dance chips in their start mode, and the room's join poster on expanded and studio windows
// with at least 560 px of height.
class QueueEmpty final : public QWidget {
    Q_OBJECT
public:
    QueueEmpty(QueueOnboardingInputs& inputs, QueueOnboardingActions actions, QWidget* parent = nullptr);

    // Null without a poster factory.
    QWidget* joinPoster() const { return m_poster; }
    bool showsJoinPoster() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePoster();

    QWidget* m_column = nullptr;
    ui::AppEmptyState* m_empty = nullptr;
    QWidget* m_poster = nullptr;
    QWidget* m_posterGap = nullptr;
};

// In place of an empty queue's list: the full ladder while it shows, else the empty queue. Each is
// made anew when the choice changes.
class QueueEmptyArea final : public QWidget {
    Q_OBJECT
public:
    QueueEmptyArea(QueueOnboardingInputs& inputs, QueueOnboardingActions actions, QWidget* parent = nullptr);

    QueueAreaContent content() const { return m_content; }
    QWidget* shown() const { return m_shown; }

private:
    void sync();

    QueueOnboardingInputs& m_in;
    QueueOnboardingActions m_actions;
    QueueAreaContent m_content = QueueAreaContent::list;
    QWidget* m_shown = nullptr;
};

// Fills the panel's guidance and empty-view slots. `inputs` must outlive the panel.
void installQueueOnboarding(QueuePanel& panel, QueueOnboardingInputs& inputs);

} // namespace fc::screens
