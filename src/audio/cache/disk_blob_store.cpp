#include "audio/cache/disk_blob_store.h"

#include "audio/cache/audio_cache.h"

namespace fc::audio {

QCoro::Task<std::optional<QString>> DiskBlobStore::cachedPath(QString blobSha)
{
    try {
        AudioCache* cache = co_await AudioCache::instance();
        co_return co_await cache->cachedPath(std::move(blobSha));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> DiskBlobStore::prefetch(QStringList blobShas, QString httpBase)
{
    try {
        AudioCache* cache = co_await AudioCache::instance();
        co_await cache->ensureCached(std::move(blobShas), std::move(httpBase));
    } catch (...) {
    }
}

} // namespace fc::audio
