#pragma once
// The dances a library offers as one-tap choices: one choice per dance and style (the folder with
// the most songs wins), ordered Standard and Latin first, then Smooth, Rhythm and the social dances,
// followed by plain top-level folders that name no dance. Choices with the same name are told apart
// by an ancestor's name.

#include "protocol/track.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace fc {

struct DanceChoice {
    protocol::Ptr<protocol::Folder> folder;
    // Songs in the folder and all its sub-folders.
    int songCount = 0;
    // The canonical dance the folder names; none for a plain top-level folder.
    std::optional<QString> dance;
    // Set only when two choices would show the same name.
    std::optional<QString> qualifier;

    // "Waltz", or "Waltz · American Smooth" with a qualifier.
    QString label() const;
};

using DanceChoices = std::shared_ptr<const std::vector<DanceChoice>>;

// Computed once per library snapshot: the same snapshot object gives the same list. The cache
// never keeps a snapshot alive. Empty without a library. Safe on any thread: a worker makes the
// choices of a large library, which the UI thread then finds made.
DanceChoices danceChoicesFor(const protocol::Ptr<protocol::Library>& library);
// The choices of `library` when they were made already (danceChoicesFor() then does no work);
// null otherwise, and for no library.
DanceChoices madeDanceChoices(const protocol::Ptr<protocol::Library>& library);

} // namespace fc
