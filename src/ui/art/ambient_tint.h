#pragma once
// The ambient tint of the now-playing displays: the dominant colourful hue of the playing song's
// cover, brought into a band of saturation and lightness that keeps text readable on it, or the
// colour of the song's dance when there is no cover or the cover has no colourful part.
//
// A tint is computed once per cover address (all displays showing the same cover share one
// computation) and kept in a 256-entry first-in-first-out cache; a cover that gave none is
// remembered as giving none.

#include "ui/art/cover_pipeline.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fc::ui {

// The dominant colourful colour of premultiplied RGBA pixels (four bytes each), brought into the
// tint band; none when fewer than 4 % of the opaque pixels are colourful.
std::optional<quint32> dominantColorfulColor(const uchar* rgba, qsizetype byteCount);
// In HSL: saturation clamped to [0.32, 0.62], lightness to [0.34, 0.5], hue kept.
quint32 normalizeTint(quint32 argb);

// A tint being computed; every caller asking for the same address gets the same object.
class PendingTint {
public:
    bool isDone() const { return m_done; }
    const std::optional<quint32>& result() const { return m_result; }
    // Calls `callback` with the result when it is known (at once when done), unless `context` has
    // gone by then.
    void then(QObject* context, std::function<void(std::optional<quint32>)> callback);
    void finish(std::optional<quint32> result);

private:
    bool m_done = false;
    std::optional<quint32> m_result;
    std::vector<std::pair<QPointer<QObject>, std::function<void(std::optional<quint32>)>>> m_waiting;
};

class AmbientTints {
public:
    static constexpr std::size_t kCacheLimit = 256;
    static constexpr int kSampleWidth = 80; // the smallest cover decode width: at most 6,400 pixels

    // Computes the tint of an address and hands it to `done` (on the UI thread).
    using Extract = std::function<void(const QString& address, std::function<void(std::optional<quint32>)> done)>;

    // The tints of the process, taken from the process's cover pipeline.
    static AmbientTints& shared();
    // The tint of the picture that `pipeline` decodes at 80 px.
    static Extract fromPipeline(CoverImagePipeline& pipeline);

    explicit AmbientTints(Extract extract);

    std::shared_ptr<PendingTint> ambientTintForResolvedCover(const QString& address);
    std::optional<quint32> cachedAmbientTint(const QString& address) const;
    bool ambientTintIsCached(const QString& address) const;

private:
    void store(const QString& address, std::optional<quint32> tint);

    Extract m_extract;
    std::unordered_map<QString, std::optional<quint32>> m_cache;
    std::deque<QString> m_order; // stored order, oldest first
    std::unordered_map<QString, std::shared_ptr<PendingTint>> m_inflight;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Hands a display its tint: follows one cover (and the dance colour as the fallback), keeps the
// last tint on screen until the next one is known, and drops late answers for an earlier cover.
class AmbientTintBuilder final : public QObject {
    Q_OBJECT
public:
    explicit AmbientTintBuilder(AmbientTints* tints = nullptr, QObject* parent = nullptr);

    // Takes effect when any of the three differs from the last configuration (and the first time).
    void configure(std::optional<QString> coverUrl, std::optional<QString> colorSeed, std::optional<QString> httpBase);
    const std::optional<quint32>& tint() const { return m_tint; }

signals:
    void tintChanged();

private:
    void setTint(std::optional<quint32> tint);

    AmbientTints& m_tints;
    bool m_configured = false;
    std::optional<QString> m_coverUrl, m_colorSeed, m_httpBase;
    std::optional<QString> m_asked;
    std::optional<quint32> m_tint;
};

} // namespace fc::ui
