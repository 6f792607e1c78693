#pragma once
// Colours of generated artwork and dances, from text alone, so the same text looks the same on
// every device and after every restart, and one dance has one colour everywhere.
//
// Two kinds of hue meet here and are not interchangeable: a wheel hue is an HSL hue in degrees (the
// dance table, hues users store); an HCT hue is the hue in which artwork picks chroma and tone.
// `artHctHue` converts the first into the second.
//
// Both conversions are cached for the life of the process (UI thread only, no locking): wheel hues
// by tenths of a degree (at most 3,601 keys), HCT colours by rounded (hue tenths, chroma, tone),
// emptied wholesale once a miss finds more than 4,096 entries.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace fc::protocol {
class QueueItem;
}

namespace fc::ui {

// 32-bit FNV-1a over the text's UTF-16 code units (each unit whole, 0..65535). For ASCII text it
// equals FNV-1a 32 over the bytes; the empty text gives 2166136261.
quint32 stableArtHash(const QString& text);

// The wheel hue of a dance name: the table hue of its canonical dance, else a stable hash hue
// (0..359) of the name lower-cased and trimmed.
double danceHue(const QString& name);

// The HCT hue of the fully saturated colour that a wheel hue names; any hue wraps into 0..360.
double artHctHue(double wheelHue);

// The colour of an HCT triple, cached by rounded key: the first request for a key decides the
// colour of every request that rounds to it.
quint32 hct(double hctHue, double chroma, double tone);

// `hct` of (`artHctHue` of the wheel hue, chroma, tone).
quint32 artColor(double wheelHue, double chroma, double tone);

// The colour a dance is shown in: chroma 48, tone 68 at its wheel hue.
quint32 danceColor(const QString& name);

// The text a queue item's artwork and tint take their colour from: of its folder name, round label
// and social label (trimmed, blanks dropped) the first that names a dance, else the first, else none.
std::optional<QString> queueItemColorSeed(const protocol::QueueItem* item);

// The colour cache's size, for tests of its bound.
std::size_t hctCacheSize();

} // namespace fc::ui
