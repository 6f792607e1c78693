#pragma once
// DiskBlobStore: the engine's blob store over the process-wide AudioCache. A cache that cannot be
// created, or any other failure, reads as "not cached" and prefetches nothing.

#include "audio/engine/playback_seams.h"

namespace fc::audio {

class DiskBlobStore final : public AudioBlobStore {
public:
    QCoro::Task<std::optional<QString>> cachedPath(QString blobSha) override;
    QCoro::Task<> prefetch(QStringList blobShas, QString httpBase) override;
};

} // namespace fc::audio
