#pragma once
// The dialogs through which the library manages the user's own playlists: add a song to a playlist
// (picked on a full-screen page, or a new one named on the spot), rename one, delete one. Each talks
// to the server and changes nothing locally: the pages show the result when the server's next
// playlists update arrives. Failures are error notices; nothing is reported once `context` is gone.

#include "services/library/playlists_api.h"
#include "session/session_values.h"
#include "state/topic_holders.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace fc::screens {

struct AddChoice;

// The route name of the picker page.
inline const QString kAddToPlaylistRoute = QStringLiteral("/playlists/add");

// Puts the song into a playlist the user picks, or into a new one.
QCoro::Task<void> showAddToPlaylistSheet(QWidget* context, const ServiceHolder<PlaylistsApi>& api, const PlaylistsNotifier& playlists,
                                         QString trackId, QString trackTitle);
QCoro::Task<void> renamePlaylistDialog(QWidget* context, const ServiceHolder<PlaylistsApi>& api, protocol::Ptr<protocol::Playlist> playlist);
QCoro::Task<void> deletePlaylistConfirm(QWidget* context, const ServiceHolder<PlaylistsApi>& api, protocol::Ptr<protocol::Playlist> playlist);

// Asks for a playlist's name ("Playlist name"; "Save", "Cancel"); the trimmed text, or none when
// cancelled.
QCoro::Task<std::optional<QString>> promptPlaylistName(QWidget* context, QString title, QString initial = {});

// Pushes the picker page for a song over `context`'s route stack as a full-screen dialog; completes
// with the choice, or none when it was closed without one. Fails without a route stack.
QCoro::Task<std::optional<AddChoice>> pickPlaylistFor(QWidget* context, const PlaylistsNotifier& playlists, QString trackTitle);

} // namespace fc::screens
