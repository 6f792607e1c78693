#pragma once
// Around the queue panel's timeline: the header (the room's playback settings bar; in the desktop
// queue workspace also the workspace summary bar and a divider), the floating actions in the
// timeline's lower right corner (the "Now playing" pill, add a break, open the queue workspace,
// clear the queue), the fade at the timeline's bottom edge, and the operations behind the actions:
// a break after the playing entry, the clear question, and the add-song browser.
//
// The settings bar and the summary bar are built elsewhere; the header keeps an empty place for each
// until setSettingsBar / setSummaryBar put it there.

#include "protocol/room.h"

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace fc::ui {
class GlyphButton;
}

namespace fc::screens {

class FollowPill;
class QueuePanel;

// The header above the timeline: 2 px above, 6 px below.
class QueuePanelHeader final : public QWidget {
    Q_OBJECT
public:
    explicit QueuePanelHeader(bool workspaceMode, QWidget* parent = nullptr);

    // Puts the room's playback settings bar in its place (the one there before is deleted; null
    // empties the place).
    void setSettingsBar(QWidget* bar);
    // Puts the workspace summary bar in its place the same way; only in workspace mode (outside it
    // the bar is deleted).
    void setSummaryBar(QWidget* bar);
    QWidget* settingsBar() const { return m_settings; }
    QWidget* summaryBar() const { return m_summary; }

private:
    static void replace(QVBoxLayout* place, QPointer<QWidget>& held, QWidget* bar);

    QVBoxLayout* m_settingsPlace;
    QVBoxLayout* m_summaryPlace = nullptr;
    QPointer<QWidget> m_settings;
    QPointer<QWidget> m_summary;
};

// What the floating actions show and call; empty callbacks are not offered.
struct TimelineActionsInputs {
    bool showFollowPill = false;
    bool hasActive = false;
    bool canClear = false;
    bool offersAddBreak = false;
    bool offersOpenWorkspace = false;
    bool operator==(const TimelineActionsInputs&) const = default;
};

struct TimelineActionsCallbacks {
    std::function<void()> onResumeFollow;
    std::function<void()> onOpenWorkspace;
    // Neither a length nor a mode: the room's break defaults.
    std::function<void(std::optional<std::int64_t> durationMs, std::optional<protocol::SpacerMode> mode)> onAddBreak;
    std::function<void()> onClear;
    // The room's default break length (0 without a room), for the menu's first entry.
    std::function<std::int64_t()> defaultBreakMs;
};

// The floating actions: the pill, then one rounded container of buttons; as narrow as its content
// and hidden when it shows nothing.
class TimelineActions final : public QWidget {
    Q_OBJECT
public:
    explicit TimelineActions(TimelineActionsCallbacks callbacks, QWidget* parent = nullptr);

    void setInputs(const TimelineActionsInputs& inputs);
    const TimelineActionsInputs& inputs() const { return m_inputs; }
    // Whether anything shows.
    bool isEmpty() const;
    QSize sizeHint() const override;
    // The add-break button's menu (for keys and tests): chooses entry 0 (the default break) or 1
    // (the clap break).
    void chooseBreak(int entry);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> openBreakMenu();
    void rebuild();

    TimelineActionsCallbacks m_callbacks;
    TimelineActionsInputs m_inputs;
    QHBoxLayout* m_row;
    QWidget* m_pillTarget;
    FollowPill* m_pill;
    QWidget* m_buttons;
    ui::GlyphButton* m_addBreak;
    ui::GlyphButton* m_openWorkspace;
    ui::GlyphButton* m_clear;
};

// Fades the last 56 px of `view` into the background behind it (none at 112 px or less), kept up to
// date as it resizes; `enabled` off removes the fade.
void setBottomFade(QWidget* view, bool enabled);
// Whether a fade is on `view` now.
bool hasBottomFade(const QWidget* view);

// The operations behind the actions, each checking that the panel is still there after it waits.
// A break right after the active entry (at the end without one); "Couldn't add a break — try
// again." when it does not arrive.
QCoro::Task<> addBreakNext(QPointer<QueuePanel> panel, std::optional<std::int64_t> durationMs = std::nullopt,
                           std::optional<protocol::SpacerMode> mode = std::nullopt);
// "Clear the queue?" with the number of entries; on "Clear queue" the room's queue is cleared.
QCoro::Task<> confirmClearQueue(QPointer<QueuePanel> panel);
// The library source picker ("Add a song"): a song is queued, a folder or a playlist queues a
// random song from it.
QCoro::Task<> showAddSongBrowse(QPointer<QueuePanel> panel);

} // namespace fc::screens
