#pragma once
// The choice of break music, and the picker that chooses it: no music, one uploaded song, a playlist,
// or a random song from a folder (with the flag that keeps one song for the whole break).

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

class QWidget;

namespace fc::ui {

struct FillerNone {
    bool operator==(const FillerNone&) const = default;
};
struct FillerTrack {
    QString trackId;
    bool operator==(const FillerTrack&) const = default;
};
struct FillerPlaylist {
    QString playlistId;
    bool operator==(const FillerPlaylist&) const = default;
};
struct FillerFolder {
    QString folderId;
    bool sameSong = false;
    bool operator==(const FillerFolder&) const = default;
};
using FillerPick = std::variant<FillerNone, FillerTrack, FillerPlaylist, FillerFolder>;

inline bool isFillerNone(const FillerPick& pick) { return std::holds_alternative<FillerNone>(pick); }

// What the picker offers: the uploaded songs, playlists and folders of the library, by id and name.
struct FillerSource {
    QString id;
    QString name;
};
struct FillerSources {
    QList<FillerSource> songs;
    QList<FillerSource> playlists;
    QList<FillerSource> folders;
};

// What a source chosen in the picker becomes: picking the folder already chosen keeps its
// same-song flag; any other folder starts without it.
enum class FillerSourceKind { none, song, playlist, folder };
FillerPick fillerPickOf(FillerSourceKind kind, const QString& id, const FillerPick& current);

// Opens the source picker for break music as a sheet over `context`'s window and completes with the
// choice, or with nothing when the sheet is dismissed.
QCoro::Task<std::optional<FillerPick>> showFillerPicker(QWidget* context, FillerPick current, FillerSources sources);

} // namespace fc::ui

Q_DECLARE_METATYPE(fc::ui::FillerPick)
