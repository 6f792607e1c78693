#pragma once
// Dance names: free text ("Slow Fox", "Cha-Cha-Cha!", "VW") resolved to one of 23 canonical dances
// through one alias table, and the best library folder for each dance of a plan.
//
// Every part of the client that asks which dance a text names goes through canonicalDance, so a
// folder, a round slot and a song title that name the same dance agree.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace fc::protocol {
class QueueItem;
}

namespace fc {

// The normal form dance names are compared in: lower case, common accents folded ("é" -> "e",
// "ß" -> "ss"), apostrophes dropped ("Rock'n'Roll" -> "rocknroll"), every other character that is
// not a-z or 0-9 turned into a blank, blanks collapsed and trimmed.
QString danceKey(const QString& text);

// The canonical dance the text names, or none. The whole text may be an alias ("Slow Fox" ->
// "foxtrot"); unless `exactOnly` is set, an alias may also stand anywhere in it as whole words
// ("2019 Latin Cha Cha Cha Mix" -> "cha cha"), longer aliases winning over shorter ones. Only the
// text's first 1,000 UTF-16 code units are read, however long it is.
std::optional<QString> canonicalDance(const QString& text, bool exactOnly = false);

// The dance style a name marks ("American Smooth", "Intl Latin"); American markers win when both
// appear. As for canonicalDance, only the text's head is read.
enum class DanceStyle { american, international };
std::optional<DanceStyle> danceStyleOf(const QString& text);

// A library folder as the matcher sees it. `songCount` counts the songs in the folder and all its
// sub-folders (the caller decides which kinds of songs count).
struct DanceFolder {
    QString id;
    QString name;
    QString parentId; // empty at the top level
    int songCount = 0;
};

enum class DanceMatchQuality {
    exact, // the folder's name is an alias of the dance and the folder holds songs
    close, // the folder's name misspells an alias by one edit and the folder holds songs
    empty, // a folder was chosen but holds no songs
    none, // no folder names the dance
};

struct DanceFolderMatch {
    QString dance; // as requested, not its canonical form
    DanceMatchQuality quality = DanceMatchQuality::none;
    QString folderId; // empty for none
    QString folderPath; // ancestors' names from the top, then the folder's own, joined by " / "

    friend bool operator==(const DanceFolderMatch&, const DanceFolderMatch&) = default;
};

// One match per requested dance, in the order requested (repeated dances repeat their match).
// `folders` are in library order; `styleHint` (a plan's or preset's name) may name a style
// ("American Rhythm", "International Latin") that prefers folders under a folder of that style.
// The parent links are not trusted to form a tree: a loop ends the walk up the ancestors.
QList<DanceFolderMatch> matchDanceFolders(const QStringList& dances, const QList<DanceFolder>& folders,
                                          const std::optional<QString>& styleHint = std::nullopt);

// The dance name shown for a queue entry: the first non-blank of its folder name, round label,
// social label, random source label, round name and heat name, trimmed. None for a break.
std::optional<QString> danceNameFor(const protocol::QueueItem& item);

} // namespace fc
