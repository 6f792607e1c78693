#pragma once
// Proposals for filing unfiled songs whose titles say their dance ("Moon River (Waltz 30 BPM)",
// "Por Una Cabeza - Argentine Tango") into the library folder of that dance. Only computes: the
// library screen offers the proposals and carries out the accepted moves.

#include "protocol/track.h"

#include <QList>
#include <QString>

#include <optional>

namespace fc {

// The canonical dance a title marks in a bracketed part or as the first or last segment between
// " - " separators (tempo numbers and units removed), or none. The title as a whole never counts:
// a song named just "Waltz" is not assumed to be one.
std::optional<QString> danceMarkedInTitle(const QString& title);

struct DanceSortSuggestion {
    protocol::Ptr<protocol::Track> track; // an unfiled song
    QString folderId; // the folder to move it to
    QString folderPath; // that folder's names from the top, joined by " / "
};

// One proposal per unfiled song whose title marks a dance that has a folder, in the library's
// track order. Song counts include every kind of song; a folder with no songs is still proposed.
// A dance whose best folder mirrors a streaming playlist gets no proposal (the server would undo
// the move on the next sync), and no second-best folder is offered instead.
QList<DanceSortSuggestion> danceSortSuggestions(const protocol::Library& library);

} // namespace fc
