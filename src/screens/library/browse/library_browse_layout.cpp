// Where the browse view's items stand: the layout of headers, rows, tiles and the drop gap, the
// items in view registered with their sections and the geometry registries, the widgets placed among
// them, the rectangles of items and their controls, and scrolling.
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/browse/library_browse_anchor.h"

#include "screens/library/library_screen.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace fc::screens {

namespace {

// Lays folders and songs out as one flat, top-to-bottom list of rectangles in content coordinates,
// where 0 is the top of the scrolled column. relayout() rebuilds that list and the scroll range,
// while scrollToOffset() and scrollContentsBy() just move m_scrollY. Each of them then registers
// the items near the view, places the child widgets and asks for a repaint, so these must stay
// together. Hit tests and control rectangles subtract m_scrollY when asked, so nothing in m_items
// changes on a scroll. m_settingScroll marks scroll bar changes made by this code, which
// scrollContentsBy() must ignore.
constexpr double kBrowseHeaderHeight = 40;

} // namespace

// ---- layout ----

void LibraryBrowseView::relayout()
{
    const double width = viewport()->width();
    // The form is chosen from the whole widget's width, which a scroll bar coming or going does
    // not change; the tile geometry below uses the viewport's width, which it can.
    m_grid = libraryBrowseUsesGrid(this->width());
    m_gridGeometry = libraryGridGeometry(std::max(0.0, width - 2 * kLibraryGridInset), m_tileSize);
    m_items.clear();
    // Covers may get another size with the new layout, so paintEvent() has to start the warmer
    // again even if the scroll offset stays the same.
    m_coversWarmedAt.reset();
    m_dropGap.reset();
    m_foldersHeader.reset();
    m_songsHeader.reset();
    double y = 0;
    m_bannerTop = 0;
    if (m_bannerText && m_banner) {
        m_banner->setFixedWidth(std::max(0, int(width) - 32));
        // A banner 60 high takes 16 + 60 + 16 = 92, so the first header starts at y = 92.
        // placeWidgets() relies on the same 16 above it.
        y += 16 + m_banner->sizeHint().height() + 16;
    }
    const auto placeSection = [&](Section section, int count) {
        if (m_grid) {
            // At least one column, since the count is a divisor below.
            const int columns = std::max(1, m_gridGeometry.columns);
            const double stride = m_gridGeometry.tileWidth + kLibraryGridGap;
            const double rowStride = libraryTileHeight(m_gridGeometry.tileWidth) + kLibraryGridGap;
            for (int i = 0; i < count; ++i) {
                // With 3 columns, item 7 stands in column 7 % 3 = 1 of row 7 / 3 = 2, both counted
                // from 0.
                const QRectF rect(kLibraryGridInset + (i % columns) * stride, y + (i / columns) * rowStride, m_gridGeometry.tileWidth,
                                  libraryTileHeight(m_gridGeometry.tileWidth));
                // The phantom takes a slot of its own (the caller adds one to the count), so from
                // there on an item's index is a slot, not a position in m_songs.
                m_items.push_back({section, i, rect, section == Section::songs && m_phantom == i});
            }
            // Rounds up so a part-filled last row counts: 7 items in 3 columns give (7 + 2) / 3 =
            // 3 rows.
            const int rows = (count + columns - 1) / columns;
            y += rows * rowStride;
        } else {
            const double height = libraryRowHeight(m_density);
            // The gap of dropped files stands before the song at the phantom index, or after the last.
            const bool gapHere = section == Section::songs && m_phantom;
            // Unlike the grid's phantom, the gap adds no item: it pushes the later rows down and
            // leaves their indices in m_items alone.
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
    // A phantom counts as content: files dragged over an empty library open the songs section
    // instead of the empty state.
    m_emptyShown = m_folders.empty() && m_songs.empty() && !m_phantom;
    m_emptyTop = y;
    if (m_emptyShown) {
        // Fills the rest of the view, or more if the widget needs it: in a view 600 high with y at
        // 92, a hint of 300 gives 508, a hint of 700 gives 700 and the column scrolls.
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
    // Keeps the focus on an item after the list has shrunk. An empty list gives -1, which the
    // keyboard code takes as no item.
    if (m_focus >= int(m_items.size()))
        m_focus = int(m_items.size()) - 1;

    QScrollBar* bar = verticalScrollBar();
    // Rounded up so the last part of a pixel can be reached: content of 1000.4 in a view of 600
    // gives a maximum of 401.
    const int maximum = std::max(0, int(std::ceil(m_contentHeight - viewport()->height())));
    // A smaller range can change the bar's value at once. Without the guard scrollContentsBy()
    // would take that whole number as m_scrollY and register items halfway through the layout.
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

// Works by comparing with the last call: items in range are registered, keys left over in
// m_registered are unregistered, and anchors still needed move to the new map as the same objects.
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
        // The prefix records the form the item was registered in. After a switch from list to grid
        // the old "l:" keys are missing from `shown`, so the loop below removes them from the
        // lists.
        const QString registered = (m_grid ? QStringLiteral("g:") : QStringLiteral("l:")) + key;
        shown.insert(registered);
        // The states hold viewport rectangles, so a scroll has to register items again even if
        // they were in range before.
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
        // A kept anchor may come from an earlier layout in which its item had another index.
        anchor->setHint(i);
        anchors.emplace(id, std::move(anchor));
    }
    for (const QString& registered : std::as_const(m_registered)) {
        if (shown.contains(registered))
            continue;
        const bool grid = registered.startsWith(QLatin1String("g:"));
        const QString key = registered.mid(2);
        if (grid) {
            // A grid unregisters by index and key, but just the key was remembered, so the slots
            // are searched for it. The key's prefix does not tell the section, so both states are
            // tried.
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

// The banner, the empty state and the offer are widgets, not painted items, so they have to be
// moved by hand after each change of layout or scroll offset.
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
            // Ends 12 before the header's right edge: with the edge at 800 and a hint 100 wide,
            // the left side is at 688. paintHeader() ends its line in front of it.
            m_offer->setGeometry(int(header.right()) - 12 - hint.width(), int(header.center().y()) - hint.height() / 2, hint.width(), hint.height());
        }
    }
}

// ---- geometry ----

QRectF LibraryBrowseView::viewportRect(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    return m_items[std::size_t(item)].rect.translated(0, -m_scrollY);
}

// The item's rectangle with the shift a drag gives it: rows move up or down, tiles both ways. An
// item its state does not know stays at its laid-out place. The index must be valid.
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

// Tests laid-out places and ignores drag shifts. Headers, the drop gap and the space between tiles
// give no item. The tiles of one row share their bottom edge, so the walk after the search goes
// along the row until one contains x.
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

// Where a control stands in viewport coordinates. An empty rectangle means the item does not have
// it now, and callers test for that before they paint, hit or open it.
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
            // Beside a menu the button moves one place left: with the inner edge at 800 the menu
            // takes 752 to 800 and this one 704 to 752.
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
        // Sticks out 6 beyond the cover's top-right corner: for a cover ending at x = 200 it spans
        // 178 to 206.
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
    // The first hit wins, so the order decides where enlarged areas overlap; a point on none of
    // them belongs to the body.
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
    // The cover starts 4 after the drag handle, so the handle's width here must match the one in
    // controlRect().
    return QRectF(inner.left() + 24 + 2 * m.handle + 4, inner.center().y() - 20, 40, 40);
}

QRectF LibraryBrowseView::tileCoverRect(const QRectF& rect) const
{
    return QRectF(rect.left(), rect.top(), rect.width(), rect.width());
}

// ---- scrolling ----

void LibraryBrowseView::scrollToOffset(double offset)
{
    QScrollBar* bar = verticalScrollBar();
    // m_scrollY keeps the fraction while the bar holds a whole number: 120.4 stays 120.4 with the
    // bar at 120. The guard stops the bar from writing 120 back, so the follow-up work is done
    // here.
    m_scrollY = std::clamp(offset, 0.0, double(bar->maximum()));
    m_settingScroll = true;
    bar->setValue(int(std::lround(m_scrollY)));
    m_settingScroll = false;
    registerVisible();
    placeWidgets();
    viewport()->update();
}

// Scrolls no further than needed, to the nearer edge: in a view of 600 at offset 0, a row from 620
// to 676 moves the offset to 76. An index of -1 does nothing.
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
    // Past this point the bar was moved from outside this code, by the wheel or a drag of the bar
    // for example, so its value becomes the offset.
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

} // namespace fc::screens
