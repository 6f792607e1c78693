#pragma once
// The choice of break music as the screens hold it: silence, one uploaded song for every break, a
// playlist, or a random song from a folder (one pick for every break, or a fresh one per break).
// Rooms and plans store it as three ids and a flag; resolveFillerFromIds turns those into a choice,
// showFillerPicker lets the user make one in the library source picker, FillerSummaryCard shows one
// and FillerSameSongToggle switches a folder choice between its two ways. Break music is always
// made of uploaded songs.

#include "ui/pickers/library_source_picker.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <variant>

class QLabel;

namespace fc::ui {

class AppSegmentedChoice;

struct FillerNone {
    bool operator==(const FillerNone&) const = default;
};
// Equal by the song's id: the same song read again is the same choice.
struct FillerTrack {
    protocol::Ptr<protocol::UploadTrack> track;
    std::string id() const { return track ? track->id() : std::string(); }
    bool operator==(const FillerTrack& other) const { return id() == other.id(); }
};
struct FillerPlaylist {
    protocol::Ptr<protocol::Playlist> playlist;
    std::string id() const { return playlist ? playlist->id() : std::string(); }
    bool operator==(const FillerPlaylist& other) const { return id() == other.id(); }
};
struct FillerFolder {
    std::string folderId;
    QString name;
    bool sameSong = false;

    FillerFolder withSameSong(bool same) const { return {folderId, name, same}; }
    bool operator==(const FillerFolder& other) const { return folderId == other.folderId && sameSong == other.sameSong; }
};
using FillerPick = std::variant<FillerNone, FillerTrack, FillerPlaylist, FillerFolder>;

inline bool isFillerNone(const FillerPick& pick) { return std::holds_alternative<FillerNone>(pick); }

// The ids a choice is stored as.
struct FillerIds {
    std::optional<std::string> trackId;
    std::optional<std::string> playlistId;
    std::optional<std::string> folderId;
    bool sameSong = false;
};
FillerIds fillerIdsOf(const FillerPick& pick);

// A choice from stored ids, the first that names something winning: the uploaded song (only once
// the library has arrived; a streaming song with that id does not count), the playlist, the folder
// (with its current name). Empty ids count as absent; a stored choice that names nothing left reads
// as silence. The stored ids themselves are never touched.
FillerPick resolveFillerFromIds(const protocol::Ptr<protocol::Library>& library,
                                const protocol::PtrList<protocol::Playlist>& playlists,
                                const std::optional<std::string>& folderId, const std::optional<std::string>& playlistId,
                                const std::optional<std::string>& trackId, bool sameSong = false);

// Where the picker opens for a current choice (nothing for silence), and what a pick becomes: a
// streaming song gives nothing; re-picking the folder already chosen keeps its same-song setting,
// another folder starts without it.
std::optional<LibrarySourcePick> fillerToPick(const FillerPick& current);
std::optional<FillerPick> fillerFromPick(const LibrarySourcePick& pick, const FillerPick& current);

// Opens the library source picker for break music and completes with the new choice, or nothing
// when dismissed (which the caller treats as no change).
QCoro::Task<std::optional<FillerPick>> showFillerPicker(QWidget* context, LibrarySourcePickerInputs inputs,
                                                        FillerPick current);

// What the summary card shows for a choice.
struct FillerCardText {
    char16_t icon = 0;
    QString title;
    QString secondLine; // empty: no second line
};
FillerCardText fillerCardText(const FillerPick& pick);

// A rounded tile describing one choice; it has no action of its own.
class FillerSummaryCard final : public QWidget {
    Q_OBJECT
public:
    explicit FillerSummaryCard(FillerPick pick, QWidget* parent = nullptr);
    void setPick(FillerPick pick);
    // Shows a text of the owner's own (music this library cannot describe).
    void setText(FillerCardText text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitText();

    FillerCardText m_text;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_second;
};

// "Fresh each break" / "Same song" for a folder choice. The owner keeps the choice: a change is only
// reported, and shows once the owner calls setFolder.
class FillerSameSongToggle final : public QWidget {
    Q_OBJECT
public:
    FillerSameSongToggle(FillerFolder folder, std::function<void(FillerFolder)> onChanged, QWidget* parent = nullptr);
    void setFolder(FillerFolder folder);
    AppSegmentedChoice* choice() const { return m_choice; }

private:
    FillerFolder m_folder;
    std::function<void(FillerFolder)> m_onChanged;
    AppSegmentedChoice* m_choice;
};

} // namespace fc::ui

Q_DECLARE_METATYPE(fc::ui::FillerPick)
