#pragma once
// The desktop queue workspace's own pieces around the timeline: the summary bar over the playback
// settings bar (the queue's songs, breaks, rounds, heats and total time, and the way back to the
// compact console) and the side panel beside the timeline (what plays now and next, quick ways to
// add to the queue, and the queue's heats and rounds with the time of the playing one).
//
// Both only read the room and call actions they are given; the queue panel binds them
// (queue_panel.cpp). Names and titles from the server are drawn as plain text.

#include "screens/queue/queue_workspace_rules.h"
#include "state/value_holder.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace fc::ui {
class AppPillFrame;
class GlyphButton;
class WrapRowLayout;
} // namespace fc::ui

namespace fc::screens {

using RoomValue = ValueHolder<protocol::Ptr<protocol::Room>>;

// One figure of the summary bar: a fully rounded pill with a 14 px icon and the label in small
// text with tabular figures.
class QueueWorkspaceMetric final : public QWidget {
    Q_OBJECT
public:
    QueueWorkspaceMetric(char16_t icon, const QString& label, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    char16_t icon() const { return m_icon; }

private:
    char16_t m_icon;
    QString m_label;
    ui::AppPillFrame* m_pill;
};

// The bar at the top of the workspace: the table-rows tile, "Queue workspace", the metric pills
// (wrapping onto further lines when narrow) and, with `onClose`, the button back to the compact
// console. Follows the room.
class QueueWorkspaceSummaryBar final : public QWidget {
    Q_OBJECT
public:
    QueueWorkspaceSummaryBar(const RoomValue& room, std::function<void()> onClose, QWidget* parent = nullptr);

    const QueueWorkspaceSummary& summary() const { return m_summary; }
    // The pills shown now, in order.
    std::vector<QueueWorkspaceMetric*> metrics() const;
    // The close button; null without a close action.
    QAbstractButton* closeButton() const;

private:
    void refresh();

    const RoomValue& m_room;
    std::function<void()> m_onClose;
    QueueWorkspaceSummary m_summary;
    bool m_built = false;
    QWidget* m_metricBox;
    ui::WrapRowLayout* m_metricRow;
    ui::GlyphButton* m_close = nullptr;
};

// A 17 px icon and the label in bold.
class WorkspacePanelHeader final : public QWidget {
    Q_OBJECT
public:
    WorkspacePanelHeader(char16_t icon, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_icon;
    QString m_label;
};

// The now or next row: the label in a 46 px column, and beside it the entry's title over its
// second line, each on one line; highlighted with the primary colour when `active`.
class WorkspaceNowNextRow final : public QWidget {
    Q_OBJECT
public:
    WorkspaceNowNextRow(const QString& label, protocol::Ptr<protocol::QueueItem> item, bool active, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString title() const { return m_title; }
    std::optional<QString> subtitle() const { return m_subtitle; }
    bool active() const { return m_active; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_title;
    std::optional<QString> m_subtitle;
    bool m_active;
};

// A compact outlined button with a 17 px icon and the label; named by its label.
class WorkspaceActionButton final : public QPushButton {
    Q_OBJECT
public:
    WorkspaceActionButton(char16_t icon, const QString& label, std::function<void()> action, QWidget* parent = nullptr);
};

// One line of the structure list: the group's icon, its title over its detail; highlighted when
// the playing entry belongs to it.
class WorkspaceGroupRow final : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceGroupRow(QueueWorkspaceGroup group, QWidget* parent = nullptr);

    const QueueWorkspaceGroup& group() const { return m_group; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QueueWorkspaceGroup m_group;
};

// What the side panel's buttons call; the now-playing button shows only with its action and an
// entry playing.
struct QueueWorkspaceSidePanelActions {
    std::function<void()> addSong = {};
    std::function<void()> playFiles = {};
    std::function<void()> addBreak = {};
    std::function<void()> nowPlaying = {};
};

// The panel beside the timeline, in a vertically scrolling rounded box: "Live queue" with the now
// and next rows and "Now playing", "Add" with its three buttons, and "Structure" with the first 12
// heats and rounds. Follows the room and the active position (in whole seconds); it changes its
// rows only when what they show changes, and keeps its buttons (and their focus) throughout. While
// hidden it follows nothing and catches up when shown.
class QueueWorkspaceSidePanel final : public QWidget {
    Q_OBJECT
public:
    QueueWorkspaceSidePanel(const RoomValue& room, const ValueHolder<std::int64_t>& positionMs, QueueWorkspaceSidePanelActions actions,
                            QWidget* parent = nullptr);
    ~QueueWorkspaceSidePanel() override;

    WorkspaceNowNextRow* nowRow() const { return m_nowRow; }
    WorkspaceNowNextRow* nextRow() const { return m_nextRow; }
    // The "Now playing" button (hidden when nothing plays or without its action).
    QPushButton* nowPlayingButton() const { return m_nowPlaying; }
    std::vector<WorkspaceGroupRow*> groupRows() const;
    // "No rounds or heats in this queue." or "+ <n> more"; empty when neither shows.
    QString structureNote() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    // How many times the rows were made again (what they show changed).
    int rowBuilds() const { return m_rowBuilds; }
    // How many times what the rows show was worked out.
    int refreshes() const { return m_refreshes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Shown;
    void refresh();

    const RoomValue& m_room;
    const ValueHolder<std::int64_t>& m_position;
    QueueWorkspaceSidePanelActions m_actions;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rows;      // the now and next rows
    QVBoxLayout* m_groupList; // the structure lines
    WorkspaceNowNextRow* m_nowRow = nullptr;
    WorkspaceNowNextRow* m_nextRow = nullptr;
    QPushButton* m_nowPlaying;
    QLabel* m_note;
    std::unique_ptr<Shown> m_shown;
    int m_rowBuilds = 0;
    int m_refreshes = 0;
    bool m_stale = false; // the room or position changed while hidden
};

class QueuePanel;

// Puts the summary bar into the panel's header (closing with the panel's onCloseWorkspace) and the
// side panel into its side-panel slot, with the panel's own actions: the add-song browser, the
// queue's file picker, a break after the playing entry, and back to the playing entry.
void installQueueWorkspace(QueuePanel& panel);

} // namespace fc::screens
