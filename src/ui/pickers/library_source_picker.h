#pragma once
// The one sheet in which the user chooses where music comes from: a folder of the own library (or
// the whole library), one song, one of the own playlists, or nothing. The caller says what may be
// chosen with a LibrarySourcePickerConfig and receives a LibrarySourcePick, or nothing when the sheet
// is dismissed. The sheet always browses the signed-in user's own library and playlists, never a
// member's shared library, and changes nothing on the server itself.

#include "protocol/track.h"
#include "session/connection_state.h"
#include "state/interface_preferences.h"
#include "state/topic_holders.h"

#include <qcoro/qcorotask.h>
#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <variant>

class QWidget;

namespace fc::ui {

// What the sheet offers. Immutable; the six configurations the app opens it with are below.
struct LibrarySourcePickerConfig {
    QString title;
    QString subtitle;        // one muted line under the title; empty shows none
    bool showNone = false;   // the none row
    QString noneLabel;       // "Silence" unless set
    QString noneSubtitle;    // "No audio plays — just silence." unless set; empty shows no line
    bool allowLibraryRoot = true;
    // The pick-this-folder row's label for a scope name ("Library" at the top level).
    std::function<QString(const QString&)> folderCtaLabel;
    bool allowTracks = false;
    bool allowPlaylists = false;
    bool uploadsOnly = false;
    bool countUploadsOnly = false;
    // This folder and everything below it are hidden from the browser and the recent folders.
    std::optional<std::string> excludeFolderId;

    static LibrarySourcePickerConfig make(QString title, bool allowTracks, bool allowPlaylists, bool uploadsOnly,
                                          bool countUploadsOnly);

    // The configurations the app opens the picker with.
    static LibrarySourcePickerConfig roundSlotSource();
    static LibrarySourcePickerConfig presetMatch(const QString& danceName);
    static LibrarySourcePickerConfig socialDanceSource();
    static LibrarySourcePickerConfig breakMusic();
    static LibrarySourcePickerConfig queueAddSong();
    // Moving songs (no folder excluded) or a folder (that folder excluded) in the library.
    static LibrarySourcePickerConfig libraryMove(std::optional<std::string> movedFolderId);
};

// "Random from <name>".
QString defaultFolderCta(const QString& scopeName);

// The result: one of the own playlists, a folder (none: the whole library, named "Library"), one
// song, or nothing (the none row). The playlist and the song are the holders' own records.
struct LibrarySourcePickPlaylist {
    protocol::Ptr<protocol::Playlist> playlist;
};
struct LibrarySourcePickFolder {
    std::optional<std::string> id;
    QString name; // may be empty in an initial pick a caller builds
};
struct LibrarySourcePickTrack {
    protocol::Ptr<protocol::Track> track;
};
struct LibrarySourcePickNone {};
using LibrarySourcePick =
    std::variant<LibrarySourcePickPlaylist, LibrarySourcePickFolder, LibrarySourcePickTrack, LibrarySourcePickNone>;

// The holders the sheet reads, and the recent folders it records picks in.
struct LibrarySourcePickerInputs {
    const LibraryNotifier& library;
    const PlaylistsNotifier& playlists;
    RecentFoldersNotifier& recentFolders;
    const ValueHolder<ConnectionState>& connection;
};

// Records a folder as recently used for the signed-in user; none, an empty id or no signed-in user
// records nothing.
void recordPick(const LibrarySourcePickerInputs& inputs, const std::optional<std::string>& folderId);

// Which mode and folder the sheet opens in for an initial pick (nothing is marked as chosen): a
// playlist opens the playlist list when playlists may be picked; a folder opens that folder; a song
// opens its folder.
struct PickerOpening {
    bool playlistMode = false;
    std::optional<std::string> scope;
};
PickerOpening pickerOpeningFor(const LibrarySourcePickerConfig& config, const std::optional<LibrarySourcePick>& initial);

// The playlists the playlist list offers, in the holder's order: with `uploadsOnly` only those with
// at least one item, every one of them an uploaded song.
protocol::PtrList<protocol::Playlist> pickablePlaylists(const protocol::PtrList<protocol::Playlist>& playlists,
                                                        bool uploadsOnly);

// Opens the picker as a resizable in-window sheet over `context`'s window (70 % of the window's
// height; dragged between 40 % and 95 %) and completes with the pick, or nothing when dismissed.
QCoro::Task<std::optional<LibrarySourcePick>> showLibrarySourcePicker(QWidget* context, LibrarySourcePickerInputs inputs,
                                                                      LibrarySourcePickerConfig config,
                                                                      std::optional<LibrarySourcePick> initial = {});

} // namespace fc::ui

Q_DECLARE_METATYPE(fc::ui::LibrarySourcePick)
