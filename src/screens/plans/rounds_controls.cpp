/*
 * Translates a dance's song source between three forms: the protocol object, the picker's choice
 * and the words and icons on screen. showSourcePicker runs the round trip, turning the current
 * source into an opening choice, waiting for the picker and turning the answer back into a source.
 * describeSource produces a finished description, which SourceChip stores and paints without
 * looking anything up itself. Ids that cannot be found do not fail; they become an empty choice or
 * a text saying what is missing. The pill functions work apart from this, from the round alone.
 */
#include "screens/plans/rounds_controls.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/plans/round_rules.h"
#include "ui/components/app_pill.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/pickers/picker_list.h"
#include "ui/theme/color_tokens.h"
#include "util/library/library_tree.h"
#include "util/queue_durations.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace fc::screens {

using protocol::Library;
using protocol::Playlist;
using protocol::Ptr;
using protocol::PtrList;
using protocol::RoundSlotSource;
using protocol::RoundSlotSourceFolder;
using protocol::RoundSlotSourcePlaylist;
using protocol::RoundSlotSourceTrack;
using L = l10n::AppLocalizations;
using RT = l10n::RoundTexts;

namespace {

// A linear search by id. Without a library the result is the same null as for an unknown id, so
// callers cannot tell "not loaded yet" from "gone".
Ptr<protocol::Track> findTrack(const Library* library, const std::string& id)
{
    if (!library)
        return nullptr;
    for (const auto& track : library->tracks())
        if (track->id() == id)
            return track;
    return nullptr;
}

Ptr<Playlist> findPlaylist(const PtrList<Playlist>& playlists, const std::string& id)
{
    for (const auto& playlist : playlists)
        if (playlist->id() == id)
            return playlist;
    return nullptr;
}

// No id, no library and an id that is not in the library all end in the whole-library name; only a
// folder that is found gives its own.
QString folderName(const Library* library, const std::optional<std::string>& folderId)
{
    if (library && folderId) {
        for (const auto& folder : library->folders())
            if (folder->id() == *folderId)
                return QString::fromStdString(folder->name());
    }
    return RT::wholeLibrary();
}

} // namespace

// The source may be null: dynamic_cast of a null pointer gives null, so each branch is passed over
// and the result is none.
std::optional<ui::LibrarySourcePick> roundSourceToPick(const Library* library, const PtrList<Playlist>& playlists,
                                                       const RoundSlotSource* source)
{
    if (const auto* song = dynamic_cast<const RoundSlotSourceTrack*>(source)) {
        if (auto track = findTrack(library, song->trackId()))
            return ui::LibrarySourcePick{ui::LibrarySourcePickTrack{track}};
        return std::nullopt;
    }
    // Not looked up, unlike a song or playlist, so a folder keeps its choice even before the
    // library arrives. The empty string stands where a name could go.
    if (const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(source))
        return ui::LibrarySourcePick{ui::LibrarySourcePickFolder{folder->folderId(), QString()}};
    if (const auto* list = dynamic_cast<const RoundSlotSourcePlaylist*>(source)) {
        if (auto playlist = findPlaylist(playlists, list->playlistId()))
            return ui::LibrarySourcePick{ui::LibrarySourcePickPlaylist{playlist}};
    }
    return std::nullopt;
}

// The playlist and track choices can hold a null pointer and then yield no source. A folder choice
// always yields one, since a missing folder id is a valid value meaning the whole library.
Ptr<RoundSlotSource> roundSourceFromPick(const ui::LibrarySourcePick& pick)
{
    if (const auto* list = std::get_if<ui::LibrarySourcePickPlaylist>(&pick); list && list->playlist)
        return std::make_shared<const RoundSlotSourcePlaylist>(RoundSlotSourcePlaylist::Fields{.playlistId = list->playlist->id()});
    if (const auto* folder = std::get_if<ui::LibrarySourcePickFolder>(&pick))
        return std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{.folderId = folder->id});
    if (const auto* song = std::get_if<ui::LibrarySourcePickTrack>(&pick); song && song->track)
        return std::make_shared<const RoundSlotSourceTrack>(RoundSlotSourceTrack::Fields{.trackId = song->track->id()});
    return nullptr;
}

QCoro::Task<Ptr<RoundSlotSource>> showSourcePicker(QWidget* view, ui::LibrarySourcePickerInputs inputs,
                                                   Ptr<RoundSlotSource> initial)
{
    const Ptr<Library> library = inputs.library.value();
    // Worked out before the picker opens, from the library and playlists of that moment; later
    // changes to them do not alter the opening choice.
    std::optional<ui::LibrarySourcePick> start = roundSourceToPick(library.get(), inputs.playlists.list(), initial.get());
    // Named values only in the awaited call: a temporary there may end while the coroutine waits.
    ui::LibrarySourcePickerConfig config = ui::LibrarySourcePickerConfig::roundSlotSource();
    const std::optional<ui::LibrarySourcePick> pick = co_await ui::showLibrarySourcePicker(view, inputs, std::move(config), std::move(start));
    co_return pick ? roundSourceFromPick(*pick) : nullptr;
}

// Tries song, folder and playlist in turn. The returned fields are in the struct's order: icon,
// title, subtitle and the service mark, which only a found song can have.
RoundSourceDescription describeSource(const Library* library, const PtrList<Playlist>& playlists, const RoundSlotSource& source)
{
    if (const auto* song = dynamic_cast<const RoundSlotSourceTrack*>(&source)) {
        const Ptr<protocol::Track> track = findTrack(library, song->trackId());
        if (!track)
            return {roundIcons::kMusicNote, RT::songMissing(), RT::alwaysThisSong(), std::nullopt};
        // An artist that is absent and one that is an empty string are treated alike: the subtitle
        // then says the dance always plays this song, so the line is never blank.
        const std::optional<std::string> artist = track->artist();
        RoundSourceDescription description{roundIcons::kMusicNote, QString::fromStdString(track->title()),
                                           artist && !artist->empty() ? QString::fromStdString(*artist) : RT::alwaysThisSong(),
                                           std::nullopt};
        // Uploads keep the plain music note. For other songs the mark is set beside the icon, and
        // both fields go together, because the chip paints visualGlyph as soon as `visual` is set.
        if (ui::trackSourceVisual(*track).icon != ui::TrackSourceIcon::upload) {
            description.visual = ui::trackSourceVisual(*track);
            description.visualGlyph = ui::trackSourceGlyph(*track);
        }
        return description;
    }
    if (const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(&source)) {
        // The last argument takes in the subfolders. Without a library the count is 0, which leads
        // to one of the two fallback subtitles below.
        const int count = library ? countTracksInFolder(*library, folder->folderId(), true) : 0;
        // The count is tested first: 12 songs show the number, whereas 0 leaves two cases to tell
        // apart, a folder that no longer exists and one that exists but holds nothing a round can
        // play.
        return {roundIcons::kFolderOpen, L::roundDanceRandomFrom(folderName(library, folder->folderId())),
                count > 0                              ? L::roundDanceSongs(count)
                : roundSlotFolderGone(source, library) ? RT::folderGone()
                                                       : RT::folderWithoutUploads(),
                std::nullopt};
    }
    if (const auto* list = dynamic_cast<const RoundSlotSourcePlaylist*>(&source)) {
        if (const auto playlist = findPlaylist(playlists, list->playlistId())) {
            // Counts the playlist's entries as they stand, without filtering them by kind as the
            // folder count does.
            const auto count = qint64(playlist->items().size());
            return {roundIcons::kPlaylist, L::roundDanceRandomFrom(QString::fromStdString(playlist->name())),
                    count > 0 ? L::roundDanceSongs(count) : RT::playlistEmptyOrMissing(), std::nullopt};
        }
        // The playlist id is unknown, so even its name is lost and the title itself has to say so.
        return {roundIcons::kPlaylist, RT::playlistMissing(), RT::playlistEmptyOrMissing(), std::nullopt};
    }
    // Reached only by a source that is none of the three kinds above.
    return {roundIcons::kWarning, RT::songMissing(), std::nullopt, std::nullopt};
}

// ---- SourceChip ----

SourceChip::SourceChip(RoundSourceDescription description, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("roundSourceChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The action is moved into the connection, which ends with the chip. An empty function is
    // allowed and makes a tap do nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    // Goes through the setter so that the accessible texts and the tooltip are filled from the
    // start, not just the member.
    setDescription(std::move(description));
}

// The one place where the description changes; the accessible name, accessible description and
// tooltip are copies derived from it and must be renewed together with it.
void SourceChip::setDescription(RoundSourceDescription description)
{
    m_description = std::move(description);
    setAccessibleName(m_description.title);
    setAccessibleDescription(m_description.subtitle.value_or(QString()));
    setToolTip(m_description.subtitle ? m_description.title + QStringLiteral("\n") + *m_description.subtitle : m_description.title);
    update();
}

QSize SourceChip::sizeHint() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const int title = QFontMetrics(theme.text.titleSmall.font(scale)).height();
    const int subtitle = m_description.subtitle ? QFontMetrics(theme.text.bodySmall.font(scale)).height() + 2 : 0;
    // 24 is the padding above and below the text, and 56 the least height. With a title of 20 and
    // a subtitle of 16 plus the gap of 2 this gives 62; the title alone gives 44 and is raised to
    // 56. The width is only a wish, as the horizontal policy expands.
    return {280, std::max(56, title + subtitle + 24)};
}

void SourceChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    // The tint goes down before the outline so that it does not cover it. Pressed is stronger than
    // hovered.
    if (underMouse() || isDown())
        painter.fillPath(path, QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
    // Keyboard focus shows only here, as a thicker outline in the primary colour.
    painter.setPen(QPen(QColor::fromRgba(hasFocus() ? theme.colors.primary : theme.colors.outlineVariant), hasFocus() ? 2 : 1));
    painter.drawPath(path);

    // A streaming song shows its service's mark in the service's colour.
    const QRectF iconRect(12, (height() - 24) / 2.0, 24, 24);
    if (m_description.visual)
        ui::paintIcon(painter, iconRect, m_description.visualGlyph, 18, m_description.visual->argb);
    else
        ui::paintIcon(painter, iconRect, m_description.icon, 18, theme.colors.onSurfaceVariant);
    ui::paintIcon(painter, QRectF(width() - 36, (height() - 24) / 2.0, 24, 24), roundIcons::kChevron, 20,
                  theme.colors.onSurfaceVariant);

    const int left = 48;
    // The right-hand 44 keeps the text off the chevron, whose box starts 36 from the edge. At a
    // width of 280 the text gets 188, ending at 236, 8 before the chevron's box at 244. A very
    // narrow chip gets 0 rather than a negative width.
    const int textWidth = std::max(0, width() - left - 44);
    // A copy, so the heavier weight does not touch the shared theme.
    ui::TextStyle titleStyle = theme.text.titleSmall;
    titleStyle.weight = 600;
    const QFont titleFont = titleStyle.font(scale);
    const QFont subtitleFont = theme.text.bodySmall.font(scale);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int subtitleHeight = m_description.subtitle ? QFontMetrics(subtitleFont).height() : 0;
    // Centres title, gap and subtitle as one block. In a height of 56 with lines of 20 and 16 the
    // title starts at 9 and the subtitle at 31; without a subtitle the gap drops out too and the
    // title starts at 18.
    int y = (height() - titleHeight - (subtitleHeight ? subtitleHeight + 2 : 0)) / 2;
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(theme.colors.onSurface));
    painter.drawText(QRect(left, y, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     ui::elidedLine(QFontMetrics(titleFont), m_description.title, textWidth));
    if (m_description.subtitle) {
        y += titleHeight + 2;
        painter.setFont(subtitleFont);
        painter.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
        painter.drawText(QRect(left, y, textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         ui::elidedLine(QFontMetrics(subtitleFont), *m_description.subtitle, textWidth));
    }
}

// ---- pills ----

RoundPillLook roundFadePillLook(const protocol::RoundTemplate& round)
{
    // Either value selects the pill, so a round with only a fade of its own shows the default play
    // time and is still selected. RoundPlayTimeState::open uses the same test; keep the two in
    // step.
    return {L::roundPlayFor(formatDuration(round.fadeStartAtMs().value_or(kDefaultDancePlayMs))), roundIcons::kTimer,
            round.fadeStartAtMs().has_value() || round.fadeDurationMs().has_value()};
}

RoundPillLook roundDefaultBreakPillLook(const protocol::RoundTemplate& round)
{
    // Clap mode comes first because it counts as a break whatever length is stored, including
    // none.
    if (round.defaultBreakMode() == protocol::SpacerMode::clap)
        return {RT::clapBreaksPill(), roundIcons::kRaisedHand, true};
    // A missing length and a stored 0 both mean no break.
    const std::int64_t breakMs = round.defaultBreakMs().value_or(0);
    if (breakMs >= 1)
        return {L::roundBreakAfter(formatDuration(breakMs)), roundIcons::kPause, true};
    return {RT::noBreaks(), roundIcons::kPause, false};
}

ui::AppEditableChip* makeRoundPill(const RoundPillLook& look, std::function<void()> onTap, QWidget* parent)
{
    // The parent owns the chip in the usual Qt way; with a null parent the caller does.
    auto* chip = new ui::AppEditableChip({.label = look.label, .onTap = std::move(onTap), .icon = look.icon, .iconSize = 16, .selected = look.selected,
                                          .tooltip = std::nullopt, .maxLabelWidth = std::nullopt},
                                         parent);
    chip->setAccessibleName(look.label);
    return chip;
}

} // namespace fc::screens
