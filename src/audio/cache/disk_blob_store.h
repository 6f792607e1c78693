#pragma once
// DiskBlobStore: the engine's blob store over the process-wide AudioCache, or over a cache of its
// own folder (tools and tests). A cache that cannot be created, or any other failure, reads as "not
// cached" and prefetches nothing.

#include "audio/engine/playback_seams.h"

namespace fc::audio {

class AudioCache;

class DiskBlobStore final : public AudioBlobStore {
public:
    DiskBlobStore() = default;
    // Over `cache`, which must outlive the store.
    explicit DiskBlobStore(AudioCache& cache)
        : m_cache(&cache)
    {
    }

    QCoro::Task<std::optional<QString>> cachedPath(QString blobSha) override;
    QCoro::Task<> prefetch(QStringList blobShas, QString httpBase) override;

private:
    QCoro::Task<AudioCache*> cache();

    AudioCache* m_cache = nullptr; // none: the process-wide cache
};

} // namespace fc::audio
