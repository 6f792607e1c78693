/*
 * Turns dance names and hue numbers into ARGB colours. A name becomes a wheel hue, from the table
 * or from a hash; that hue is converted to an HCT hue, and the HCT triple becomes the final
 * colour, with both conversions cached in function-level statics. A separate helper picks which
 * text of a queue item should feed this path.
 */
#include "ui/art/art_colors.h"

#include "protocol/room.h"
#include "ui/components/component_rules.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/hct.h"
#include "util/dance/dance_names.h"

#include <QHash>

#include <cmath>
#include <unordered_map>

namespace fc::ui {

namespace {

// Wheel hues of the 23 canonical dances.
const QHash<QString, double>& danceHueTable()
{
    static const QHash<QString, double> table{
        {QStringLiteral("waltz"), 213},         {QStringLiteral("viennese waltz"), 277},
        {QStringLiteral("tango"), 341},         {QStringLiteral("argentine tango"), 324},
        {QStringLiteral("foxtrot"), 172},       {QStringLiteral("quickstep"), 191},
        {QStringLiteral("cha cha"), 37},        {QStringLiteral("samba"), 139},
        {QStringLiteral("rumba"), 315},         {QStringLiteral("paso doble"), 16},
        {QStringLiteral("jive"), 55},           {QStringLiteral("east coast swing"), 43},
        {QStringLiteral("west coast swing"), 161}, {QStringLiteral("bolero"), 290},
        {QStringLiteral("mambo"), 25},          {QStringLiteral("salsa"), 352},
        {QStringLiteral("merengue"), 64},       {QStringLiteral("bachata"), 299},
        {QStringLiteral("hustle"), 262},        {QStringLiteral("nightclub two step"), 246},
        {QStringLiteral("polka"), 77},          {QStringLiteral("lindy hop"), 32},
        {QStringLiteral("peabody"), 200},
    };
    return table;
}

constexpr std::size_t kHctCacheLimit = 4096;

std::unordered_map<qint64, quint32>& hctCache()
{
    static std::unordered_map<qint64, quint32> cache;
    return cache;
}

// fmod keeps the sign of its input, hence the shift and second fmod: -30 gives 330, and 370 gives
// 10. The result stays below 360.
double floorMod360(double x) { return std::fmod(std::fmod(x, 360.0) + 360.0, 360.0); }

} // namespace

quint32 stableArtHash(const QString& text)
{
    quint32 h = 2166136261u;
    for (const QChar unit : text) {
        // Xor before multiply is what makes this the 1a variant. Changing the order or a constant
        // would recolour every text that relies on the hash.
        h ^= unit.unicode();
        h *= 16777619u; // modulo 2^32 by unsigned wrap-around
    }
    return h;
}

double danceHue(const QString& name)
{
    if (const auto dance = canonicalDance(name)) {
        if (const auto it = danceHueTable().constFind(*dance); it != danceHueTable().cend())
            return *it;
    }
    // Whole degrees only. The text "a" hashes to 3826002220, so it gets hue 340 unless it counts
    // as a dance.
    return double(stableArtHash(name.toLower().trimmed()) % 360u);
}

double artHctHue(double wheelHue)
{
    static std::unordered_map<int, double> wheelToHct;
    // 212.96 becomes key 2130. Rounding can reach 3600 (from 359.96, say), which the fmod below
    // turns back into hue 0.
    const int key = int(std::lround(floorMod360(wheelHue) * 10));
    if (const auto it = wheelToHct.find(key); it != wheelToHct.end())
        return it->second;
    // Built from the key rather than the argument, so the cached hue does not depend on which
    // request came first.
    const quint32 rgb = argbFromHsl({std::fmod(key / 10.0, 360.0), 1.0, 0.5});
    const double hue = hctFromArgb(rgb).hue;
    wheelToHct.emplace(key, hue);
    return hue;
}

quint32 hct(double hctHue, double chroma, double tone)
{
    const double h = floorMod360(hctHue);
    // Packs three rounded numbers into one: hue 123.4, chroma 48, tone 68 give 1,234,048,068.
    // Chroma and tone must each round to 0..999, or they would spill into the neighbouring digits.
    const qint64 key = qint64(std::llround(h * 10)) * 1'000'000 + qint64(std::llround(chroma)) * 1'000 + qint64(std::llround(tone));
    auto& cache = hctCache();
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    // Cleared before the insert, so the new colour survives the clearing.
    if (cache.size() > kHctCacheLimit)
        cache.clear();
    const quint32 color = argbFromHct(h, chroma, tone);
    cache.emplace(key, color);
    return color;
}

quint32 artColor(double wheelHue, double chroma, double tone) { return hct(artHctHue(wheelHue), chroma, tone); }

quint32 danceColor(const QString& name) { return artColor(danceHue(name), 48, 68); }

std::optional<QString> queueItemColorSeed(const protocol::QueueItem* item)
{
    if (!item)
        return std::nullopt;
    QStringList texts;
    for (const auto* text : {&item->folderName(), &item->roundLabel(), &item->socialLabel()}) {
        if (!*text)
            continue;
        // The head of a name is seed enough; a dance is never named by 1,000 characters.
        const QString trimmed = layoutText(QString::fromStdString(**text).trimmed());
        if (!trimmed.isEmpty())
            texts.append(trimmed);
    }
    // A second pass over the collected texts, so that a dance in the social label beats a folder
    // name that is none.
    for (const QString& text : texts) {
        if (canonicalDance(text))
            return text;
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.front();
}

std::size_t hctCacheSize() { return hctCache().size(); }

} // namespace fc::ui
