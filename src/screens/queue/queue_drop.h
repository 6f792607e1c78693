#pragma once
// Audio files put into the room's queue without saving them in a library: dropped from the desktop
// onto the queue panel (they land between the two rows they were released between, with placeholder
// rows standing there while they upload) or picked in the system's file picker; a second picker
// uploads songs into the user's library instead. Under the timeline the panel shows how many uploads
// run (QueueUploadChip) and the last upload error (QueueUploadErrorLine).
//
// A drop's placeholders belong to its generation of the panel's OsDropController: the hooks of the
// upload (nothing usable, expanded, one failed) and the clear 5 s after it act only while that
// generation is still the current one, so a slow first drop never clears or reshapes a later drop's
// placeholders.

#include "actions/queue_actions.h"
#include "ui/dragdrop/os_drop_controller.h"
#include "ui/theme/motion.h"
#include "util/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace fc::screens {

class QueuePanel;

class QueueFileDrops final : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kPlaceholderClear{5000};

    explicit QueueFileDrops(QueuePanel& panel);

    // The insert index (0 to the queue's length) of a drop at window position `y`: the rows on
    // screen as slots (a collapsed group is one slot), before the first whose middle lies below.
    int insertIndexForGlobalY(double y) const;
    // The drop region's release handler.
    void onOsDrop(const ui::OsDropRelease& release, const QList<DropItem>& paths);
    // Uploads the dropped paths at `insertIndex` (appended without one) and keeps the placeholders
    // of this drop's generation in step.
    QCoro::Task<> handleDrop(QList<DropItem> paths, std::optional<int> insertIndex);
    // Picker, then the files play from the queue (appended, no placeholders).
    QCoro::Task<> pickFilesAndUpload();
    // Picker, then the files go into the library's upload queue; the room's queue is untouched.
    QCoro::Task<> pickFilesIntoLibrary();

private:
    QueuePanel& m_panel;
    std::vector<std::unique_ptr<Timer>> m_clears;
};

// "Uploading <n>…" with a small spinner while at least one queue upload runs; nothing otherwise.
class QueueUploadChip final : public QWidget {
    Q_OBJECT
public:
    QueueUploadChip(QueueActions& actions, ui::AnimationDriver& animations, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QueueActions& m_actions;
    ui::AnimationDriver& m_animations;
    std::unique_ptr<ui::Animation> m_spin;
    double m_angle = 0;
};

// The last upload error under the timeline with a close button ("Dismiss"); nothing without one.
class QueueUploadErrorLine final : public QWidget {
    Q_OBJECT
public:
    explicit QueueUploadErrorLine(QueueActions& actions, QWidget* parent = nullptr);

private:
    void refresh();

    QueueActions& m_actions;
    QLabel* m_text;
};

} // namespace fc::screens
