/*
 * Converts a break music choice between its stored ids, the library picker's pick and the
 * FillerPick variant, and draws it in a card and a toggle. Stored ids go through
 * resolveFillerFromIds, which finds songs with the cached uploadById, and fillerIdsOf goes the
 * other way. showFillerPicker turns the current choice into a starting pick, waits for the user,
 * and turns the answer back against that same current choice. The card gets its words from
 * fillerCardText and cuts them again at each resize, while the toggle only reports a change and
 * waits for setFolder to show it.
 */
#include "ui/plan/filler_pick.h"

#include "l10n/app_localizations.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/pickers/picker_list.h"
#include "util/library/bidi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <mutex>
#include <unordered_map>

namespace fc::ui {

using L = l10n::AppLocalizations;

namespace {

bool present(const std::optional<std::string>& id) { return id && !id->empty(); }

// The first uploaded song of an id in a library value, each id read once per value: a queue's break
// rows look their music up again for every new value of the library, most of them the same song
// (the room's), and reading every song of a library of tens of thousands for each row held the
// window tens of milliseconds. Holds the value only weakly.
protocol::Ptr<protocol::UploadTrack> uploadById(const protocol::Ptr<protocol::Library>& library, const std::string& id)
{
    // One library value is remembered at a time. The songs found in it are held strongly until a
    // call with another value clears the map.
    struct Found {
        std::weak_ptr<const protocol::Library> library;
        std::unordered_map<std::string, protocol::Ptr<protocol::UploadTrack>> byId;
    };
    static std::mutex mutex;
    static Found found;
    // Held through the search as well, so a second caller waits for the answer rather than reading
    // the same songs again.
    std::lock_guard lock(mutex);
    // An expired library locks to null, which never equals the non-null library the caller has
    // checked for. A new library placed at the old one's address is therefore not mistaken for it.
    if (found.library.lock() != library) {
        found.byId.clear();
        found.library = library;
    }
    if (const auto known = found.byId.find(id); known != found.byId.end())
        return known->second;
    protocol::Ptr<protocol::UploadTrack> upload;
    for (const auto& track : library->tracks()) {
        if (track->id() != id)
            continue;
        // A song with this id that is not an upload does not end the search, since an uploaded one
        // with the same id may still follow.
        if ((upload = std::dynamic_pointer_cast<const protocol::UploadTrack>(track)))
            break;
    }
    // A miss is stored too, as null, so an id that names no upload costs one search per library
    // value and not one per row.
    found.byId.emplace(id, upload);
    return upload;
}

} // namespace

// Sets at most one of the three ids, and none for silence. A track or playlist choice without its
// object yields an empty id, which resolveFillerFromIds treats as absent.
FillerIds fillerIdsOf(const FillerPick& pick)
{
    FillerIds ids;
    if (const auto* track = std::get_if<FillerTrack>(&pick))
        ids.trackId = track->id();
    else if (const auto* playlist = std::get_if<FillerPlaylist>(&pick))
        ids.playlistId = playlist->id();
    else if (const auto* folder = std::get_if<FillerFolder>(&pick)) {
        ids.folderId = folder->folderId;
        ids.sameSong = folder->sameSong;
    }
    return ids;
}

// Tries track, playlist, then folder, and an id that finds nothing falls through to the next. With
// a track id that is gone and a playlist id that still matches, the result is the playlist.
// sameSong matters only when the folder wins.
FillerPick resolveFillerFromIds(const protocol::Ptr<protocol::Library>& library,
                                const protocol::PtrList<protocol::Playlist>& playlists,
                                const std::optional<std::string>& folderId, const std::optional<std::string>& playlistId,
                                const std::optional<std::string>& trackId, bool sameSong)
{
    if (present(trackId) && library) {
        if (auto upload = uploadById(library, *trackId))
            return FillerTrack{std::move(upload)};
    }
    // Needs no library, so a stored playlist resolves even while the library is still null.
    if (present(playlistId)) {
        for (const auto& playlist : playlists)
            if (playlist->id() == *playlistId)
                return FillerPlaylist{playlist};
    }
    if (!present(folderId) || !library)
        return FillerNone{};
    for (const auto& folder : library->folders())
        if (folder->id() == *folderId)
            return FillerFolder{folder->id(), QString::fromStdString(folder->name()), sameSong};
    return FillerNone{};
}

// The same-song flag has no place in a pick and is dropped here; fillerFromPick takes it back from
// the current choice.
std::optional<LibrarySourcePick> fillerToPick(const FillerPick& current)
{
    if (const auto* folder = std::get_if<FillerFolder>(&current))
        return LibrarySourcePickFolder{folder->folderId, folder->name};
    if (const auto* playlist = std::get_if<FillerPlaylist>(&current))
        return LibrarySourcePickPlaylist{playlist->playlist};
    if (const auto* track = std::get_if<FillerTrack>(&current))
        return LibrarySourcePickTrack{track->track};
    return std::nullopt;
}

// An empty optional means no usable choice was made, while FillerNone inside it means silence was
// chosen. Callers must keep the two apart, or a refused song would switch the music off.
std::optional<FillerPick> fillerFromPick(const LibrarySourcePick& pick, const FillerPick& current)
{
    if (std::holds_alternative<LibrarySourcePickNone>(pick))
        return FillerNone{};
    if (const auto* track = std::get_if<LibrarySourcePickTrack>(&pick)) {
        if (auto upload = std::dynamic_pointer_cast<const protocol::UploadTrack>(track->track))
            return FillerTrack{std::move(upload)};
        return std::nullopt;
    }
    if (const auto* playlist = std::get_if<LibrarySourcePickPlaylist>(&pick))
        return FillerPlaylist{playlist->playlist};
    // std::get throws for any other alternative, so a new kind of pick needs its own branch above
    // this line.
    const auto& folder = std::get<LibrarySourcePickFolder>(pick);
    // The filler picker never offers the whole library; a folder pick without an id is no choice.
    if (!folder.id)
        return std::nullopt;
    const auto* same = std::get_if<FillerFolder>(&current);
    // With folder "a" on same song as the current choice, picking "a" again gives true, while
    // picking "b" gives false.
    return FillerFolder{*folder.id, folder.name, same && same->folderId == *folder.id && same->sameSong};
}

// The inputs and the current choice are taken by value because the coroutine outlives the call:
// current is read again after the picker closes.
QCoro::Task<std::optional<FillerPick>> showFillerPicker(QWidget* context, LibrarySourcePickerInputs inputs, FillerPick current)
{
    const std::optional<LibrarySourcePick> pick =
        co_await showLibrarySourcePicker(context, inputs, LibrarySourcePickerConfig::breakMusic(), fillerToPick(current));
    if (!pick)
        co_return std::nullopt;
    co_return fillerFromPick(*pick, current);
}

FillerCardText fillerCardText(const FillerPick& pick)
{
    if (const auto* track = std::get_if<FillerTrack>(&pick)) {
        // A missing artist and an empty one end up the same, so the separator below is added only
        // when there is a name before it.
        const std::string artist = track->track ? track->track->artist().value_or(std::string()) : std::string();
        QString second = L::fillerLooped();
        if (!artist.empty())
            second = isolatedRun(QString::fromStdString(artist)) + QStringLiteral(" \u00b7 ") + second;
        return {pickerIcons::kMusicNote, track->track ? QString::fromStdString(track->track->title()) : QString(), second};
    }
    if (const auto* playlist = std::get_if<FillerPlaylist>(&pick)) {
        // A choice without its playlist object counts as 0 items and gets an empty title.
        const qint64 count = playlist->playlist ? qint64(playlist->playlist->items().size()) : 0;
        return {pickerIcons::kPlaylist, playlist->playlist ? QString::fromStdString(playlist->playlist->name()) : QString(),
                L::fillerPlaylistLine(count)};
    }
    if (const auto* folder = std::get_if<FillerFolder>(&pick))
        return {pickerIcons::kShuffle, L::pickerRandomFrom(folder->name),
                folder->sameSong ? L::fillerSameSongLine() : L::fillerFreshSongLine()};
    return {pickerIcons::kVolumeOff, L::fillerSilence(), L::fillerNoAudio()};
}

// ---- FillerSummaryCard ----

FillerSummaryCard::FillerSummaryCard(FillerPick pick, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = themeOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    markDecorative(m_icon); // an icon font's glyph, set with each pick
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(22);
    m_icon->setFont(iconFont);
    m_icon->setFixedSize(22, 22);
    m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(pickerCss(theme.colors.onSurfaceVariant)));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(this);
    // Names come from the user's library, so characters such as "<" must show as typed and not be
    // read as markup.
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = theme.text.bodyLarge.font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(pickerCss(theme.colors.onSurface)));
    m_title->setObjectName(QStringLiteral("fillerCardTitle"));
    m_second = new QLabel(this);
    m_second->setTextFormat(Qt::PlainText);
    m_second->setWordWrap(true);
    m_second->setFont(theme.text.bodySmall.font());
    m_second->setStyleSheet(QStringLiteral("color: %1;").arg(pickerCss(theme.colors.onSurfaceVariant)));
    m_second->setObjectName(QStringLiteral("fillerCardSecond"));
    column->addWidget(m_title);
    column->addWidget(m_second);
    row->addLayout(column, 1);
    setObjectName(QStringLiteral("fillerSummaryCard"));
    // Must come last, since it writes to all three labels.
    setPick(std::move(pick));
}

void FillerSummaryCard::setPick(FillerPick pick) { setText(fillerCardText(pick)); }

void FillerSummaryCard::setText(FillerCardText text)
{
    // The whole text is kept because fitText cuts from it afresh each time; cutting the labels'
    // own text would never give letters back when the card widens.
    m_text = std::move(text);
    m_icon->setText(QString(QChar(m_text.icon)));
    setAccessibleName(m_text.secondLine.isEmpty() ? m_text.title : m_text.title + QStringLiteral(", ") + m_text.secondLine);
    fitText();
}

void FillerSummaryCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitText();
}

// The room for text is the card's width less two margins of 14, the icon's 22 and the gap of 12,
// so 400 leaves 338. A card that is not visible is fitted as if 400 wide, and the room never drops
// below 80.
void FillerSummaryCard::fitText()
{
    // One line for the title and at most two for the second line, each cut with an ellipsis.
    const int width = std::max(80, (isVisible() ? this->width() : 400) - 14 * 2 - 22 - 12);
    m_title->setText(elidedLine(m_title->fontMetrics(), m_text.title, width));
    m_title->setAccessibleName(m_text.title); // whole, however it is cut on screen
    const QFontMetrics metrics = m_second->fontMetrics();
    QString second = layoutLine(m_text.secondLine);
    // Two wrapped lines are estimated as twice the width: at 338, text up to 676 stays whole.
    // Longer text is cut two average characters shorter than that, because word wrap leaves some
    // of the first line unused.
    if (metrics.horizontalAdvance(second) > 2 * width)
        second = elidedLine(metrics, second, 2 * width - metrics.averageCharWidth() * 2);
    m_second->setText(second);
    m_second->setVisible(!second.isEmpty());
    // The tooltip is set only when the label differs from the whole title, and cleared again once
    // it fits.
    setToolTip(m_title->text() != m_text.title ? m_text.title : QString());
}

void FillerSummaryCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, QColor::fromRgba(themeOf(this).colors.surfaceContainerHigh));
}

// ---- FillerSameSongToggle ----

FillerSameSongToggle::FillerSameSongToggle(FillerFolder folder, std::function<void(FillerFolder)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_folder(std::move(folder))
    , m_onChanged(std::move(onChanged))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The segments carry the flag itself as their value, which the handler below reads back with
    // toBool().
    m_choice = new AppSegmentedChoice({{L::fillerFreshEachBreak(), false, pickerIcons::kShuffle},
                                       {L::fillerSameSong(), true, pickerIcons::kRepeat}},
                                      m_folder.sameSong, this);
    m_choice->setAccessibleName(L::fillerSameSongChoice());
    m_choice->setObjectName(QStringLiteral("fillerSameSong"));
    row->addWidget(m_choice);
    row->addStretch(1);
    connect(m_choice, &AppSegmentedChoice::chosen, this, [this](const QVariant& value) {
        const bool same = value.toBool();
        // Choosing the way already held by m_folder is not a change and reports nothing.
        if (same == m_folder.sameSong || !m_onChanged)
            return;
        // m_folder stays as it is here. The argument is a new folder with the same id and name, so
        // the owner may call setFolder from inside the callback.
        m_onChanged(m_folder.withSameSong(same));
    });
}

void FillerSameSongToggle::setFolder(FillerFolder folder)
{
    // Stored before the control is updated, so the handler above compares with the new flag from
    // here on.
    m_folder = std::move(folder);
    m_choice->setSelected(m_folder.sameSong);
}

} // namespace fc::ui
