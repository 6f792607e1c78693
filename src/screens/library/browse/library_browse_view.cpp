#include "screens/library/browse/library_browse_view.h"

#include "l10n/app_localizations.h"
#include "l10n/library_browse_texts.h"
#include "l10n/library_texts.h"
#include "screens/library/browse/library_pointer_mode.h"
#include "screens/library/library_drag.h"
#include "screens/library/library_screen.h"
#include "services/rest/api_client.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/art/folder_art.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

namespace fc::screens {

using l10n::LibraryBrowseTexts;

// ---- the dance-sort cache ----

const QList<DanceSortSuggestion>& cachedDanceSortSuggestions(const protocol::Ptr<protocol::Library>& library)
{
    static const QList<DanceSortSuggestion> none;
    struct Entry {
        std::weak_ptr<const protocol::Library> library;
        QList<DanceSortSuggestion> suggestions;
    };
    static std::map<const protocol::Library*, Entry> cache;
    if (!library)
        return none;
    // Library values are replaced whole on every change: an entry whose value has gone goes too.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.library.expired() ? cache.erase(it) : std::next(it);
    auto it = cache.find(library.get());
    if (it == cache.end())
        it = cache.emplace(library.get(), Entry{library, danceSortSuggestions(*library)}).first;
    return it->second.suggestions;
}

namespace {

constexpr double kBrowseHeaderHeight = 40;
constexpr double kPopPeakRow = 1.03;
constexpr double kPopPeakTile = 1.05;

} // namespace

// A painted row or tile as the geometry registries see it: its rectangle is read from the view.
class LibraryBrowseView::Anchor final : public ui::RowGeometryRegistry::Row {
public:
    Anchor(LibraryBrowseView* view, std::string id, ui::RowGeometryRegistry* registry)
        : m_view(view)
        , m_id(std::move(id))
        , m_registry(registry)
    {
        m_registry->registerRow(QString::fromStdString(m_id), this);
    }
    ~Anchor() override { m_registry->unregisterRow(QString::fromStdString(m_id), this); }
    bool isMounted() const override { return true; }
    std::optional<QRectF> windowRect() const override
    {
        const int item = m_view->itemOf(m_id, m_hint);
        if (item < 0 || !m_view->isVisible())
            return std::nullopt;
        m_hint = item;
        // Where it shows now: rows and tiles sliding out of a dragged item's way are seen moving.
        QRectF rect = m_view->shiftedRect(item);
        const LibraryBrowseView::Item& entry = m_view->items()[std::size_t(item)];
        // A folder tile's drop anchor is its cover, not the name below it.
        if (m_view->usesGrid() && entry.section == Section::folders)
            rect.setHeight(rect.width());
        if (!rect.intersects(QRectF(m_view->viewport()->rect())))
            return std::nullopt;
        const QPoint origin = m_view->viewport()->mapTo(m_view->window(), QPoint(0, 0));
        return rect.translated(origin);
    }
    QWidget* context() const override { return m_view; }
    // Where the item stood when last seen: checked first, so a drag asking for every anchor's
    // rectangle on each move does not search the whole folder each time.
    void setHint(int item) { m_hint = item; }

private:
    LibraryBrowseView* m_view;
    std::string m_id;
    ui::RowGeometryRegistry* m_registry;
    mutable int m_hint = -1;
};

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
    setAccessibleName(l10n::LibraryTexts::browseStandIn());
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_coverWarmer = new QTimer(this);
    m_coverWarmer->setSingleShot(true);
    m_coverWarmer->setInterval(0);
    connect(m_coverWarmer, &QTimer::timeout, this, &LibraryBrowseView::warmCoversNearView);

    // The sections' hooks: the drag engine's gap and drop hooks stay unset until it steers them.
    const auto redraw = [this] { viewport()->update(); };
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
    m_folderGrid->slotPosition = [this](int index) {
        const int columns = std::max(1, m_gridGeometry.columns);
        const double stride = m_gridGeometry.tileWidth + kLibraryGridGap;
        return QPointF(kLibraryGridInset + (index % columns) * stride, (index / columns) * (libraryTileHeight(m_gridGeometry.tileWidth) + kLibraryGridGap));
    };
    m_trackGrid->slotPosition = m_folderGrid->slotPosition;
    m_folderList->onReorder = [this](int from, int to) { onFolderReorder(from, to); };
    m_folderGrid->onReorder = [this](int from, int to) { onFolderReorder(from, to); };
    m_trackList->onReorder = [this](int from, int to) { onTrackListReorder(from, to); };
    m_trackGrid->onReorder = [this](int from, int to) { onTrackGridReorder(from, to); };
    m_folderList->gapIndexOverride = [this](int drag, int gap) {
        QStringList ids;
        for (const std::string& id : folderIds())
            ids << QString::fromStdString(id);
        return resolveGap(std::nullopt, drag, gap, ids, true);
    };

    // The widgets among the painted items: the banner, the dance-sort offer.
    auto* banner = new QWidget(viewport());
    banner->setObjectName(QStringLiteral("libraryErrorBanner"));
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
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        auto* dismiss = new ui::GlyphButton(ui::icons::kClose, LibraryBrowseTexts::dismiss(), 20, banner);
        dismiss->setObjectName(QStringLiteral("libraryErrorDismiss"));
        dismiss->setFocusPolicy(Qt::ClickFocus); // Tab reaches it through the column's own walk

        connect(dismiss, &QAbstractButton::clicked, this, [this] { m_screen.actions().dismissError(); });
        line->addWidget(dismiss);
    }
    banner->hide();
    m_banner = banner;

    auto* offer = new QPushButton(QString(), viewport());
    ui::followTheme(offer, [offer, &screen] { offer->setIcon(ui::glyphIcon(ui::icons::kAutoFixHigh, 18, ui::themeOf(&screen).colors.primary)); });
    offer->setObjectName(QStringLiteral("libraryDanceSortOffer"));
    offer->setFocusPolicy(Qt::ClickFocus); // Tab reaches it through the column's own walk
    offer->setProperty("variant", QStringLiteral("text"));
    offer->setEnabled(static_cast<bool>(m_in.sortIntoDances));
    connect(offer, &QPushButton::clicked, this, [this] {
        if (m_in.sortIntoDances && !m_suggestions.isEmpty())
            m_in.sortIntoDances(m_suggestions);
    });
    offer->hide();
    m_offer = offer;
    wireDragEngine();

    connect(&m_screen.actions().status(), &StateHolder::changed, this, [this] {
        updateBanner();
        updateEmpty();
        relayout();
    });
    connect(&m_screen.folderTargetSignal(), &StateHolder::changed, viewport(), qOverload<>(&QWidget::update));
    followDrops();
    connect(&LibraryPointerMode::ensureTracking(), &LibraryPointerMode::changed, viewport(), qOverload<>(&QWidget::update));
    for (const StateHolder* holder : std::initializer_list<const StateHolder*>{m_in.tileSize, m_in.rowDensity, m_in.serverUrl})
        if (holder)
            connect(holder, &StateHolder::changed, this, &LibraryBrowseView::refresh);
    refresh();
}

LibraryBrowseView::~LibraryBrowseView()
{
    m_anchors.clear();
}

// ---- data ----

void LibraryBrowseView::readInputs()
{
    m_tileSize = m_in.tileSize ? m_in.tileSize->value() : LibraryTileSizeNotifier::initialSize;
    m_density = effectiveRowDensity(m_in.rowDensity ? m_in.rowDensity->value() : std::nullopt);
    m_httpBase = m_in.serverUrl && !m_in.serverUrl->value().isEmpty() ? std::optional(wsUrlToHttpBase(m_in.serverUrl->value())) : std::nullopt;
    m_canWrite = m_screen.canWrite();
    m_inRoom = m_screen.inRoom();
    m_folders = m_screen.visible().folders;
    m_songs = m_screen.visible().tracks;
    m_art = ui::folderArtIndex(m_screen.library());
    m_nowMs = m_in.clock.wallMs();
    m_phantom = m_in.phantomIndex ? m_in.phantomIndex(int(m_songs.size())) : std::nullopt;
}

void LibraryBrowseView::refresh()
{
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
    const int songs = int(m_songs.size()) + (m_phantom ? 1 : 0);
    const auto folderKey = [this](int i) { return itemKey(Section::folders, i); };
    const auto songKey = [this](int i) { return itemKey(Section::songs, i); };
    m_folderList->itemsChanged(folders, folderKey);
    m_folderGrid->itemsChanged(folders, folderKey);
    m_trackList->itemsChanged(int(m_songs.size()), songKey);
    m_trackGrid->itemsChanged(songs, songKey);
}

QString LibraryBrowseView::itemKey(Section section, int index) const
{
    if (section == Section::folders)
        return index >= 0 && index < int(m_folders.size()) ? QStringLiteral("folder-") + QString::fromStdString(m_folders[std::size_t(index)]->id()) : QString();
    if (m_grid && m_phantom && index == *m_phantom)
        return QStringLiteral("os-drop-phantom-tile");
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

protocol::Ptr<protocol::Track> LibraryBrowseView::songAtItem(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return nullptr;
    const Item& entry = m_items[std::size_t(item)];
    if (entry.section != Section::songs || entry.phantom)
        return nullptr;
    const std::optional<int> song = m_grid ? songAtGridItem(entry.index, m_phantom) : std::optional(entry.index);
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
    if (item.section == Section::songs && selecting())
        return false;
    return m_canWrite || m_inRoom;
}

// ---- layout ----

void LibraryBrowseView::relayout()
{
    const double width = viewport()->width();
    m_grid = libraryBrowseUsesGrid(this->width());
    m_gridGeometry = libraryGridGeometry(std::max(0.0, width - 2 * kLibraryGridInset), m_tileSize);
    m_items.clear();
    m_coversWarmedAt.reset();
    m_dropGap.reset();
    m_foldersHeader.reset();
    m_songsHeader.reset();
    double y = 0;
    m_bannerTop = 0;
    if (m_bannerText && m_banner) {
        m_banner->setFixedWidth(std::max(0, int(width) - 32));
        y += 16 + m_banner->sizeHint().height() + 16;
    }
    const auto placeSection = [&](Section section, int count) {
        if (m_grid) {
            const int columns = std::max(1, m_gridGeometry.columns);
            const double stride = m_gridGeometry.tileWidth + kLibraryGridGap;
            const double rowStride = libraryTileHeight(m_gridGeometry.tileWidth) + kLibraryGridGap;
            for (int i = 0; i < count; ++i) {
                const QRectF rect(kLibraryGridInset + (i % columns) * stride, y + (i / columns) * rowStride, m_gridGeometry.tileWidth,
                                  libraryTileHeight(m_gridGeometry.tileWidth));
                m_items.push_back({section, i, rect, section == Section::songs && m_phantom == i});
            }
            const int rows = (count + columns - 1) / columns;
            y += rows * rowStride;
        } else {
            const double height = libraryRowHeight(m_density);
            // The gap of dropped files stands before the song at the phantom index, or after the last.
            const bool gapHere = section == Section::songs && m_phantom;
            const auto openGap = [&] {
                m_dropGap = QRectF(0, y, width, dropGapHeight());
                y += m_dropGap->height();
            };
            for (int i = 0; i < count; ++i) {
                if (gapHere && *m_phantom == i)
                    openGap();
                m_items.push_back({section, i, QRectF(0, y, width, height), false});
                y += height;
            }
            if (gapHere && *m_phantom >= count)
                openGap();
        }
    };
    m_emptyShown = m_folders.empty() && m_songs.empty() && !m_phantom;
    m_emptyTop = y;
    if (m_emptyShown) {
        m_emptyHeight = std::max(double(viewport()->height()) - y, double(m_empty ? m_empty->sizeHint().height() : 0));
        y += m_emptyHeight;
    }
    if (!m_folders.empty()) {
        m_foldersHeader = QRectF(0, y, width, kBrowseHeaderHeight);
        y += kBrowseHeaderHeight;
        placeSection(Section::folders, int(m_folders.size()));
    }
    m_firstSong = int(m_items.size());
    if (!m_songs.empty() || m_phantom) {
        m_songsHeader = QRectF(0, y, width, kBrowseHeaderHeight);
        y += kBrowseHeaderHeight;
        placeSection(Section::songs, int(m_songs.size()) + (m_grid && m_phantom ? 1 : 0));
    }
    y += kLibraryBrowseTail;
    m_contentHeight = y;
    if (m_focus >= int(m_items.size()))
        m_focus = int(m_items.size()) - 1;

    QScrollBar* bar = verticalScrollBar();
    const int maximum = std::max(0, int(std::ceil(m_contentHeight - viewport()->height())));
    m_settingScroll = true;
    bar->setRange(0, maximum);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(48);
    m_settingScroll = false;
    m_scrollY = std::clamp(m_scrollY, 0.0, double(maximum));
    m_settingScroll = true;
    bar->setValue(int(std::lround(m_scrollY)));
    m_settingScroll = false;
    registerVisible();
    placeWidgets();
    viewport()->update();
}

void LibraryBrowseView::registerVisible()
{
    // The rows and tiles in view and within the cache extent register with their section's state
    // (viewport coordinates) and with the screen's geometry registries.
    const double cache = libraryScrollCacheExtent(m_tileSize);
    const double top = m_scrollY - cache;
    const double bottom = m_scrollY + viewport()->height() + cache;
    QSet<QString> shown;
    std::unordered_map<std::string, std::unique_ptr<Anchor>> anchors;
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Item& item = m_items[std::size_t(i)];
        if (item.rect.bottom() < top || item.rect.top() > bottom)
            continue;
        const QString key = itemKey(item.section, item.index);
        const QString registered = (m_grid ? QStringLiteral("g:") : QStringLiteral("l:")) + key;
        shown.insert(registered);
        const QRectF rect = item.rect.translated(0, -m_scrollY);
        if (m_grid)
            (item.section == Section::folders ? m_folderGrid : m_trackGrid)->registerItem(item.index, key, rect);
        else
            (item.section == Section::folders ? m_folderList : m_trackList)->registerItem(item.index, key, rect);
        std::string id;
        ui::RowGeometryRegistry* registry = nullptr;
        if (item.section == Section::folders) {
            id = folderAt(item.index)->id();
            registry = &m_screen.folderAnchors();
        } else if (const auto song = songAtItem(i)) {
            id = song->id();
            registry = &m_screen.trackAnchors();
        }
        if (!registry)
            continue;
        std::unique_ptr<Anchor> anchor;
        if (auto kept = m_anchors.find(id); kept != m_anchors.end()) {
            anchor = std::move(kept->second);
            m_anchors.erase(kept);
        } else {
            anchor = std::make_unique<Anchor>(this, id, registry);
        }
        anchor->setHint(i);
        anchors.emplace(id, std::move(anchor));
    }
    for (const QString& registered : std::as_const(m_registered)) {
        if (shown.contains(registered))
            continue;
        const bool grid = registered.startsWith(QLatin1String("g:"));
        const QString key = registered.mid(2);
        if (grid) {
            for (ui::ReorderableGridStateMixin* state : {m_folderGrid.get(), m_trackGrid.get()})
                for (int i = 0; i < state->itemCount(); ++i)
                    if (const auto* tile = state->itemAt(i); tile && tile->key == key)
                        state->unRegisterItem(i, key);
        } else {
            m_folderList->unregisterItem(key);
            m_trackList->unregisterItem(key);
        }
    }
    m_registered = std::move(shown);
    m_anchors = std::move(anchors); // anchors of rows out of range leave their registries here
}

void LibraryBrowseView::placeWidgets()
{
    const int width = viewport()->width();
    if (m_banner) {
        m_banner->setVisible(m_bannerText.has_value());
        if (m_bannerText)
            m_banner->setGeometry(16, int(std::lround(16 + m_bannerTop - m_scrollY)), std::max(0, width - 32), m_banner->sizeHint().height());
    }
    if (m_empty) {
        m_empty->setVisible(m_emptyShown);
        if (m_emptyShown)
            m_empty->setGeometry(0, int(std::lround(m_emptyTop - m_scrollY)), width, int(std::lround(m_emptyHeight)));
    }
    if (m_offer) {
        const bool shows = m_songsHeader && !m_suggestions.isEmpty();
        m_offer->setVisible(shows);
        if (shows) {
            const QSize hint = m_offer->sizeHint();
            const QRectF header = m_songsHeader->translated(0, -m_scrollY);
            m_offer->setGeometry(int(header.right()) - 12 - hint.width(), int(header.center().y()) - hint.height() / 2, hint.width(), hint.height());
        }
    }
}

void LibraryBrowseView::updateBanner()
{
    const std::optional<QString> error = m_screen.actions().status().value().error;
    m_bannerText = error && !error->isEmpty() ? error : std::nullopt;
    if (m_banner && m_bannerText)
        if (auto* text = m_banner->findChild<QLabel*>(QStringLiteral("libraryErrorText")))
            text->setText(*m_bannerText);
}

void LibraryBrowseView::updateEmpty()
{
    const bool empty = m_folders.empty() && m_songs.empty() && !m_phantom;
    const bool root = !m_screen.folderId().has_value();
    const bool busy = m_screen.actions().busy();
    if (!empty) {
        if (m_empty) {
            m_empty->hide();
            m_empty->deleteLater();
        }
        return;
    }
    if (m_empty && m_emptyRoot == root && m_emptyBusy == busy)
        return;
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
    }
    const ui::AppTheme& theme = ui::themeOf(&m_screen);
    auto* upload = new QPushButton(ui::glyphIcon(ui::icons::kUploadFile, 18, theme.colors.onPrimary), LibraryBrowseTexts::uploadFiles());
    upload->setObjectName(QStringLiteral("libraryUploadFiles"));
    upload->setAccessibleName(LibraryBrowseTexts::uploadFiles());
    upload->setEnabled(static_cast<bool>(m_in.pickAndUpload) && !busy);
    connect(upload, &QPushButton::clicked, this, [this] {
        if (m_in.pickAndUpload)
            m_in.pickAndUpload();
    });
    QList<QWidget*> actions{upload};
    // A link lands in the own library only (the server's import takes no owner): a member's empty
    // folder offers no import that would land elsewhere.
    if (m_screen.showsOwnLibrary()) {
        auto* import = new QPushButton(ui::glyphIcon(ui::icons::kLink, 18, theme.colors.primary), LibraryBrowseTexts::importUrl());
        import->setObjectName(QStringLiteral("libraryImportUrl"));
        import->setAccessibleName(LibraryBrowseTexts::importUrl());
        import->setProperty("variant", QStringLiteral("outlined"));
        import->setEnabled(!busy);
        connect(import, &QPushButton::clicked, this, [this] { m_screen.importFromUrlDialog(); });
        actions << import;
    }
    auto* panel = new ui::AppEmptyState({.icon = ui::icons::kLibraryMusic,
                                         .title = root ? LibraryBrowseTexts::emptyLibrary() : LibraryBrowseTexts::emptyFolder(),
                                         .message = m_screen.showsOwnLibrary() ? LibraryBrowseTexts::emptyMessage()
                                                                               : LibraryBrowseTexts::emptyMessageWithoutLinks(),
                                         .actions = actions,
                                         .size = ui::AppEmptyStateSize::regular,
                                         .maxWidth = 360},
                                        viewport());
    panel->setObjectName(QStringLiteral("libraryEmptyFolder"));
    panel->show();
    m_empty = panel;
    m_emptyRoot = root;
    m_emptyBusy = busy;
}

void LibraryBrowseView::updateOffer()
{
    m_suggestions.clear();
    if (m_canWrite && !m_screen.folderId())
        m_suggestions = cachedDanceSortSuggestions(m_screen.library());
    if (m_offer && !m_suggestions.isEmpty()) {
        const QString label = l10n::AppLocalizations::librarySortIntoDances(m_suggestions.size());
        m_offer->setText(label);
        m_offer->setAccessibleName(label);
    }
}

// ---- geometry ----

QRectF LibraryBrowseView::viewportRect(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    return m_items[std::size_t(item)].rect.translated(0, -m_scrollY);
}

QRectF LibraryBrowseView::shiftedRect(int item) const
{
    QRectF rect = viewportRect(item);
    const Item& entry = m_items[std::size_t(item)];
    if (m_grid) {
        const auto& grid = entry.section == Section::folders ? m_folderGrid : m_trackGrid;
        if (const auto* tile = grid->itemAt(entry.index))
            rect.translate(tile->offset());
    } else {
        const auto& list = entry.section == Section::folders ? m_folderList : m_trackList;
        if (const auto* row = list->itemAt(entry.index))
            rect.translate(0, row->offset());
    }
    return rect;
}

std::optional<int> LibraryBrowseView::itemAt(QPointF pos) const
{
    const double y = pos.y() + m_scrollY;
    // Items are laid out top to bottom: a binary search finds the first that ends below the point.
    auto it = std::lower_bound(m_items.begin(), m_items.end(), y, [](const Item& item, double v) { return item.rect.bottom() <= v; });
    for (; it != m_items.end() && it->rect.top() <= y; ++it) {
        if (it->rect.contains(QPointF(pos.x(), y)))
            return int(it - m_items.begin());
    }
    return std::nullopt;
}

QRectF LibraryBrowseView::controlRect(int item, Control control) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    const Item& entry = m_items[std::size_t(item)];
    const QRectF rect = viewportRect(item);
    if (entry.phantom)
        return control == Control::body ? rect : QRectF();
    const bool song = entry.section == Section::songs;
    if (control == Control::body)
        return rect;
    if (!m_grid) {
        const LibraryRowMetrics m = libraryRowMetrics(m_density);
        const QRectF inner = rect.adjusted(m.side, m.outer, -m.side, -m.outer);
        switch (control) {
        case Control::handle:
            if (song && selecting())
                return {};
            return QRectF(inner.left(), inner.top(), 24 + 2 * m.handle, inner.height());
        case Control::menu:
            if (!showsMenu(entry))
                return {};
            return QRectF(inner.right() - 48, inner.center().y() - 24, 48, 48);
        case Control::addToQueue:
            if (!song || selecting() || !m_inRoom)
                return {};
            return QRectF(inner.right() - (showsMenu(entry) ? 96 : 48), inner.center().y() - 24, 48, 48);
        default:
            return {};
        }
    }
    const QRectF cover = tileCoverRect(rect);
    switch (control) {
    case Control::menu:
        if (!showsMenu(entry))
            return {};
        return QRectF(cover.right() - 28 + 6, cover.top() - 6, 28, 28);
    case Control::grip:
        if (song && selecting())
            return {};
        return QRectF(cover.right() - 28 - 4, cover.bottom() - 28 - 4, 28, 28);
    default:
        return {};
    }
}

LibraryBrowseView::Control LibraryBrowseView::controlAt(int item, QPointF pos) const
{
    for (const Control control : {Control::menu, Control::addToQueue, Control::grip, Control::handle}) {
        QRectF rect = controlRect(item, control);
        if (control == Control::grip)
            rect.adjust(-8, -8, 0, 0); // the grip also catches hits just beyond its leading and top edges
        if (control == Control::menu && m_grid)
            rect.adjust(-10, -10, 10, 10); // the 48 tap target round the small button
        if (!rect.isEmpty() && rect.contains(pos))
            return control;
    }
    return Control::body;
}

QRectF LibraryBrowseView::rowCoverRect(const QRectF& rect) const
{
    const LibraryRowMetrics m = libraryRowMetrics(m_density);
    const QRectF inner = rect.adjusted(m.side, m.outer, -m.side, -m.outer);
    return QRectF(inner.left() + 24 + 2 * m.handle + 4, inner.center().y() - 20, 40, 40);
}

QRectF LibraryBrowseView::tileCoverRect(const QRectF& rect) const
{
    return QRectF(rect.left(), rect.top(), rect.width(), rect.width());
}

QString LibraryBrowseView::itemTitle(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    const Item& entry = m_items[std::size_t(item)];
    if (entry.section == Section::folders)
        return QString::fromStdString(folderAt(entry.index)->name());
    const auto song = songAtItem(item);
    return song ? QString::fromStdString(song->title()) : QString();
}

QString LibraryBrowseView::itemSubtitle(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    const Item& entry = m_items[std::size_t(item)];
    const LibraryItemForm form = m_grid ? LibraryItemForm::tile : LibraryItemForm::row;
    if (entry.section == Section::folders) {
        const auto folder = folderAt(entry.index);
        const auto spec = m_art ? m_art->specFor(QString::fromStdString(folder->id())) : std::nullopt;
        QStringList lines;
        for (const LibrarySubtitleLine& line : folderSubtitleLines(*folder, spec, m_nowMs, form))
            lines << line.text;
        return lines.join(QLatin1Char('\n'));
    }
    const auto song = songAtItem(item);
    return song ? trackSubtitle(*song, form) : QString();
}

QStringList LibraryBrowseView::controlLabels(int item) const
{
    QStringList labels;
    if (item < 0 || item >= int(m_items.size()) || m_items[std::size_t(item)].phantom)
        return labels;
    const Item& entry = m_items[std::size_t(item)];
    const bool song = entry.section == Section::songs;
    if (!controlRect(item, Control::handle).isEmpty() || !controlRect(item, Control::grip).isEmpty())
        labels << LibraryBrowseTexts::dragToReorder();
    if (!controlRect(item, Control::addToQueue).isEmpty())
        labels << LibraryBrowseTexts::addToQueue();
    if (!controlRect(item, Control::menu).isEmpty())
        labels << (!song ? LibraryBrowseTexts::folderActions() : m_grid ? LibraryBrowseTexts::moreActions() : LibraryBrowseTexts::songActions());
    return labels;
}

double LibraryBrowseView::cornerOpacity(int item) const
{
    return tileCornerOpacity(m_hovered == item, m_focus == item && hasFocus(), LibraryPointerMode::ensureTracking().hides());
}

double LibraryBrowseView::popScale(const std::string& songId) const
{
    const auto it = m_pops.find(songId);
    if (it == m_pops.end() || it->second.t >= 1)
        return 1;
    return ui::popScaleAt(it->second.t, m_grid ? kPopPeakTile : kPopPeakRow);
}

// ---- scrolling ----

void LibraryBrowseView::scrollToOffset(double offset)
{
    QScrollBar* bar = verticalScrollBar();
    m_scrollY = std::clamp(offset, 0.0, double(bar->maximum()));
    m_settingScroll = true;
    bar->setValue(int(std::lround(m_scrollY)));
    m_settingScroll = false;
    registerVisible();
    placeWidgets();
    viewport()->update();
}

void LibraryBrowseView::ensureItemVisible(int item)
{
    if (item < 0 || item >= int(m_items.size()))
        return;
    const QRectF rect = m_items[std::size_t(item)].rect;
    if (rect.top() < m_scrollY)
        scrollToOffset(rect.top());
    else if (rect.bottom() > m_scrollY + viewport()->height())
        scrollToOffset(rect.bottom() - viewport()->height());
}

void LibraryBrowseView::scrollContentsBy(int, int)
{
    if (m_settingScroll)
        return;
    m_scrollY = verticalScrollBar()->value();
    registerVisible();
    placeWidgets();
    viewport()->update();
}

void LibraryBrowseView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// ---- pointer ----

void LibraryBrowseView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_pressed = true;
    m_moved = false;
    m_pressPos = m_lastPos = event->position();
    m_folderList->completeSettling();
    m_trackList->completeSettling();
    m_pressItem = itemAt(event->position());
    m_screen.drag().pointerDown(toWindow(event->position()));
    m_pressControl = m_pressItem ? controlAt(*m_pressItem, event->position()) : Control::none;
    m_drag = DragKind::none;
    if (m_pressItem && !m_items[std::size_t(*m_pressItem)].phantom) {
        const Item& item = m_items[std::size_t(*m_pressItem)];
        try {
            if (m_pressControl == Control::handle) {
                auto& list = item.section == Section::folders ? m_folderList : m_trackList;
                list->startItemDragReorder(item.index, 0);
                m_drag = item.section == Section::folders ? DragKind::folderList : DragKind::trackList;
            } else if (m_pressControl == Control::grip) {
                auto& grid = item.section == Section::folders ? m_folderGrid : m_trackGrid;
                grid->startDragRecognizer(item.index, 0);
                m_drag = item.section == Section::folders ? DragKind::folderGrid : DragKind::trackGrid;
            }
        } catch (const std::logic_error&) {
            m_drag = DragKind::none; // the row left the view under the pointer
        }
    }
    event->accept();
}

void LibraryBrowseView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    if (!m_pressed) {
        const std::optional<int> hovered = itemAt(position);
        if (hovered != m_hovered) {
            m_hovered = hovered;
            viewport()->update();
        }
        return;
    }
    if ((position - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_moved = true;
    m_screen.drag().pointerMove(toWindow(position));
    const auto step = [&](auto& state) {
        if (state->isArmed()) {
            if (!m_moved)
                return;
            state->dragStart(m_pressPos);
            m_lastPos = position;
            if (state->isDragging())
                dragStarted();
            state->dragUpdate(position - m_pressPos);
        } else if (state->isDragging()) {
            state->dragUpdate(position - m_lastPos);
        }
    };
    switch (m_drag) {
    case DragKind::folderList:
        step(m_folderList);
        break;
    case DragKind::trackList:
        step(m_trackList);
        break;
    case DragKind::folderGrid:
        step(m_folderGrid);
        break;
    case DragKind::trackGrid:
        step(m_trackGrid);
        break;
    case DragKind::none:
        break;
    }
    m_lastPos = position;
    event->accept();
}

void LibraryBrowseView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    const DragKind drag = std::exchange(m_drag, DragKind::none);
    bool dragged = false;
    switch (drag) {
    case DragKind::folderList:
    case DragKind::trackList: {
        auto& list = drag == DragKind::folderList ? m_folderList : m_trackList;
        dragged = list->isDragging();
        if (dragged)
            list->dragEnd();
        else
            list->cancelReorder();
        break;
    }
    case DragKind::folderGrid:
    case DragKind::trackGrid: {
        auto& grid = drag == DragKind::folderGrid ? m_folderGrid : m_trackGrid;
        dragged = grid->isDragging();
        if (dragged)
            grid->dragEnd();
        else
            grid->dragCancel();
        break;
    }
    case DragKind::none:
        break;
    }
    event->accept();
    if (dragged)
        m_screen.drag().scheduleEndReorderDrag();
    if (dragged || m_moved || !m_pressItem)
        return;
    const std::optional<int> released = itemAt(event->position());
    if (released != m_pressItem)
        return;
    const Control control = m_pressControl == Control::handle || m_pressControl == Control::grip ? Control::body : m_pressControl;
    activate(*m_pressItem, control);
}

void LibraryBrowseView::leaveEvent(QEvent* event)
{
    if (m_hovered) {
        m_hovered.reset();
        viewport()->update();
    }
    QAbstractScrollArea::leaveEvent(event);
}

bool LibraryBrowseView::event(QEvent* event)
{
    // Tooltips are off over the column; the labels serve assistive technology.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QAbstractScrollArea::event(event);
}

// ---- actions ----

void LibraryBrowseView::activate(int item, Control control)
{
    if (item < 0 || item >= int(m_items.size()) || m_items[std::size_t(item)].phantom)
        return;
    const Item& entry = m_items[std::size_t(item)];
    const QRectF local = viewportRect(item);
    const QRectF global(QPointF(viewport()->mapToGlobal(local.topLeft().toPoint())), local.size());
    if (entry.section == Section::folders) {
        const auto folder = folderAt(entry.index);
        if (control == Control::menu) {
            openMenu(item, controlRect(item, Control::menu));
            return;
        }
        if (control == Control::body) {
            const LibraryFolderActions actions = m_screen.folderActionsFor(folder);
            if (actions.open)
                actions.open(isVisible() && local.intersects(viewport()->rect()) ? std::optional(global) : std::nullopt);
        }
        return;
    }
    const auto song = songAtItem(item);
    if (!song)
        return;
    switch (control) {
    case Control::menu:
        openMenu(item, controlRect(item, Control::menu));
        return;
    case Control::addToQueue:
        tapSong(song, true);
        return;
    case Control::body:
        if (selecting()) {
            m_screen.toggleSelected(song->id());
            viewport()->update();
            return;
        }
        tapSong(song, false);
        return;
    default:
        return;
    }
}

void LibraryBrowseView::tapSong(const protocol::Ptr<protocol::Track>& song, bool)
{
    const LibraryTrackActions actions = m_screen.trackActionsFor(song);
    if (!actions.addToQueue)
        return; // outside a room a song's tap does nothing
    const std::string id = song->id();
    QPointer<LibraryBrowseView> guard(this);
    // The pop tells the add went out; a refused one shows the not-saved notice instead.
    if (actions.addToQueue() && guard)
        confirmQueued(id);
}

void LibraryBrowseView::confirmQueued(const std::string& songId)
{
    // The pop follows the tap at once, without waiting for the server; a second tap restarts it.
    Pop& pop = m_pops[songId];
    pop.t = 0;
    pop.animation = m_in.animations.animate(ui::kPopDuration, ui::Easing::linear, [this, songId](double t) {
        const auto it = m_pops.find(songId);
        if (it == m_pops.end())
            return;
        it->second.t = t;
        viewport()->update();
    });
}

void LibraryBrowseView::openMenu(int item, const QRectF& control)
{
    const Item& entry = m_items[std::size_t(item)];
    const QRectF anchor(QPointF(viewport()->mapTo(window(), control.topLeft().toPoint())), control.size());
    const QPointer<LibraryBrowseView> guard(this);
    if (entry.section == Section::folders) {
        // The folder itself, never the index: the library may change while the menu is open.
        const auto folder = folderAt(entry.index);
        if (!folder || !m_in.folderMenu)
            return;
        m_in.folderMenu(folder, anchor, this, [guard, id = folder->id()]() -> std::optional<QRectF> {
            if (!guard || !guard->isVisible())
                return std::nullopt;
            const int at = guard->itemOf(id);
            if (at < 0)
                return std::nullopt;
            const QRectF local = guard->viewportRect(at);
            if (!local.intersects(guard->viewport()->rect()))
                return std::nullopt;
            return QRectF(QPointF(guard->viewport()->mapToGlobal(local.topLeft().toPoint())), local.size());
        });
        return;
    }
    const auto song = songAtItem(item);
    if (!song || !m_in.trackMenu)
        return;
    m_in.trackMenu(song, anchor, this, [guard, id = song->id()] {
        if (guard)
            guard->confirmQueued(id);
    });
}

void LibraryBrowseView::onFolderReorder(int from, int to)
{
    const auto folder = folderAt(from);
    if (!folder)
        return;
    if (m_screen.drag().consumeReorderMoveIfTargeted({LibraryDragPayload::Kind::folder, folder->id()})
        || !m_screen.drag().dragReleasedInsideSection(true))
        return;
    const protocol::PtrList<protocol::Folder> shown = m_folders;
    m_screen.holdReorderedOrder(folderIds(), from, to, true);
    startDetached(m_screen.actions().reorderFolder(folder, shown, to), QStringLiteral("reorder folder"));
}

void LibraryBrowseView::onTrackListReorder(int from, int to)
{
    if (from < 0 || from >= int(m_songs.size()))
        return;
    const auto song = m_songs[std::size_t(from)];
    if (m_screen.drag().consumeReorderMoveIfTargeted({LibraryDragPayload::Kind::track, song->id()})
        || !m_screen.drag().dragReleasedInsideSection(false))
        return;
    const protocol::PtrList<protocol::Track> shown = m_songs;
    m_screen.holdReorderedOrder(songIds(), from, to, false);
    startDetached(m_screen.actions().reorderTrack(song, shown, to), QStringLiteral("reorder song"));
}

void LibraryBrowseView::onTrackGridReorder(int from, int to)
{
    const std::optional<LibraryGridMove> move = songGridMove(from, to, m_phantom, int(m_songs.size()));
    if (!move || move->from < 0 || move->from >= int(m_songs.size()))
        return;
    const auto song = m_songs[std::size_t(move->from)];
    if (m_screen.drag().consumeReorderMoveIfTargeted({LibraryDragPayload::Kind::track, song->id()})
        || !m_screen.drag().dragReleasedInsideSection(false))
        return;
    const protocol::PtrList<protocol::Track> shown = m_songs;
    m_screen.holdReorderedOrder(songIds(), move->from, move->to, false);
    startDetached(m_screen.actions().reorderTrack(song, shown, move->to), QStringLiteral("reorder song"));
}

// ---- keyboard ----

void LibraryBrowseView::setFocusItem(int item)
{
    m_focus = item;
    ensureItemVisible(item);
    viewport()->update();
    if (item >= 0 && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(item);
        QAccessible::updateAccessibility(&focus);
    }
}

void LibraryBrowseView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_items.empty())
        return;
    // Only Tab picks an item to focus (and scrolls to it): a click gives the focus before its press
    // arrives, and a scroll then would move another item under the pointer.
    if (event->reason() == Qt::BacktabFocusReason)
        setFocusItem(int(m_items.size()) - 1);
    else if (event->reason() == Qt::TabFocusReason)
        setFocusItem(0);
    else
        viewport()->update();
}

void LibraryBrowseView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool LibraryBrowseView::focusNextPrevChild(bool next)
{
    // Tab walks the column in reading order before it leaves it: the banner's "Dismiss", the
    // folders, the dance-sort offer in the songs' header, the songs.
    struct Stop {
        int item = -1;
        QWidget* widget = nullptr;
    };
    std::vector<Stop> stops;
    QWidget* dismiss = m_banner && m_banner->isVisible() ? m_banner->findChild<QWidget*>(QStringLiteral("libraryErrorDismiss")) : nullptr;
    if (dismiss)
        stops.push_back({.widget = dismiss});
    const bool offer = m_offer && m_offer->isVisible() && m_offer->isEnabled();
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (offer && m_items[std::size_t(i)].section == Section::songs && (i == 0 || m_items[std::size_t(i) - 1].section != Section::songs))
            stops.push_back({.widget = m_offer});
        stops.push_back({.item = i});
    }
    QWidget* focused = QApplication::focusWidget();
    auto at = std::find_if(stops.begin(), stops.end(), [&](const Stop& stop) {
        return stop.widget ? stop.widget == focused : hasFocus() && stop.item == m_focus;
    });
    if (at == stops.end() && hasFocus() && m_focus < 0 && !stops.empty()) {
        // Focused by a click, on no item yet: Tab starts at the column's first stop, Shift+Tab at
        // its last.
        const Stop& stop = next ? stops.front() : stops.back();
        if (stop.widget) {
            ensureVisibleWidget(stop.widget);
            stop.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        } else {
            setFocusItem(stop.item);
        }
        return true;
    }
    if (at != stops.end()) {
        const auto to = at - stops.begin() + (next ? 1 : -1);
        if (to >= 0 && to < std::ptrdiff_t(stops.size())) {
            const Stop& stop = stops[std::size_t(to)];
            const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
            if (stop.widget) {
                ensureVisibleWidget(stop.widget);
                stop.widget->setFocus(reason);
            } else {
                if (!hasFocus()) {
                    m_focus = stop.item; // focusInEvent must not pick another item
                    setFocus(Qt::OtherFocusReason);
                }
                setFocusItem(stop.item);
            }
            return true;
        }
        // Leaving the column: from the view itself, so its own widgets are not read again.
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void LibraryBrowseView::ensureVisibleWidget(QWidget* widget)
{
    const QRect shown = viewport()->rect();
    const QRect rect(widget->mapTo(viewport(), QPoint(0, 0)), widget->size());
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < shown.top())
        bar->setValue(bar->value() + rect.top() - shown.top());
    else if (rect.bottom() > shown.bottom())
        bar->setValue(bar->value() + rect.bottom() - shown.bottom());
}

void LibraryBrowseView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        for (auto* list : {m_folderList.get(), m_trackList.get()})
            if (list->isDragging() && !list->isSettling())
                list->dragCancel();
        for (auto* grid : {m_folderGrid.get(), m_trackGrid.get()})
            if (grid->isDragging())
                grid->dragCancel();
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_focus >= 0) {
        activate(m_focus, Control::body);
        event->accept();
        return;
    }
    // The context-menu key or Shift+F10 opens the focused item's menu, as its menu button would.
    if ((key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) && m_focus >= 0) {
        if (!controlRect(m_focus, Control::menu).isEmpty()) {
            ensureItemVisible(m_focus);
            activate(m_focus, Control::menu);
        }
        event->accept();
        return;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && !m_items.empty() && event->modifiers() == Qt::NoModifier) {
        setFocusItem(std::clamp(m_focus + (key == Qt::Key_Down ? 1 : -1), 0, int(m_items.size()) - 1));
        event->accept();
        return;
    }
    // Home and End (with Ctrl too) go to the first and the last item, however long the folder.
    if ((key == Qt::Key_Home || key == Qt::Key_End) && !m_items.empty()
        && (event->modifiers() & ~Qt::ControlModifier) == Qt::NoModifier) {
        setFocusItem(key == Qt::Key_Home ? 0 : int(m_items.size()) - 1);
        if (key == Qt::Key_Home)
            verticalScrollBar()->setValue(0); // the headers above the first item too
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace fc::screens
