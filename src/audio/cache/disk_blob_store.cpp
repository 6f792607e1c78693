/*
 * Forwards lookups and prefetches to an AudioCache, resolved anew on each call, and turns
 * exceptions into an empty result.
 */
#include "audio/cache/disk_blob_store.h"

#include "audio/cache/audio_cache.h"

namespace fc::audio {

QCoro::Task<AudioCache*> DiskBlobStore::cache()
{
    if (m_cache)
        co_return m_cache;
    co_return co_await AudioCache::instance();
}

QCoro::Task<std::optional<QString>> DiskBlobStore::cachedPath(QString blobSha)
{
    try {
        // Awaited inside the try because instance() throws its remembered failure on each call.
        AudioCache* store = co_await cache();
        co_return co_await store->cachedPath(std::move(blobSha));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> DiskBlobStore::prefetch(QStringList blobShas, QString httpBase)
{
    try {
        AudioCache* store = co_await cache();
        co_await store->ensureCached(std::move(blobShas), std::move(httpBase));
    } catch (...) {
    }
}

} // namespace fc::audio
