/*
 * Finds the one colour that tints a display from its cover's pixels, and shares that work between
 * displays. A builder resolves its cover address and asks the tints object, which answers from its
 * cache, joins a computation already running, or starts the extractor; the extractor reads the
 * pipeline's decoded picture and runs the pixel vote. Results travel back through a pending object
 * that callers subscribe to, and the answer may come before the asking call returns. "No tint" is
 * a real, cached answer, so being cached and having a colour are separate questions.
 */
#include "ui/art/ambient_tint.h"

#include "ui/art/art_colors.h"
#include "ui/theme/color_tokens.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>

namespace fc::ui {

std::optional<quint32> dominantColorfulColor(const uchar* rgba, qsizetype byteCount)
{
    // One 15-degree slice of the hue circle: how many pixels fell into it and their weighted
    // channel sums.
    struct Bucket {
        qint64 count = 0;
        double r = 0, g = 0, b = 0;
    };
    std::array<Bucket, 24> buckets{};
    qint64 counted = 0, colourful = 0;
    // The bound i + 3 drops an incomplete pixel at the end of the buffer.
    for (qsizetype i = 0; i + 3 < byteCount; i += 4) {
        const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
        // Mostly transparent pixels are left out of `counted` too, so they do not dilute the 4 %
        // share.
        if (a < 128)
            continue;
        ++counted;
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        const double v = mx / 255.0;
        const double s = mx == 0 ? 0.0 : double(mx - mn) / mx;
        // Near-black, near-white and greyish pixels stay in `counted` but cast no vote. The
        // saturation floor also guarantees mx > mn, so the divisions by d below cannot divide by
        // zero.
        if (v < 0.12 || v > 0.97 || s < 0.18)
            continue;
        const double d = mx - mn;
        double hue;
        if (mx == r)
            hue = 60.0 * std::fmod((g - b) / d, 6.0);
        else if (mx == g)
            hue = 60.0 * ((b - r) / d + 2.0);
        else
            hue = 60.0 * ((r - g) / d + 4.0);
        // Only the red case goes negative: (200, 50, 100) gives -20, which becomes 340.
        if (hue < 0)
            hue += 360.0;
        // For (200, 100, 50) the hue is 20, and 20 / 360 * 24 = 1.33 selects bucket 1.
        const int k = int(std::floor(hue / 360.0 * 24.0)) % 24;
        // s * v equals (mx - mn) / 255, so vivid pixels pull the bucket's colour harder than dull
        // ones; the vote itself counts pixels, not weights.
        const double w = s * v;
        Bucket& bucket = buckets[std::size_t(k)];
        ++bucket.count;
        bucket.r += r * w;
        bucket.g += g * w;
        bucket.b += b * w;
        ++colourful;
    }
    // Fewer than 4 % colourful: compared in integers, so exactly 4 % counts.
    if (counted == 0 || colourful * 100 < counted * 4)
        return std::nullopt;
    std::size_t best = 0;
    for (std::size_t k = 1; k < buckets.size(); ++k) {
        if (buckets[k].count > buckets[best].count) // a tie keeps the lower hue
            best = k;
    }
    // The 4 % test let through at least one colourful pixel, so the winning bucket's count is
    // above zero.
    const Bucket& bucket = buckets[best];
    // The weighted sum is divided by the pixel count, which scales all three channels alike and
    // leaves their proportions. (200, 100, 50) alone, with weight 0.588, gives (118, 59, 29); its
    // lightness of 0.29 is then raised to 0.34 by normalizeTint.
    const auto channel = [&](double sum) { return std::clamp(int(std::lround(sum / double(bucket.count))), 0, 255); };
    const quint32 colour = 0xFF000000u | (quint32(channel(bucket.r)) << 16) | (quint32(channel(bucket.g)) << 8)
                           | quint32(channel(bucket.b));
    return normalizeTint(colour);
}

quint32 normalizeTint(quint32 argb)
{
    Hsl hsl = hslFromArgb(argb);
    hsl.saturation = std::clamp(hsl.saturation, 0.32, 0.62);
    hsl.lightness = std::clamp(hsl.lightness, 0.34, 0.5);
    return argbFromHsl(hsl, qAlpha(argb));
}

// ---- pending result ---------------------------------------------------------------------------

void PendingTint::then(QObject* context, std::function<void(std::optional<quint32>)> callback)
{
    // A finished result is delivered before then() returns, so callers must be ready for the
    // callback to run inside their own call.
    if (m_done) {
        if (context)
            callback(m_result);
        return;
    }
    m_waiting.emplace_back(context, std::move(callback));
}

void PendingTint::finish(std::optional<quint32> result)
{
    // Only the first result counts; a repeated finish changes nothing and calls nobody.
    if (m_done)
        return;
    m_done = true;
    m_result = result;
    // The state is set and the list moved out before any callback runs, so a callback that calls
    // then() is answered at once and cannot alter the list being walked.
    auto waiting = std::move(m_waiting);
    for (auto& [context, callback] : waiting) {
        // Checked per entry, because an earlier callback may have destroyed a later one's context.
        if (context)
            callback(m_result);
    }
}

// ---- the tints ----------------------------------------------------------------------------------

AmbientTints& AmbientTints::shared()
{
    // Allocated once and not deleted, so no destructor runs for it at program exit.
    static AmbientTints* tints = new AmbientTints(fromPipeline(CoverImagePipeline::shared()));
    return *tints;
}

AmbientTints::Extract AmbientTints::fromPipeline(CoverImagePipeline& pipeline)
{
    QPointer<CoverImagePipeline> guard(&pipeline);
    return [guard](const QString& address, std::function<void(std::optional<quint32>)> done) {
        if (!guard) {
            done(std::nullopt);
            return;
        }
        auto source = guard->coverImageProvider(address, kSampleWidth);
        if (!source->image().isNull()) {
            // This format fixes the byte order as R, G, B, A on every platform, as the pixel loop
            // expects; four-byte pixels leave no padding at row ends.
            const QImage rgba = source->image().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            done(dominantColorfulColor(rgba.constBits(), rgba.sizeInBytes()));
            return;
        }
        // Listens for the first of "picture" and "failure" only; the listener goes with its
        // connections once one has answered.
        auto* listener = new QObject(source.get());
        auto finish = [source, listener, done](bool ok) {
            listener->disconnect();
            QObject::disconnect(source.get(), nullptr, listener, nullptr);
            // Deferred deletion, because this can run inside a signal being delivered to the
            // listener.
            listener->deleteLater();
            const QImage rgba = ok ? source->image().convertToFormat(QImage::Format_RGBA8888_Premultiplied) : QImage();
            done(rgba.isNull() ? std::nullopt : dominantColorfulColor(rgba.constBits(), rgba.sizeInBytes()));
        };
        QObject::connect(source.get(), &CoverImageSource::loaded, listener, [finish] { finish(true); });
        QObject::connect(source.get(), &CoverImageSource::failed, listener, [finish] { finish(false); });
        source->resolve();
        // A source that stands at failed after resolve() is answered as none here.
        if (source->status() == CoverImageSource::Status::failed)
            finish(false);
    };
}

AmbientTints::AmbientTints(Extract extract)
    : m_extract(std::move(extract))
{
}

std::shared_ptr<PendingTint> AmbientTints::ambientTintForResolvedCover(const QString& address)
{
    if (const auto it = m_cache.find(address); it != m_cache.end()) {
        auto done = std::make_shared<PendingTint>();
        // Cached answers come back as an already finished object, so callers handle both cases the
        // same way.
        done->finish(it->second);
        return done;
    }
    if (const auto it = m_inflight.find(address); it != m_inflight.end())
        return it->second;
    auto pending = std::make_shared<PendingTint>();
    // Registered before the extractor runs: it may answer within the call, and the erase in the
    // callback must find the entry, or it would stay in flight for good.
    m_inflight.emplace(address, pending);
    // An answer that arrives after these tints are gone only completes the pending result.
    std::weak_ptr<int> alive = m_alive;
    m_extract(address, [this, alive, address, pending](std::optional<quint32> tint) {
        if (alive.expired()) {
            pending->finish(tint);
            return;
        }
        // Stored and taken out of flight before finishing, so a callback that asks for the same
        // address again hits the cache.
        store(address, tint);
        m_inflight.erase(address);
        pending->finish(tint);
    });
    return pending;
}

std::optional<quint32> AmbientTints::cachedAmbientTint(const QString& address) const
{
    // Returns none both for an unknown address and for a cover remembered as giving none;
    // ambientTintIsCached tells them apart.
    const auto it = m_cache.find(address);
    return it == m_cache.end() ? std::nullopt : it->second;
}

bool AmbientTints::ambientTintIsCached(const QString& address) const { return m_cache.contains(address); }

void AmbientTints::store(const QString& address, std::optional<quint32> tint)
{
    // Overwriting keeps the address's place in m_order, so each cached address stands there
    // exactly once.
    if (const auto it = m_cache.find(address); it != m_cache.end()) {
        it->second = tint;
        return;
    }
    // Makes room first: at most 255 entries remain, and the insert brings the total to 256.
    while (m_cache.size() > kCacheLimit - 1) {
        m_cache.erase(m_order.front());
        m_order.pop_front();
    }
    m_cache.emplace(address, tint);
    m_order.push_back(address);
}

// ---- builder ------------------------------------------------------------------------------------

AmbientTintBuilder::AmbientTintBuilder(AmbientTints* tints, QObject* parent)
    : QObject(parent)
    , m_tints(tints ? *tints : AmbientTints::shared())
{
}

void AmbientTintBuilder::configure(std::optional<QString> coverUrl, std::optional<QString> colorSeed,
                                   std::optional<QString> httpBase)
{
    // m_configured lets the first call through even when all three values are none, which equals
    // the initial state.
    if (m_configured && coverUrl == m_coverUrl && colorSeed == m_colorSeed && httpBase == m_httpBase)
        return;
    m_configured = true;
    m_coverUrl = std::move(coverUrl);
    m_colorSeed = std::move(colorSeed);
    m_httpBase = std::move(httpBase);

    const std::optional<QString> address = resolveCoverUrl(m_coverUrl, m_httpBase);
    // Set even when there is no address, so an answer still under way for the previous cover fails
    // the comparison below.
    m_asked = address;
    const std::optional<quint32> fallback =
        m_colorSeed && !m_colorSeed->isEmpty() ? std::optional(normalizeTint(danceColor(*m_colorSeed))) : std::nullopt;
    if (!address) {
        setTint(fallback);
        return;
    }
    // Asked separately from the value, since a cover known to give no tint must go straight to the
    // fallback.
    if (m_tints.ambientTintIsCached(*address)) {
        const auto cached = m_tints.cachedAmbientTint(*address);
        setTint(cached ? cached : fallback);
        return;
    }
    // The last tint stays on screen until this cover's is known; an answer for an earlier cover
    // that arrives after the switch is dropped.
    m_tints.ambientTintForResolvedCover(*address)->then(this, [this, address, fallback](std::optional<quint32> tint) {
        // Compares addresses, not calls: after A, B, A while A is still pending, both A callbacks
        // pass, in the order they were registered, so the latest fallback is applied last.
        if (m_asked != address)
            return;
        setTint(tint ? tint : fallback);
    });
}

void AmbientTintBuilder::setTint(std::optional<quint32> tint)
{
    if (tint == m_tint)
        return;
    // Assigned before the signal, so slots that read tint() see the new value.
    m_tint = tint;
    emit tintChanged();
}

} // namespace fc::ui
