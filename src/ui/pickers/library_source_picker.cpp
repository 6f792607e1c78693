/*
 * Lets the user choose a folder, a track, a playlist or nothing as a source of music, in a bottom
 * sheet. showLibrarySourcePicker opens the overlay, fills it with a LibrarySourcePickerSheet and
 * waits; the sheet closes the overlay with a LibrarySourcePick inside a QVariant, which is
 * unpacked there. The sheet owns scope, mode and search text: setScope, setMode and clearFilter
 * change them and then call refresh(), which brings the widgets and the browser in line. One
 * SheetExtent, shared by the placement, the handle drag and the lists' scrolling, decides how tall
 * the sheet is.
 */
#include "ui/pickers/library_source_picker.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "l10n/social_texts.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/pickers/picker_browser.h"
#include "ui/pickers/picker_list.h"
#include "ui/pickers/sheet_extent.h"
#include "ui/theme/color_tokens.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace fc::ui {

using L = l10n::AppLocalizations;

// ---- configurations ----

QString defaultFolderCta(const QString& scopeName)
{
    return L::pickerRandomFrom(scopeName);
}

// The presets below pass the four flags by position (tracks, playlists, uploadsOnly,
// countUploadsOnly), so a change of their order compiles silently and changes what each preset
// offers.
LibrarySourcePickerConfig LibrarySourcePickerConfig::make(QString title, bool allowTracks, bool allowPlaylists,
                                                          bool uploadsOnly, bool countUploadsOnly)
{
    LibrarySourcePickerConfig config;
    config.title = std::move(title);
    config.noneLabel = L::pickerNoneLabel();
    config.noneSubtitle = L::pickerNoneSubtitle();
    config.folderCtaLabel = defaultFolderCta;
    config.allowTracks = allowTracks;
    config.allowPlaylists = allowPlaylists;
    config.uploadsOnly = uploadsOnly;
    config.countUploadsOnly = countUploadsOnly;
    return config;
}

LibrarySourcePickerConfig LibrarySourcePickerConfig::roundSlotSource()
{
    LibrarySourcePickerConfig config = make(L::pickerTitleRoundSlot(), true, true, false, true);
    config.subtitle = l10n::RoundTexts::pickSourceSubtitle();
    return config;
}

// Tracks are off: a preset is matched with a folder or a playlist, never with a single track.
LibrarySourcePickerConfig LibrarySourcePickerConfig::presetMatch(const QString& danceName)
{
    LibrarySourcePickerConfig config = make(L::presetPickFolderTitle(danceName), false, true, false, true);
    config.subtitle = l10n::RoundTexts::presetPickSubtitle();
    return config;
}

LibrarySourcePickerConfig LibrarySourcePickerConfig::socialDanceSource()
{
    LibrarySourcePickerConfig config = make(L::pickerTitleSocialDance(), false, true, false, false);
    config.subtitle = l10n::SocialTexts::pickerSubtitle();
    return config;
}

// The one preset here that shows the none row, limits the choice to uploads and withdraws the
// library root as a pick.
LibrarySourcePickerConfig LibrarySourcePickerConfig::breakMusic()
{
    LibrarySourcePickerConfig config = make(L::fillerPickerTitle(), true, true, true, true);
    config.subtitle = L::fillerPickerSubtitle();
    config.showNone = true;
    config.noneLabel = L::fillerSilence();
    config.noneSubtitle = L::fillerNoAudio();
    config.allowLibraryRoot = false;
    return config;
}

LibrarySourcePickerConfig LibrarySourcePickerConfig::queueAddSong()
{
    return make(L::pickerTitleAddSong(), true, true, false, false);
}

// With tracks and playlists both off only folders are left, and the sheet builds no mode switch.
// The moved folder's id travels along as the folder to exclude.
LibrarySourcePickerConfig LibrarySourcePickerConfig::libraryMove(std::optional<std::string> movedFolderId)
{
    LibrarySourcePickerConfig config = make(L::pickerTitleMove(), false, false, false, true);
    config.subtitle = L::pickerMoveSubtitle();
    config.folderCtaLabel = [](const QString& scope) { return L::pickerMoveTo(scope); };
    config.excludeFolderId = std::move(movedFolderId);
    return config;
}

// ---- pure rules ----

void recordPick(const LibrarySourcePickerInputs& inputs, const std::optional<std::string>& folderId)
{
    const auto& user = inputs.connection.value().user();
    // Skips a pick of the library root, which has no folder id, and any pick made while no user
    // with an id is known, since the record is kept under the user's id.
    if (!folderId || folderId->empty() || !user || user->id().empty())
        return;
    inputs.recentFolders.record(*folderId, user->id());
}

// Where the sheet starts, given the earlier pick: a folder opens itself, a track opens the folder
// it lies in, and a playlist opens the playlist mode. No pick, or a none pick, leaves the default
// opening.
PickerOpening pickerOpeningFor(const LibrarySourcePickerConfig& config, const std::optional<LibrarySourcePick>& initial)
{
    PickerOpening opening;
    if (!initial)
        return opening;
    if (std::holds_alternative<LibrarySourcePickPlaylist>(*initial)) {
        // An earlier playlist in a configuration without playlists falls back to the library mode,
        // as there would be no switch to leave the playlists with.
        opening.playlistMode = config.allowPlaylists;
    } else if (const auto* folder = std::get_if<LibrarySourcePickFolder>(&*initial)) {
        opening.scope = folder->id;
    } else if (const auto* track = std::get_if<LibrarySourcePickTrack>(&*initial)) {
        if (track->track)
            opening.scope = track->track->folderId();
    }
    return opening;
}

protocol::PtrList<protocol::Playlist> pickablePlaylists(const protocol::PtrList<protocol::Playlist>& playlists, bool uploadsOnly)
{
    if (!uploadsOnly)
        return playlists;
    protocol::PtrList<protocol::Playlist> kept;
    for (const auto& playlist : playlists) {
        const auto& items = playlist->items();
        // The check for an empty list is needed because all_of is true for one, which would offer
        // a playlist with nothing to play. One item that is missing, has no track or comes from
        // another source rules the playlist out: nine uploads and one other track are not kept.
        const bool allUploads = !items.empty() && std::all_of(items.begin(), items.end(), [](const auto& item) {
            return item && item->track() && item->track()->source() == protocol::UploadTrack::sourceName;
        });
        if (allUploads)
            kept.push_back(playlist);
    }
    return kept;
}

// ---- the sheet ----

namespace {

constexpr double kInitialHeight = 0.70;
constexpr double kMinHeight = 0.40;
constexpr double kMaxHeight = 0.95;
constexpr int kMargin = 16;

// A stack asks for the size of the page it shows, not of its largest page: the sheet follows the
// list in view (the playlists' list is not the library's).
void sizeToCurrentPage(QStackedWidget& stack)
{
    for (int i = 0; i < stack.count(); ++i) {
        QWidget* page = stack.widget(i);
        // QStackedWidget takes the largest hint of its pages, but counts the height of a page with
        // an Ignored vertical policy as zero, so only the current page sets the height.
        const QSizePolicy::Policy policy = page == stack.currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        // Set only on a change, because a new size policy makes the layout measure again.
        if (page->sizePolicy().verticalPolicy() != policy)
            page->setSizePolicy(QSizePolicy::Preferred, policy);
    }
}

// The none row: a rounded tile with a muted speaker-off icon, the label in bold and its subtitle.
class NoneRow final : public QAbstractButton {
public:
    NoneRow(QString label, QString subtitle, QWidget* parent)
        : QAbstractButton(parent)
        , m_subtitle(std::move(subtitle))
    {
        setText(std::move(label));
        // The row paints its own text, so the subtitle reaches assistive technology only through
        // this name, as "label, subtitle".
        setAccessibleName(m_subtitle.isEmpty() ? text() : text() + QStringLiteral(", ") + m_subtitle);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("pickerNoneRow"));
    }
    QSize sizeHint() const override { return {320, m_subtitle.isEmpty() ? 56 : 64}; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter presses the row just as Space does.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(tile, QColor::fromRgba(theme.colors.surfaceContainerHighest));
        // Hover and keyboard focus share one tint and a press gets a stronger one, so a keyboard
        // user sees where the focus is.
        if (underMouse() || hasFocus() || isDown())
            p.fillPath(tile, QColor::fromRgba(withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
        const QRectF icon(12, height() / 2.0 - 12, 24, 24);
        paintIcon(p, icon, ui::icons::kVolumeOff, 22, theme.colors.onSurfaceVariant);
        QFont bold = theme.text.bodyLarge.font();
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        const QFont small = theme.text.bodySmall.font();
        const QFontMetrics smallMetrics(small);
        const double left = icon.right() + 12;
        // The text starts at 48 (12 margin, 24 icon, 12 gap) and stops 12 before the right edge: a
        // row 320 wide leaves 260 for it.
        const double width = this->width() - left - 12;
        const double block = boldMetrics.height() + (m_subtitle.isEmpty() ? 0 : 2 + smallMetrics.height());
        // Label and subtitle are centred as one block. With line heights of 20 and 16 the block is
        // 38, so in a row of 64 the label starts at 13 and the subtitle at 35.
        double y = height() / 2.0 - block / 2;
        p.setFont(bold);
        p.setPen(QColor::fromRgba(theme.colors.onSurface));
        p.drawText(QRectF(left, y, width, boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   elidedLine(boldMetrics, text(), int(width)));
        if (!m_subtitle.isEmpty()) {
            y += boldMetrics.height() + 2;
            p.setFont(small);
            p.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
            p.drawText(QRectF(left, y, width, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       elidedLine(smallMetrics, m_subtitle, int(width)));
        }
    }

private:
    QString m_subtitle;
};

// The overlay's content. It keeps the route by reference and so must not outlive the overlay; its
// picks leave through close().
class LibrarySourcePickerSheet final : public QWidget {
public:
    LibrarySourcePickerSheet(SheetRoute& route, LibrarySourcePickerInputs inputs, LibrarySourcePickerConfig config,
                             const std::optional<LibrarySourcePick>& initial);

    // The keyboard on the shown list's first row, as the sheet opens.
    void focusList();

private:
    enum class Mode { library, playlist };

    // The variant must hold a LibrarySourcePick itself, not one of its alternatives:
    // showLibrarySourcePicker converts to exactly that type and treats anything else as no pick.
    void close(LibrarySourcePick pick) { m_route.close(QVariant::fromValue(std::move(pick))); }
    // A change of scope or mode, then the search cleared, in one redraw.
    void setScope(std::optional<std::string> scope);
    void setMode(Mode mode);
    void clearFilter();
    void refresh();
    void refreshSearchHint();
    void refreshPlaylists();
    QString scopeName() const;

    SheetRoute& m_route;
    LibrarySourcePickerInputs m_inputs;
    LibrarySourcePickerConfig m_config;
    Mode m_mode = Mode::library;
    // The open folder's id; empty at the library root.
    std::optional<std::string> m_scope;
    // The search text in lower case, as the browser receives it.
    QString m_filter;

    // Stays null when the configuration does not allow playlists.
    AppSegmentedChoice* m_modeSwitch = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_clear = nullptr;
    // Two stacks, one inside the other: this one turns between the library and the playlists, and
    // m_playlistBody turns between the list of playlists and the hint shown when there is none.
    QStackedWidget* m_body = nullptr;
    PickerBrowser* m_browser = nullptr;
    QStackedWidget* m_playlistBody = nullptr;
    PickerListView* m_playlistList = nullptr;
    QLabel* m_playlistHint = nullptr;
};

LibrarySourcePickerSheet::LibrarySourcePickerSheet(SheetRoute& route, LibrarySourcePickerInputs inputs,
                                                   LibrarySourcePickerConfig config,
                                                   const std::optional<LibrarySourcePick>& initial)
    : m_route(route)
    , m_inputs(inputs)
    , m_config(std::move(config))
{
    // Must come before the browser is given the configuration: calling an empty std::function
    // throws.
    if (!m_config.folderCtaLabel)
        m_config.folderCtaLabel = defaultFolderCta;
    const PickerOpening opening = pickerOpeningFor(m_config, initial);
    m_mode = opening.playlistMode ? Mode::playlist : Mode::library;
    m_scope = opening.scope;

    // The sheet has no parent yet, so the theme is looked up from the overlay and not from the
    // sheet.
    const AppTheme& theme = themeOf(&route);
    setObjectName(QStringLiteral("librarySourcePicker"));
    auto* column = new QVBoxLayout(this);
    // No bottom margin, so the list runs down to the sheet's edge.
    column->setContentsMargins(kMargin, 24, kMargin, 0);
    column->setSpacing(8);

    auto* title = new QLabel(m_config.title, this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = theme.text.titleMedium.font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(pickerCss(theme.colors.onSurface)));
    title->setObjectName(QStringLiteral("pickerTitle"));
    column->addWidget(title);
    if (!m_config.subtitle.isEmpty()) {
        auto* subtitle = new QLabel(m_config.subtitle, this);
        subtitle->setObjectName(QStringLiteral("pickerSubtitle"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(true);
        subtitle->setFont(theme.text.bodySmall.font());
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(pickerCss(theme.colors.onSurfaceVariant)));
        column->addWidget(subtitle);
    }
    if (m_config.showNone) {
        auto* none = new NoneRow(m_config.noneLabel, m_config.noneSubtitle, this);
        // No folder is involved, so nothing is recorded as recent.
        connect(none, &QAbstractButton::clicked, this, [this] { close(LibrarySourcePickNone{}); });
        column->addWidget(none);
    }
    if (m_config.allowPlaylists) {
        m_modeSwitch = new AppSegmentedChoice({{L::pickerModeLibrary(), int(Mode::library), ui::icons::kLibraryMusic},
                                               {L::pickerModePlaylist(), int(Mode::playlist), ui::icons::kPlaylistPlay}},
                                              int(m_mode), this);
        m_modeSwitch->setAccessibleName(L::pickerModeLabel());
        m_modeSwitch->setObjectName(QStringLiteral("pickerMode"));
        // The segments carry the Mode values as integers, and the cast turns the chosen one back.
        connect(m_modeSwitch, &AppSegmentedChoice::chosen, this, [this](const QVariant& value) { setMode(Mode(value.toInt())); });
        column->addWidget(m_modeSwitch, 0, Qt::AlignLeft);
    }

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("pickerSearch"));
    m_search->setClearButtonEnabled(false);
    ui::addLeadingIcon(m_search, glyphIcon(ui::icons::kSearch, 18, theme.colors.onSurfaceVariant));
    m_clear = new QAction(glyphIcon(ui::icons::kClose, 18, theme.colors.onSurfaceVariant), L::pickerClearSearch(), m_search);
    m_clear->setToolTip(L::pickerClearSearch());
    m_search->addAction(m_clear, QLineEdit::TrailingPosition);
    m_clear->setVisible(false); // after adding: the field's button follows changes only
    connect(m_clear, &QAction::triggered, this, [this] { clearFilter(); });
    // textEdited reports typing only. The setText in refresh() therefore does not come back
    // through here.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_filter = text.toLower();
        m_clear->setVisible(!m_filter.isEmpty());
        // Typing goes straight to the browser without refresh(), which would write the lower-case
        // filter back into the field: "Wa" would turn into "wa" under the user's hands.
        if (m_browser)
            m_browser->browse(m_scope, m_filter);
    });
    column->addWidget(m_search);

    m_body = new QStackedWidget(this);
    PickerBrowser::Actions actions;
    // Opening a folder or a crumb moves the scope and keeps the sheet open; the two pick actions
    // below close it.
    actions.openFolder = [this](const std::string& id) { setScope(id); };
    actions.openCrumb = [this](const std::optional<std::string>& id) { setScope(id); };
    // No id means the library root, which recordPick passes over. The record is made before
    // close(), while the sheet is certain to exist.
    actions.pickFolder = [this](const std::optional<std::string>& id, const QString& name) {
        recordPick(m_inputs, id);
        close(LibrarySourcePickFolder{id, name});
    };
    actions.pickTrack = [this](const protocol::Ptr<protocol::Track>& track) {
        // A picked track counts as a use of its folder, so that folder is the one recorded.
        recordPick(m_inputs, track->folderId());
        close(LibrarySourcePickTrack{track});
    };
    m_browser = new PickerBrowser(m_inputs, m_config, std::move(actions), m_body);
    m_body->addWidget(m_browser);

    m_playlistBody = new QStackedWidget(m_body);
    m_playlistList = new PickerListView(m_playlistBody);
    m_playlistList->setObjectName(QStringLiteral("pickerPlaylists"));
    m_playlistList->setAccessibleName(L::pickerModePlaylist());
    connect(m_playlistList, &PickerListView::chosen, this, [this](int row) {
        const PickerEntry* entry = m_playlistList->pickerModel()->entry(row);
        // A row without an entry or a playlist is ignored, so the sheet does not close with an
        // empty pick.
        if (entry && entry->playlist)
            close(LibrarySourcePickPlaylist{entry->playlist});
    });
    m_playlistHint = new QLabel(m_playlistBody);
    m_playlistHint->setWordWrap(true);
    m_playlistHint->setAlignment(Qt::AlignCenter);
    m_playlistHint->setContentsMargins(32, 24, 32, 24);
    m_playlistHint->setFont(theme.text.bodyMedium.font());
    m_playlistHint->setStyleSheet(QStringLiteral("color: %1;").arg(pickerCss(theme.colors.onSurfaceVariant)));
    m_playlistHint->setObjectName(QStringLiteral("pickerEmptyHint"));
    m_playlistBody->addWidget(m_playlistList);
    m_playlistBody->addWidget(m_playlistHint);
    m_body->addWidget(m_playlistBody);
    // The stretch gives the body the height the fixed rows above leave over, so a drag of the
    // sheet resizes the list.
    column->addWidget(m_body, 1);

    // The browser redraws itself on a library update; the sheet only names the scope again.
    connect(&m_inputs.library, &StateHolder::changed, this, [this] { refreshSearchHint(); });
    // Listened to in library mode too, because refresh() does not fill the playlists: the page has
    // to be up to date before the user switches to it.
    connect(&m_inputs.playlists, &StateHolder::changed, this, [this] { refreshPlaylists(); });
    refresh();
    refreshPlaylists();
}

void LibrarySourcePickerSheet::focusList()
{
    PickerListView* list = m_mode == Mode::library ? m_browser->list() : m_playlistList;
    // When the hint has taken the place of an empty list, the list is hidden and the focus stays
    // where it is.
    if (list->isVisible())
        list->focusFirstChoice();
}

// Falls back to the library's name at the root, before the library has loaded, and when the open
// folder is no longer among its folders.
QString LibrarySourcePickerSheet::scopeName() const
{
    const auto& library = m_inputs.library.value();
    if (!m_scope || !library)
        return L::pickerLibraryName();
    for (const auto& folder : library->folders())
        if (folder->id() == *m_scope)
            return QString::fromStdString(folder->name());
    return L::pickerLibraryName();
}

// Brings every widget in line with m_mode, m_scope and m_filter. Change those first, then call
// this once, so the browser is asked once for the final state.
void LibrarySourcePickerSheet::refresh()
{
    const bool library = m_mode == Mode::library;
    if (m_modeSwitch)
        m_modeSwitch->setSelected(int(m_mode));
    // The search covers the library only; playlists are not filtered, so the field goes away with
    // them.
    m_search->setVisible(library);
    refreshSearchHint();
    // Each caller has emptied the filter by now, so this clears the field. The comparison spares a
    // field that is already empty.
    if (m_search->text() != m_filter)
        m_search->setText(m_filter);
    m_clear->setVisible(!m_filter.isEmpty());
    m_body->setCurrentWidget(library ? static_cast<QWidget*>(m_browser) : m_playlistBody);
    // Has to follow the page change, since it reads the stack's current page.
    sizeToCurrentPage(*m_body);
    if (library)
        m_browser->browse(m_scope, m_filter);
}

// Separate from refresh() so that a library update can rename the scope, say after a folder was
// renamed, without disturbing the search or the browser.
void LibrarySourcePickerSheet::refreshSearchHint()
{
    m_search->setPlaceholderText(L::pickerSearchHint(scopeName()));
    // A placeholder disappears once there is text; the accessible name keeps the field named.
    m_search->setAccessibleName(m_search->placeholderText());
}

void LibrarySourcePickerSheet::refreshPlaylists()
{
    // Filtered afresh at each change, so a playlist that gains or loses an item of another source
    // enters or leaves the list.
    const protocol::PtrList<protocol::Playlist> shown = pickablePlaylists(m_inputs.playlists.list(), m_config.uploadsOnly);
    if (shown.empty()) {
        // Under uploadsOnly the library may well hold playlists with none of them qualifying, so
        // the hint has its own wording.
        m_playlistHint->setText(m_config.uploadsOnly ? L::pickerNoUploadPlaylists() : L::pickerNoPlaylists());
        m_playlistBody->setCurrentWidget(m_playlistHint);
        // The hidden list is emptied too, so it does not hold on to playlists that are gone.
        m_playlistList->pickerModel()->setEntries({});
        return;
    }
    std::vector<PickerEntry> entries;
    entries.reserve(shown.size());
    for (const auto& playlist : shown) {
        PickerEntry entry;
        entry.kind = PickerEntryKind::playlist;
        entry.title = QString::fromStdString(playlist->name());
        entry.subtitle = L::pickerSongCount(qint64(playlist->items().size()));
        entry.icon = ui::icons::kPlaylistPlay;
        // The entry carries the playlist itself, which is what the list's chosen handler closes
        // the sheet with.
        entry.playlist = playlist;
        entries.push_back(std::move(entry));
    }
    m_playlistList->pickerModel()->setEntries(std::move(entries));
    m_playlistBody->setCurrentWidget(m_playlistList);
}

void LibrarySourcePickerSheet::setScope(std::optional<std::string> scope)
{
    m_scope = std::move(scope);
    // A search belongs to the folder it was typed in; kept, it would hide part of the folder just
    // opened.
    m_filter.clear();
    refresh();
    // However the folder was opened (its row, a crumb, a recent folder), the keyboard goes on from
    // its first row: the control that opened it may be gone with the folder left.
    m_browser->list()->focusFirstChoice();
}

// The scope is kept, so switching to the playlists and back returns to the same folder.
void LibrarySourcePickerSheet::setMode(Mode mode)
{
    m_mode = mode;
    m_filter.clear();
    refresh();
}

void LibrarySourcePickerSheet::clearFilter()
{
    m_filter.clear();
    refresh();
}

} // namespace

// Completes with the pick, or with nothing when the sheet is dismissed or its window goes away.
// The arguments are taken by value because a coroutine outlives the call that started it.
QCoro::Task<std::optional<LibrarySourcePick>> showLibrarySourcePicker(QWidget* context, LibrarySourcePickerInputs inputs,
                                                                      LibrarySourcePickerConfig config,
                                                                      std::optional<LibrarySourcePick> initial)
{
    if (!context || !context->window())
        co_return std::nullopt;
    // Not owned here: the overlay deletes itself once closed, so nothing after the co_await below
    // may touch it.
    auto* overlay = new ModalOverlay(context->window(), ModalOverlay::Kind::sheet, kSheetMaxWidth);
    // Shared because the callbacks kept by the overlay and by the lists all use the same extent.
    auto extent = std::make_shared<SheetExtent>(kInitialHeight, kMinHeight, kMaxHeight);
    // The sheet is as tall as its extent says, within what its content asks for (the whole list)
    // and needs (its fixed parts and a line of the list), asked again whenever the content changes.
    const auto place = [extent, overlay](const QRect& area, const QSize& panel) {
        // Measured at each placement: the preferred height is what the content asks for, the
        // minimum what it cannot do without.
        extent->setContent(panel.height(), overlay->panel()->minimumSizeHint().height());
        const int width = std::min(kSheetMaxWidth, area.width());
        const int height = std::min(area.height(), int(std::lround(extent->height(area.height()))));
        // QRect::bottom() is the last row inside the area, hence the + 1. In an area of 1000 by
        // 700 at the origin, a sheet 490 high is 560 wide, starts at x = 220 and y = 210, and ends
        // flush with the bottom.
        return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
    };
    overlay->setHandleDrag([extent, overlay, place](double dy) {
        // dy is positive downwards. An upward move counts as taken even when the sheet can grow no
        // further; a downward move that changes nothing is left to the overlay.
        const double moved = extent->dragHandle(dy, overlay->height());
        // Handing over the same placement again makes the overlay place the panel by the new
        // height.
        overlay->setPlacement(place);
        // Pulled down at the lowest height: the rest of the drag counts towards dismissing.
        return moved != 0 || dy <= 0;
    });
    auto* sheet = new LibrarySourcePickerSheet(*overlay, inputs, std::move(config), initial);
    // A scroll of either list moves the sheet's edge first (see SheetExtent).
    for (PickerListView* list : sheet->findChildren<PickerListView*>())
        list->setScrollShare([extent, overlay, place](double dy, bool atTop) {
            // What the sheet's edge did not use goes back to the list, which scrolls by it: if 10
            // of 30 pixels move the edge, the list gets 20.
            const double rest = extent->scrollList(dy, overlay->height(), atTop);
            overlay->setPlacement(place);
            return rest;
        });
    // The content goes in before the placement, which measures the panel around it, and before
    // focusList(), which passes over a list that is not visible.
    overlay->setContent(sheet);
    overlay->setPlacement(place);
    sheet->focusList();
    const std::optional<QVariant> value = co_await overlay->closed();
    // A dismissed sheet has no value. The route stack can also close the overlay with a value of
    // its own, and one of another type counts as no pick.
    if (!value || !value->canConvert<LibrarySourcePick>())
        co_return std::nullopt;
    co_return value->value<LibrarySourcePick>();
}

} // namespace fc::ui
