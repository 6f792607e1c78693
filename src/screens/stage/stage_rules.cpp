/*
 * Turns sizes, player state and queue entries into plain values for the stage's widgets to show.
 * The functions work from their arguments and the localized texts and keep nothing between calls,
 * so a resize or a position tick can call them as often as needed. Missing optional values come
 * out as empty strings or empty optionals, which stand for a part that is left out.
 */
#include "screens/stage/stage_rules.h"

#include "l10n/app_localizations.h"
#include "screens/nowplaying/stage_shared.h"
#include "ui/art/art_colors.h"
#include "util/library/bidi.h"
#include "util/library/tempo.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

QString textOf(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

} // namespace

StageLayout stageLayoutOf(double width, double height)
{
    StageLayout layout;
    // A square is never a row: 900 × 900 gives a column, while 1000 × 700 gives a row that asks
    // for art of 350.
    layout.row = width >= 900 && width > height;
    // Independent of the row choice: a wide, low area of 1200 × 600 is a compact row.
    layout.compact = height < 620 || width < 380;
    layout.requestedArt = 0.5 * (layout.row ? height : width);
    return layout;
}

double stageArtSide(double requested)
{
    return std::clamp(requested, kStageArtMin, kStageArtMax);
}

double stageTitleSize(double width)
{
    // A column of 650 gives 50; from 988 up the size stays at 76, and from 390 down at 30.
    return std::clamp(width / 13, 30.0, 76.0);
}

double stageQrSize(double width, double height)
{
    return std::clamp(0.42 * std::min(width, height), 160.0, 380.0);
}

StageClockModel stageClockOf(Millis position, std::optional<Millis> duration, double speed, const protocol::Track* song)
{
    StageClockModel model;
    // A missing or negative length becomes 0, and 0 selects the dashes and an empty bar below
    // instead of a division by zero.
    const qint64 length = duration ? std::max<qint64>(0, duration->count()) : 0;
    const qint64 at = position.count();
    // A position past the end leaves 0 instead of a negative time: 185 s into a song of 180 s
    // reads as nothing left.
    const qint64 remaining = at >= length ? 0 : length - at;
    model.countdown = length > 0 ? audio::formatClock(Millis(remaining)) : QStringLiteral("--:--");
    model.fraction = length > 0 ? std::clamp(double(at) / double(length), 0.0, 1.0) : 0.0;
    if (song) {
        if (const std::optional<double> bpm = effectiveBpm(song, speed))
            model.tempo = bidiIsolateValue(int(std::lround(*bpm)));
    }
    if (speed != 1.0)
        model.speed = formatSpeedMultiplier(speed);
    return model;
}

StageTextModel stageTextOf(const protocol::QueueItem& item)
{
    StageTextModel model;
    if (item.kind() == protocol::QueueItemKind::spacer) {
        model.isBreak = true;
        model.label = AppLocalizations::stageBreak().toUpper();
        // An entry without spacer data or without a mode still reads as a plain break.
        const bool clap = item.spacer() && item.spacer()->mode() == std::optional(protocol::SpacerMode::clap);
        model.title = clap ? AppLocalizations::stageClapBreak() : AppLocalizations::stageBreak();
        return model;
    }
    model.label = textOf(item.folderName()).toUpper();
    if (const auto& song = item.track()) {
        model.title = QString::fromStdString(song->title());
        model.artist = textOf(song->artist());
    }
    return model;
}

std::vector<StageUpNextRow> stageUpNextRows(const audio::UpNextPreview& preview)
{
    std::vector<StageUpNextRow> rows;
    if (preview.kind == audio::UpNextKind::none)
        return rows;
    if (preview.kind == audio::UpNextKind::randomPick) {
        rows.push_back({StageUpNextRow::Tile::shuffle, AppLocalizations::stageRandomPick(), preview.poolLabel.value_or(QString()),
                        std::nullopt, std::nullopt});
        return rows;
    }
    for (const auto& item : preview.items) {
        // Null entries are dropped, so there can be fewer rows than items.
        if (!item)
            continue;
        StageUpNextRow row;
        row.meta = textOf(item->folderName());
        if (item->kind() == protocol::QueueItemKind::spacer) {
            row.tile = StageUpNextRow::Tile::timer;
            row.title = AppLocalizations::stageBreak();
        } else {
            row.tile = StageUpNextRow::Tile::cover;
            if (const auto& song = item->track()) {
                row.title = QString::fromStdString(song->title());
                row.coverUrl = song->coverUrl() ? std::optional(QString::fromStdString(*song->coverUrl())) : std::nullopt;
            }
            row.colorSeed = ui::queueItemColorSeed(item.get());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace fc::screens
