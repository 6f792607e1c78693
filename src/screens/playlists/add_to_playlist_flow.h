#pragma once
// The add-to-playlist flow without its widgets: pick a playlist (or ask for a new one's name and
// create it), add the song, report the outcome. The sheet in playlists_dialogs.h runs it with the
// picker page and the name prompt as its steps; tests run it with scripted steps.

#include "services/library/playlists_api.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fc::screens {

// What the picker page closes with: a playlist (id and name), or, both empty, a new playlist.
struct AddChoice {
    std::string playlistId;
    std::string name;
    bool isNew() const { return playlistId.empty(); }
    // The form the log shows.
    QString text() const;
    friend bool operator==(const AddChoice&, const AddChoice&) = default;
};

struct AddToPlaylistSteps {
    // Shows the picker; none when it was closed without a choice. May fail.
    std::function<QCoro::Task<std::optional<AddChoice>>()> pick;
    // Asks for the new playlist's name (trimmed); none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> askName;
    // Whether the calling view is still shown: nothing is reported or asked once it is gone.
    std::function<bool()> shown;
    // A notice: an outcome (information) or a failure (error).
    std::function<void(const QString& text, bool error)> notify;
};

// Puts the song into the chosen playlist, creating a new one first when asked. Without `api`
// (nobody signed in) it reports that and stops. Every failure is reported once and ends the flow;
// a playlist created before a failed add stays.
QCoro::Task<void> runAddToPlaylist(std::shared_ptr<PlaylistsApi> api, QString trackId, AddToPlaylistSteps steps);

} // namespace fc::screens
