// The browse view's construction (its sections' drag states and hooks, the banner and offer widgets,
// what it follows) and the items it reads from the screen.
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/browse/library_browse_anchor.h"

#include "l10n/library_browse_texts.h"
#include "l10n/library_texts.h"
#include "screens/library/browse/library_pointer_mode.h"
#include "screens/library/library_screen.h"
#include "services/rest/api_client.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/art/folder_art.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "util/background_release.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <map>

namespace fc::screens {

using l10n::LibraryBrowseTexts;

// The four reorder states take the scheduler and animation driver from m_in, so m_in must stay
// declared before them: members are initialised in declaration order, and `inputs` has already
// been moved from by then.
LibraryBrowseView::LibraryBrowseView(LibraryScreen& screen, LibraryBrowseViewInputs inputs, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_screen(screen)
    , m_in(std::move(inputs))
    , m_folderList(std::make_unique<ui::SliverReorderableListState>(m_in.scheduler, m_in.animations))
    , m_trackList(std::make_unique<ui::SliverReorderableListState>(m_in.scheduler, m_in.animations))
    , m_folderGrid(std::make_unique<ui::ReorderableGridStateMixin>(m_in.scheduler, m_in.animations))
    , m_trackGrid(std::make_unique<ui::ReorderableGridStateMixin>(m_in.scheduler, m_in.animations))
{
    installLibraryBrowseAccessibility();
    setObjectName(QStringLiteral("libraryBrowseView"));
    setAccessibleName(l10n::LibraryTexts::browseView());
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover every pixel it
    // is asked for, or old content stays visible.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    m_coverWarmer = new QTimer(this);
    m_coverWarmer->setSingleShot(true);
    // Zero interval with single shot means one batch of covers per start, run once the event loop
    // gets its turn; further batches need the timer started again.
    m_coverWarmer->setInterval(0);
    connect(m_coverWarmer, &QTimer::timeout, this, &LibraryBrowseView::warmCoversNearView);

    // The sections' hooks: the drag engine's gap and drop hooks stay unset until it steers them.
    const auto redraw = [this] { viewport()->update(); };
    // Built anew at each call, so a drag that outlasts a scroll or resize works with the current
    // offset, range and viewport height.
    const auto port = [this] { return ui::ScrollPort{m_scrollY, 0, double(verticalScrollBar()->maximum()), 0, double(viewport()->height())}; };
    const auto scrollTo = [this](double offset) { scrollToOffset(offset); };
    for (ui::SliverReorderableListState* list : {m_folderList.get(), m_trackList.get()}) {
        list->onChanged = redraw;
        list->scrollPort = port;
        list->scrollTo = scrollTo;
    }
    for (ui::ReorderableGridStateMixin* grid : {m_folderGrid.get(), m_trackGrid.get()}) {
        grid->onChanged = redraw;
        grid->scrollPort = port;
        grid->scrollTo = scrollTo;
    }
    // Gives a slot's top left corner relative to the grid's own top, not to the whole column. With
    // 4 columns of 172 wide tiles, index 5 is column 1 of row 1: x = 8 + 180 = 188, y = 172 + 60 +
    // 8 = 240. The floor of one column keeps the division and remainder defined.
    m_folderGrid->slotPosition = [this](int index) {
        const int columns = std::max(1, m_gridGeometry.columns);
        const double stride = m_gridGeometry.tileWidth + kLibraryGridGap;
        return QPointF(kLibraryGridInset + (index % columns) * stride, (index / columns) * (libraryTileHeight(m_gridGeometry.tileWidth) + kLibraryGridGap));
    };
    // Copying the function is enough: it captures just `this` and reads m_gridGeometry when
    // called, so both grids follow a new layout.
    m_trackGrid->slotPosition = m_folderGrid->slotPosition;
    m_folderList->onReorder = [this](int from, int to) { onFolderReorder(from, to); };
    m_folderGrid->onReorder = [this](int from, int to) { onFolderReorder(from, to); };
    // Songs need separate handlers because grid indices count the placeholder tile and row indices
    // do not; folders have no placeholder, so one handler serves both forms.
    m_trackList->onReorder = [this](int from, int to) { onTrackListReorder(from, to); };
    m_trackGrid->onReorder = [this](int from, int to) { onTrackGridReorder(from, to); };
    m_folderList->gapIndexOverride = [this](int drag, int gap) {
        QStringList ids;
        for (const std::string& id : folderIds())
            ids << QString::fromStdString(id);
        // Without a plan resolveGap answers none, which leaves the list with its own gap.
        return resolveGap(std::nullopt, drag, gap, ids, true);
    };

    // The widgets among the painted items: the banner, the dance-sort offer.
    auto* banner = new QWidget(viewport());
    banner->setObjectName(QStringLiteral("libraryErrorBanner"));
    // A plain child widget does not paint its palette's Window colour unless this is set, so the
    // error colour below depends on it.
    banner->setAutoFillBackground(true);
    {
        auto* line = new QHBoxLayout(banner);
        line->setContentsMargins(12, 6, 6, 6);
        auto* icon = new QLabel(banner);
        line->addWidget(icon);
        // The banner's colours follow the theme while it lives, not only as it was built.
        ui::followTheme(banner, [banner, icon, &screen] {
            const ui::AppTheme& theme = ui::themeOf(&screen);
            QPalette palette = banner->palette();
            palette.setColor(QPalette::Window, QColor::fromRgba(theme.colors.errorContainer));
            palette.setColor(QPalette::WindowText, QColor::fromRgba(theme.colors.onErrorContainer));
            banner->setPalette(palette);
            icon->setPixmap(ui::glyphIcon(ui::icons::kErrorOutline, 20, theme.colors.onErrorContainer).pixmap(20, 20));
        });
        auto* text = new QLabel(banner);
        text->setObjectName(QStringLiteral("libraryErrorText"));
        // QLabel's default guesses the format, so a message holding markup characters could be
        // rendered as rich text instead of shown literally.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        auto* dismiss = new ui::GlyphButton(ui::icons::kClose, LibraryBrowseTexts::dismiss(), 20, banner);
        dismiss->setObjectName(QStringLiteral("libraryErrorDismiss"));
        dismiss->setFocusPolicy(Qt::ClickFocus); // Tab reaches it through the column's own walk

        // The click just asks for the dismissal; the banner is brought up to date by updateBanner
        // when the actions' status reports a change.
        connect(dismiss, &QAbstractButton::clicked, this, [this] { m_screen.actions().dismissError(); });
        line->addWidget(dismiss);
    }
    banner->hide();
    m_banner = banner;

    auto* offer = new QPushButton(QString(), viewport());
    ui::followTheme(offer, [offer, &screen] { offer->setIcon(ui::glyphIcon(ui::icons::kAutoFixHigh, 18, ui::themeOf(&screen).accent.accentText)); });
    offer->setObjectName(QStringLiteral("libraryDanceSortOffer"));
    offer->setFocusPolicy(Qt::ClickFocus); // Tab reaches it through the column's own walk
    offer->setProperty("variant", QStringLiteral("text"));
    offer->setEnabled(static_cast<bool>(m_in.sortIntoDances));
    // m_suggestions is read at the click, so the proposals passed on are the latest ones, not
    // those present when the button was built.
    connect(offer, &QPushButton::clicked, this, [this] {
        if (m_in.sortIntoDances && !m_suggestions.isEmpty())
            m_in.sortIntoDances(m_suggestions);
    });
    offer->hide();
    m_offer = offer;
    if (m_in.danceSort)
        connect(m_in.danceSort, &DanceSortPreparer::prepared, this, [this] {
            // The offer is updated before the layout runs, so that relayout works with its new
            // state.
            updateOffer();
            relayout();
        });
    // Called after the hooks above are assigned, so whatever it sets on the same states is not
    // overwritten by this constructor.
    wireDragEngine();

    // A status change does not reread folders or songs; it updates the banner and the empty panel,
    // then lays out again because both take up room in the column.
    connect(&m_screen.actions().status(), &StateHolder::changed, this, [this] {
        updateBanner();
        updateEmpty();
        relayout();
    });
    // A new drop target changes how a folder is drawn but not where it lies, so a repaint is
    // enough.
    connect(&m_screen.folderTargetSignal(), &StateHolder::changed, viewport(), qOverload<>(&QWidget::update));
    followDrops();
    connect(&LibraryPointerMode::ensureTracking(), &LibraryPointerMode::changed, viewport(), qOverload<>(&QWidget::update));
    // Each of these holders may be null and is then skipped. Their values are cached by
    // readInputs, so a change needs a whole refresh, not just a repaint.
    for (const StateHolder* holder : std::initializer_list<const StateHolder*>{m_in.tileSize, m_in.rowDensity, m_in.serverUrl})
        if (holder)
            connect(holder, &StateHolder::changed, this, &LibraryBrowseView::refresh);
    // Must come last: it uses the banner, the offer and the section states set up above.
    refresh();
}

LibraryBrowseView::~LibraryBrowseView()
{
    // Destroys the anchors while the view's other members still exist; left to member destruction,
    // they would outlive those declared after m_anchors, such as m_painted.
    m_anchors.clear();
}

// ---- data ----

void LibraryBrowseView::readInputs()
{
    m_tileSize = m_in.tileSize ? m_in.tileSize->value() : LibraryTileSizeNotifier::initialSize;
    // A missing holder and a holder without a choice both arrive as none, which
    // effectiveRowDensity turns into compact.
    m_density = effectiveRowDensity(m_in.rowDensity ? m_in.rowDensity->value() : std::nullopt);
    m_httpBase = m_in.serverUrl && !m_in.serverUrl->value().isEmpty() ? std::optional(wsUrlToHttpBase(m_in.serverUrl->value())) : std::nullopt;
    m_canWrite = m_screen.canWrite();
    m_inRoom = m_screen.inRoom();
    m_folders = m_screen.visible().folders;
    m_songs = m_screen.visible().tracks;
    // The new index is built and installed first, and the previous one is then handed over for
    // release, so m_art does not refer to an index being given up.
    releaseInBackground(std::exchange(m_art, ui::folderArtIndex(m_screen.library())));
    // One clock reading per refresh, so ages worked out from m_nowMs share the same reference
    // moment and do not advance until the next refresh.
    m_nowMs = m_in.clock.wallMs();
    // Has to follow the assignment of m_songs, since the placeholder's position is asked for
    // against the new song count.
    m_phantom = m_in.phantomIndex ? m_in.phantomIndex(int(m_songs.size())) : std::nullopt;
}

void LibraryBrowseView::refresh()
{
    // The order matters: the steps below work on the values cached here, and relayout comes last
    // so it sees the new item counts and widget states.
    readInputs();
    reloadSections();
    updateBanner();
    updateEmpty();
    updateOffer();
    relayout();
}

void LibraryBrowseView::reloadSections()
{
    const int folders = int(m_folders.size());
    // With 12 songs and a pending drop the grid has 13 items, while the row list below is still
    // told 12, as rows show a gap instead of a tile.
    const int songs = int(m_songs.size()) + (m_phantom ? 1 : 0);
    const auto folderKey = [this](int i) { return itemKey(Section::folders, i); };
    const auto songKey = [this](int i) { return itemKey(Section::songs, i); };
    // Both forms are informed whichever is shown, so the hidden one does not keep the counts of an
    // earlier folder.
    m_folderList->itemsChanged(folders, folderKey);
    m_folderGrid->itemsChanged(folders, folderKey);
    m_trackList->itemsChanged(int(m_songs.size()), songKey);
    m_trackGrid->itemsChanged(songs, songKey);
}

// Keys come from ids rather than positions, so an item stays recognisable after a reorder, and the
// prefixes keep a folder and a song with equal ids apart. An index outside the section gives a
// null string.
QString LibraryBrowseView::itemKey(Section section, int index) const
{
    if (section == Section::folders)
        return index >= 0 && index < int(m_folders.size()) ? QStringLiteral("folder-") + QString::fromStdString(m_folders[std::size_t(index)]->id()) : QString();
    // Tested before the song lookup, because songAtGridItem has no song for the placeholder and
    // the tile would end up without a key.
    if (m_grid && m_phantom && index == *m_phantom)
        return QStringLiteral("os-drop-phantom-tile");
    // With the placeholder at 2, grid item 1 is song 1 and grid item 3 is song 2; in rows the
    // index is already the song's.
    const std::optional<int> song = m_grid ? songAtGridItem(index, m_phantom) : std::optional(index);
    return song && *song >= 0 && *song < int(m_songs.size()) ? QStringLiteral("track-") + QString::fromStdString(m_songs[std::size_t(*song)]->id())
                                                               : QString();
}

std::vector<std::string> LibraryBrowseView::folderIds() const
{
    std::vector<std::string> ids;
    ids.reserve(m_folders.size());
    for (const auto& folder : m_folders)
        ids.push_back(folder->id());
    return ids;
}

std::vector<std::string> LibraryBrowseView::songIds() const
{
    std::vector<std::string> ids;
    ids.reserve(m_songs.size());
    for (const auto& song : m_songs)
        ids.push_back(song->id());
    return ids;
}

protocol::Ptr<protocol::Folder> LibraryBrowseView::folderAt(int index) const
{
    return index >= 0 && index < int(m_folders.size()) ? m_folders[std::size_t(index)] : nullptr;
}

// Takes a position in m_items, which spans both sections, whereas folderAt takes an index within
// the folders.
protocol::Ptr<protocol::Track> LibraryBrowseView::songAtItem(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return nullptr;
    const Item& entry = m_items[std::size_t(item)];
    if (entry.section != Section::songs || entry.phantom)
        return nullptr;
    const std::optional<int> song = m_grid ? songAtGridItem(entry.index, m_phantom) : std::optional(entry.index);
    // The range is checked again because m_items dates from the last layout, while readInputs may
    // already have replaced m_songs with a shorter list.
    return song && *song >= 0 && *song < int(m_songs.size()) ? m_songs[std::size_t(*song)] : nullptr;
}

int LibraryBrowseView::itemOf(const std::string& id, int hint) const
{
    const auto holds = [this, &id](int i) {
        const Item& entry = m_items[std::size_t(i)];
        if (entry.section == Section::folders) {
            const auto folder = folderAt(entry.index);
            return folder && folder->id() == id;
        }
        const auto song = songAtItem(i);
        return song && song->id() == id;
    };
    // The hint is verified against the id, so an outdated one costs nothing but the scan below.
    // Without a matching hint the first item with the id wins.
    if (hint >= 0 && hint < int(m_items.size()) && holds(hint))
        return hint;
    for (int i = 0; i < int(m_items.size()); ++i)
        if (holds(i))
            return i;
    return -1;
}

bool LibraryBrowseView::selecting() const
{
    return m_screen.selection().active();
}

bool LibraryBrowseView::showsMenu(const Item& item) const
{
    // Selecting hides the menus of songs only; folders keep theirs.
    if (item.section == Section::songs && selecting())
        return false;
    // Either right is enough: a listener in a room without write access still gets a menu.
    return m_canWrite || m_inRoom;
}

} // namespace fc::screens
