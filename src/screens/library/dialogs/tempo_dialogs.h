#pragma once
// The tempo dialogs: the correct-BPM dialog sets a song's manual tempo, typed or tapped along with
// the beat; the target-BPM dialogs set the tempo a folder's songs, or one song, play at when
// queued. Each completes with a result, or nothing when dismissed (Cancel, Escape, a click
// outside); a result whose tempo is none clears the stored value.
//
// The handlers open them over the library screen and hand a result to the screen's LibraryActions;
// without a library service they show nothing. Nothing is sent for a dismissed dialog.

#include "protocol/track.h"
#include "util/time/clock.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace fc::screens {

class LibraryScreen;

struct CorrectBpmResult {
    std::optional<double> bpm; // none: drop the manual tempo, use the detected one
};
struct TargetBpmResult {
    std::optional<double> bpm; // none: clear the target
};

// Taps are timed by `clock`.
QCoro::Task<std::optional<CorrectBpmResult>> showCorrectBpmDialog(QWidget* context, const Clock& clock,
                                                                  protocol::Ptr<protocol::Track> song);
QCoro::Task<std::optional<TargetBpmResult>> showFolderTargetBpmDialog(QWidget* context, Scheduler& scheduler,
                                                                      protocol::Ptr<protocol::Folder> folder);
QCoro::Task<std::optional<TargetBpmResult>> showTrackTargetBpmDialog(QWidget* context, Scheduler& scheduler,
                                                                     protocol::Ptr<protocol::Track> song);

// The screen's handlers: LibraryActions' correctTrackBpm, setTrackTargetBpm and setFolderTargetBpm
// with a result's tempo.
QCoro::Task<> correctTrackBpm(LibraryScreen& screen, protocol::Ptr<protocol::Track> song);
QCoro::Task<> setTrackTargetBpm(LibraryScreen& screen, protocol::Ptr<protocol::Track> song);
QCoro::Task<> setFolderTargetBpm(LibraryScreen& screen, protocol::Ptr<protocol::Folder> folder);

} // namespace fc::screens
