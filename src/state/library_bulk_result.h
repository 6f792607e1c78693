#pragma once
// The outcome of a bulk move or delete of songs: which songs were attempted, which failed, and the
// last failure. The library screen keeps the failed songs selected.

#include "protocol/track.h"

#include <exception>
#include <utility>

namespace fc {

class LibraryBulkResult {
public:
    LibraryBulkResult(protocol::PtrList<protocol::Track> songs, protocol::PtrList<protocol::Track> failed,
                      std::exception_ptr lastError = nullptr)
        : m_songs(std::move(songs))
        , m_failed(std::move(failed))
        , m_lastError(std::move(lastError))
    {
    }

    // The songs attempted, in the order given.
    const protocol::PtrList<protocol::Track>& songs() const { return m_songs; }
    // The songs whose call failed, in the same order.
    const protocol::PtrList<protocol::Track>& failed() const { return m_failed; }
    // The last failure; null when every call succeeded.
    const std::exception_ptr& lastError() const { return m_lastError; }

    int total() const { return int(m_songs.size()); }
    int succeeded() const { return total() - int(m_failed.size()); }

private:
    protocol::PtrList<protocol::Track> m_songs;
    protocol::PtrList<protocol::Track> m_failed;
    std::exception_ptr m_lastError;
};

} // namespace fc
