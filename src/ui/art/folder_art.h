#pragma once
// The generated cover of a library folder: a gradient in the colour of its dance (or of the dances
// inside it, or of the dance folder it sits in), a short glyph ("W" for a waltz folder, the
// folder's initials otherwise) and, for folders with songs and a known tempo, a row of bars whose
// number grows with the tempo. The user's hue, text and picture are laid over the automatic art.
//
// FolderArtIndex computes and caches the art of a whole library object; the library holders
// replace the object on every change, so each change gets a new index and no cache goes stale. A
// new index takes over from the previous one what the change cannot have touched: the songs by
// folder when the song records are the same, and the art of folders with no changed folder above,
// below or at them when the tree is the same.

#include "protocol/track.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace fc::ui {

struct FolderArtSpec {
    QList<double> hues;              // 1 to 4 wheel hues of the gradient, in order
    QString glyph;                   // dance glyph, initials or the user's art text
    quint32 seed = 0;                // places the highlight and phases the tempo bars
    std::optional<double> bpm;       // sets the number of tempo bars
    int trackCount = 0;              // songs in the folder and all its sub-folders; 0 draws it muted
    std::optional<QString> imageUrl; // the folder's own picture, as stored (may be relative)
    bool aiPending = false;          // a server-drawn picture is being made

    // The art of a bare name (folders outside any library, dance lists): full colour, no bars.
    static FolderArtSpec fromName(const QString& name);
    // A copy with the user's settings over it: a hue replaces all hues, a non-blank text the glyph;
    // the picture and the pending flag are replaced as given (none clears the picture).
    FolderArtSpec withCustom(bool aiPending, std::optional<std::int64_t> hue, std::optional<QString> imageUrl,
                             std::optional<QString> text) const;

    bool operator==(const FolderArtSpec&) const = default;
};

// The glyph of a canonical dance ("waltz" -> "W"), or none.
std::optional<QString> danceGlyph(const QString& canonical);
// Initials of a folder name: parts split on white space, "/", "_" and "-"; one part gives its
// first two user-perceived characters, more give the first of the first two parts, upper-cased;
// "?" for a blank name.
QString folderArtInitials(const QString& name);
// Bars at a tempo: 6 at 60 BPM or slower, 20 at 220 or faster.
int tempoBarCount(double bpm);

class FolderArtIndex {
public:
    // `previous`, the index of an earlier library value, only saves work (see above).
    explicit FolderArtIndex(const protocol::Library& library, const FolderArtIndex* previous = nullptr);

    // The automatic art, cached; none when the id is not a folder of the library.
    std::optional<FolderArtSpec> autoSpecFor(const QString& folderId) const;
    // The automatic art with the folder's own hue, text, picture and drawing state over it.
    std::optional<FolderArtSpec> specFor(const QString& folderId) const;
    // The colour seed of the songs of a folder: its name when that names a dance, else the dance
    // of the nearest dance folder above it, else its name; none for none or an unknown id.
    std::optional<QString> colorSeedFor(const std::optional<QString>& folderId) const;

private:
    using Id = std::string;
    const protocol::Folder* folder(const Id& id) const;
    FolderArtSpec compute(const protocol::Folder& folder) const;
    std::optional<QString> danceAncestor(const protocol::Folder& folder) const;
    QList<double> dancesInside(const Id& id) const;
    const std::vector<const protocol::Track*>& subtree(const Id& id) const;
    void carryOver(const FolderArtIndex& previous);
    // The dance a folder's name names, cached per record.
    const std::optional<QString>& danceOf(const protocol::Folder& folder) const;
    using SongsByFolder = std::unordered_map<std::optional<Id>, std::vector<const protocol::Track*>>;

    std::unordered_map<Id, protocol::Ptr<protocol::Folder>> m_folders;
    std::unordered_map<std::optional<Id>, std::vector<const protocol::Folder*>> m_children;
    std::shared_ptr<const SongsByFolder> m_songs;
    protocol::PtrList<protocol::Folder> m_keepFolders; // the library's lists, to compare the next value with
    // The song records the lists above point into; shared with the previous index when the same.
    std::shared_ptr<const protocol::PtrList<protocol::Track>> m_keepSongs;

    mutable std::unordered_map<const protocol::Folder*, std::optional<QString>> m_dances;
    mutable std::unordered_map<Id, FolderArtSpec> m_autoSpecs;
    mutable std::unordered_map<Id, FolderArtSpec> m_specs;
    using Subtrees = std::unordered_map<Id, std::shared_ptr<const std::vector<const protocol::Track*>>>;
    // The songs below each folder: those earlier indexes of the same tree worked out (shared, read
    // only) and those this one works out.
    std::shared_ptr<const Subtrees> m_keptSubtrees;
    mutable Subtrees m_subtrees;
};

// The index of a library object: one per object, kept as long as the object lives.
std::shared_ptr<const FolderArtIndex> folderArtIndex(const protocol::Ptr<protocol::Library>& library);
// Takes `index`, made elsewhere (a worker) for `library`, as that object's index unless it has one.
void adoptFolderArtIndex(const protocol::Ptr<protocol::Library>& library, std::shared_ptr<const FolderArtIndex> index);

// Publishes a library and the server's HTTP base address to the widgets under `host`. Widgets
// that look something up through it repaint when the library object is replaced or the address
// text changes.
class FolderArtScope final : public QObject {
    Q_OBJECT
public:
    explicit FolderArtScope(QWidget* host);

    void setLibrary(protocol::Ptr<protocol::Library> library);
    void setHttpBase(std::optional<QString> httpBase);
    const protocol::Ptr<protocol::Library>& library() const { return m_library; }
    const std::optional<QString>& httpBase() const { return m_httpBase; }

    // The nearest scope at or above `context`, or null.
    static FolderArtScope* of(const QWidget* context);
    static std::optional<FolderArtSpec> specOf(const QWidget* context, const QString& folderId);
    static std::optional<QString> colorSeedOf(const QWidget* context, const std::optional<QString>& folderId);
    static std::optional<QString> httpBaseOf(const QWidget* context);

signals:
    void changed();

private:
    QPointer<QWidget> m_host;
    protocol::Ptr<protocol::Library> m_library;
    std::optional<QString> m_httpBase;
};

// The bars of a tempo along the bottom of the art; nothing below 56 px.
void paintTempoBars(QPainter& painter, const QRectF& box, double bpm, quint32 seed);
// The glyph's box: its width and height as fractions of the tile, placed at (-0.76, -0.2).
QRectF folderGlyphBox(const QRectF& box, const QString& glyph);
void paintFolderArt(QPainter& painter, const QRectF& box, const FolderArtSpec& spec);
// The plain colour of the art's gradient, shown in its place for the frames before it is drawn.
QColor folderArtStandIn(const FolderArtSpec& spec);

class FolderArt final : public QWidget {
public:
    explicit FolderArt(FolderArtSpec spec, QWidget* parent = nullptr);
    void setSpec(FolderArtSpec spec);
    const FolderArtSpec& spec() const { return m_spec; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FolderArtSpec m_spec;
};

} // namespace fc::ui
