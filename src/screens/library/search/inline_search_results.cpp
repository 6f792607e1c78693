/*
 * Searches the library for a query and shows the matching folders and songs as one painted list
 * that mouse and keyboard can walk. showSearch stores the inputs and runs search, which fills the
 * results if the library's texts are ready, or empties the list and runs again when they are.
 * relayout then turns the results into rows with a top and a height, which painting, hit testing,
 * focus and scrolling read. Rows hold indices into the owner's results, so a change of results
 * must be followed by relayout before a row is used. Scroll and focus survive a changed library
 * because they are remembered by id, not by row number.
 */
#include "screens/library/search/inline_search_results.h"

#include "l10n/library_browse_texts.h"
#include "l10n/library_search_texts.h"
#include "ui/art/cover_image.h"
#include "ui/art/cover_pipeline.h"
#include "ui/art/folder_art.h"
#include "ui/art/painted_covers.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/brand.h"
#include "util/background_release.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedLayout>

#include <cmath>

namespace fc::screens {

using l10n::LibrarySearchTexts;

namespace {

// Heights and insets of the list, in logical pixels; the rows' heights are their least, at text
// scale 1, and grow with the text they hold.
constexpr double kResultsTop = 8;
constexpr double kResultsBottom = 16;
constexpr double kResultsNoticeHeight = 40;
constexpr double kResultsLabelHeight = 32;
constexpr double kResultsLabelTop = 8;
constexpr double kResultsRowHeight = 56;
constexpr double kResultsRowPadding = 8;
constexpr double kResultsCover = 40;
constexpr double kResultsInset = 16;
constexpr double kResultsTrailing = 24;

double lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

// Used both to measure the label rows in relayout and to paint them, so their height fits the bold
// text.
QFont resultsLabelFont(const ui::AppTheme& theme, double scale)
{
    QFont font = theme.text.labelMedium.font(scale);
    font.setBold(true);
    return font;
}

// Draws one line, shortened to the width. In a very narrow list the width left for text can fall
// to zero or below, and nothing is drawn.
void paintResultLine(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, quint32 argb)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    p.setFont(font);
    p.setPen(QColor::fromRgba(argb));
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               ui::elidedLine(QFontMetricsF(font), text, rect.width()));
}

} // namespace

// ---- the results ----

InlineSearchResults::InlineSearchResults(ui::CoverImagePipeline& covers, search::SearchTextsPreparer& texts, QWidget* parent)
    : QWidget(parent)
    , m_covers(covers)
    , m_texts(texts)
{
    // Registered before the list is created, so the factory is in place when the list is first
    // asked for its accessible interface. Later calls change nothing.
    installInlineSearchAccessibility();
    setObjectName(QStringLiteral("libraryInlineSearch"));
    // search() casts layout() back to QStackedLayout, so this must remain the widget's own layout.
    auto* stack = new QStackedLayout(this);
    m_list = new InlineSearchList(*this);
    stack->addWidget(m_list);
    m_empty = new ui::AppEmptyState({.icon = ui::icons::kSearchOff,
                                     .title = LibrarySearchTexts::noMatches(),
                                     .message = LibrarySearchTexts::noMatchesMessage(),
                                     .actions = {},
                                     .size = ui::AppEmptyStateSize::regular,
                                     .maxWidth = 360},
                                    this);
    m_empty->setObjectName(QStringLiteral("librarySearchEmpty"));
    stack->addWidget(m_empty);
    // The texts of the value shown are ready: the results come from them.
    connect(&m_texts, &search::SearchTextsPreparer::prepared, this, [this] {
        // Skipped when the results already come from the current library. While the texts are
        // awaited m_searchedLibrary is null, so the waiting search passes this test.
        if (m_searched && m_searchedLibrary != m_library)
            search();
    });
}

InlineSearchResults::~InlineSearchResults() = default;

void InlineSearchResults::showSearch(const protocol::Ptr<protocol::Library>& library, const QString& query, std::optional<QString> httpBase,
                                     InlineSearchActions actions)
{
    // Taken over even when nothing else changed, since the actions decide what a song row does and
    // which mark it shows. Without a library the earlier results stay.
    m_actions = std::move(actions);
    if (!library)
        return;
    // The library is compared by pointer, not by content, so a new library value is searched again
    // even if it holds the same songs.
    if (m_searched && library == m_library && query == m_query && httpBase == m_httpBase) {
        m_list->viewport()->update(); // the room may have come or gone: the rows' end marks follow
        return;
    }
    m_library = library;
    m_query = query;
    m_httpBase = std::move(httpBase);
    m_searched = true;
    // Must come before search(), which asks for the texts of this library and shows an empty list
    // if they are not there yet.
    m_texts.prepare(library);
    search();
}

void InlineSearchResults::search()
{
    auto* stack = static_cast<QStackedLayout*>(layout());
    // The same query over a changed library (a "library_state" while the user reads the results):
    // the list stays where it was, on the row it was on, even when the new value's texts take a
    // moment. A new query starts at the top.
    if (m_searchedLibrary) {
        // This is skipped while texts are awaited, because m_searchedLibrary is null then. The
        // place remembered at the first pass therefore survives the second, rather than being
        // overwritten with that of the emptied list. It has to run before m_results changes, since
        // row keys are read from the results.
        if (m_query == m_searchedQuery) {
            m_list->rememberPlace();
            m_placeQuery = m_query;
        } else {
            m_placeQuery.reset();
        }
    }
    const std::shared_ptr<const search::SearchTexts> texts = m_texts.textsFor(m_library);
    if (!texts) {
        // The value's texts are being made on a worker (prepared() searches again). Until then the
        // list is empty, rather than "No matches" or results of a library that is no longer shown.
        m_results = {};
        // Null marks that the list shows no library's results, which makes prepared() search again
        // and keeps the remembered place from being replaced.
        m_searchedLibrary = nullptr;
        m_searchedQuery = m_query;
        stack->setCurrentWidget(m_list);
        m_list->relayout(InlineSearchList::Place::top);
        return;
    }
    // True only if the place was remembered for this very query. If the user typed something else
    // during the wait, or no place was kept, the results start at the top. The place is used once
    // and then forgotten.
    const bool samePlace = m_placeQuery == m_query;
    m_placeQuery.reset();
    // The art index depends on the library alone, so typing a new query reuses it. The new index
    // is put in place first and the old one is handed over for release.
    if (m_library != m_artLibrary || !m_art) {
        releaseInBackground(std::exchange(m_art, ui::folderArtIndex(m_library)));
        m_artLibrary = m_library;
    }
    m_searchedLibrary = m_library;
    m_searchedQuery = m_query;
    m_results = search::searchLibrary(*texts, m_query);
    // The list is laid out below even when the empty state is shown, so that it keeps no rows
    // pointing into the old results.
    stack->setCurrentWidget(m_results.empty() ? static_cast<QWidget*>(m_empty) : m_list);
    m_list->relayout(samePlace ? InlineSearchList::Place::keep : InlineSearchList::Place::top);
}

// ---- the list ----

InlineSearchList::InlineSearchList(InlineSearchResults& owner)
    : QAbstractScrollArea(&owner)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("librarySearchResults"));
    setAccessibleName(LibrarySearchTexts::results());
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, Qt sends move events only while a button is held, and the hover would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The rows' heights follow the text scale of the theme the list sits under.
    ui::followTheme(this, [this] {
        // New text sizes change the rows' heights, so the place is taken under the old layout and
        // restored under the new one.
        if (!m_rows.empty()) {
            rememberPlace();
            relayout(Place::keep);
        }
    });
}

// Gives a row a name that outlives a rebuild. The prefix keeps a folder and a song with equal ids
// apart. The notice and the two labels occur at most once each, so the number of their kind is
// enough. A row out of range has an empty key.
QString InlineSearchList::rowKey(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const Row& entry = m_rows[std::size_t(row)];
    const search::SearchResults& results = m_owner.m_results;
    switch (entry.kind) {
    case RowKind::folder:
        return QStringLiteral("folder:") + QString::fromStdString(results.folders[std::size_t(entry.index)].folder->id());
    case RowKind::song:
        return QStringLiteral("song:") + QString::fromStdString(results.songs[std::size_t(entry.index)].song->id());
    case RowKind::notice:
    case RowKind::foldersLabel:
    case RowKind::songsLabel:
        break;
    }
    return QString::number(int(entry.kind));
}

// An empty key matches nothing, so a place remembered without a focused or top row gives -1 here.
int InlineSearchList::rowWithKey(const QString& key) const
{
    for (int i = 0; !key.isEmpty() && i < int(m_rows.size()); ++i)
        if (rowKey(i) == key)
            return i;
    return -1;
}

// The height of folder rows as well as song rows. Lines that add up to 40 give 40 + 16 = 56, the
// least height; lines that add up to 50.4 give 66.4, rounded up to 67.
double InlineSearchList::songRowHeight() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const double text = lineHeight(theme.text.bodyLarge.font(scale)) + lineHeight(theme.text.bodySmall.font(scale));
    return std::max(kResultsRowHeight, std::ceil(text + 2 * kResultsRowPadding));
}

void InlineSearchList::rememberPlace()
{
    // Gives -1 when the viewport's top edge lies in the margin above the first row, as it does
    // unscrolled. The key is then empty and relayout goes back to the plain offset.
    const int top = rowAt(QPointF(0, 0));
    m_place.scroll = verticalScrollBar()->value();
    m_place.topKey = rowKey(top);
    // How far the top row is scrolled out. With the row at 152 and the scroll at 160 this is 8; if
    // a folder added above moves the row to 208, relayout scrolls to 216 and the row looks
    // unmoved.
    m_place.intoTop = top >= 0 ? m_place.scroll - m_rows[std::size_t(top)].top : 0;
    m_place.focusKey = rowKey(m_focus);
}

// Rebuilds the rows in the order notice, folders, songs, leaving out the label of an empty
// section. With Place::keep the caller must have called rememberPlace() while the old rows and
// results were still in force.
void InlineSearchList::relayout(Place place)
{
    const search::SearchResults& results = m_owner.m_results;
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const double noticeHeight = std::max(kResultsNoticeHeight, std::ceil(lineHeight(theme.text.bodyMedium.font(scale)) + 2 * kResultsRowPadding));
    const double labelHeight = std::max(kResultsLabelHeight, std::ceil(kResultsLabelTop + lineHeight(resultsLabelFont(theme, scale)) + kResultsRowPadding));
    const double rowHeight = songRowHeight();
    m_rows.clear();
    double y = kResultsTop;
    // Rows follow one another without gaps. At least heights, two folders and one song give the
    // folders label at 8, folders at 40 and 96, the songs label at 152 and the song at 184. It
    // ends at 240, and the bottom margin makes the content 256 high.
    const auto add = [&](RowKind kind, int index, double height) {
        m_rows.push_back({kind, index, y, height});
        y += height;
    };
    if (results.close)
        add(RowKind::notice, 0, noticeHeight);
    if (!results.folders.empty()) {
        add(RowKind::foldersLabel, 0, labelHeight);
        for (int i = 0; i < int(results.folders.size()); ++i)
            add(RowKind::folder, i, rowHeight);
    }
    if (!results.songs.empty()) {
        add(RowKind::songsLabel, 0, labelHeight);
        for (int i = 0; i < int(results.songs.size()); ++i)
            add(RowKind::song, i, rowHeight);
    }
    m_contentHeight = y + kResultsBottom;
    // Both are row numbers of the old layout. If they were kept, a button released after the
    // rebuild could activate a different row than the one pressed.
    m_hover = -1;
    m_pressed = -1;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(int(rowHeight));
    // Set before the value below, because the scroll bar holds a value to its current range.
    // Content of 256 in a viewport of 200 scrolls from 0 to 56; content that fits gives a range of
    // 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_contentHeight)) - viewport()->height()));
    if (place == Place::keep) {
        // The focused row keeps the focus wherever it went; gone, the focus stays in the list on
        // its first row. The row that was at the top stays there; gone, the offset stays.
        const int focus = rowWithKey(m_place.focusKey);
        m_focus = activatable(focus) ? focus : hasFocus() ? nextActivatable(-1, 1) : -1;
        const int top = rowWithKey(m_place.topKey);
        // If the results became shorter, the scroll bar holds this to its new end.
        verticalScrollBar()->setValue(top >= 0 ? int(std::lround(m_rows[std::size_t(top)].top + m_place.intoTop)) : int(m_place.scroll));
    } else {
        // New results start at their top; the focus stays in the list on its first row.
        m_focus = hasFocus() ? nextActivatable(-1, 1) : -1;
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
    // The rows are painted, not widgets, so assistive technology has to be told that the list's
    // content was replaced.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Serves painting and the accessible list alike, so what is read out is what is seen.
QString InlineSearchList::rowTitle(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const Row& entry = m_rows[std::size_t(row)];
    const search::SearchResults& results = m_owner.m_results;
    switch (entry.kind) {
    case RowKind::notice:
        return LibrarySearchTexts::closeMatches();
    case RowKind::foldersLabel:
        return l10n::LibraryBrowseTexts::foldersHeader();
    case RowKind::songsLabel:
        return l10n::LibraryBrowseTexts::songsHeader();
    case RowKind::folder:
        return QString::fromStdString(results.folders[std::size_t(entry.index)].folder->name());
    case RowKind::song:
        return QString::fromStdString(results.songs[std::size_t(entry.index)].song->title());
    }
    return {};
}

// A folder shows its path and a song the subtitle made from its track and folder path; the notice
// and the labels have none.
QString InlineSearchList::rowSubtitle(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const Row& entry = m_rows[std::size_t(row)];
    const search::SearchResults& results = m_owner.m_results;
    if (entry.kind == RowKind::folder)
        return results.folders[std::size_t(entry.index)].path;
    if (entry.kind == RowKind::song) {
        const search::SongResult& song = results.songs[std::size_t(entry.index)];
        return search::trackSubtitle(*song.song, song.folderPath);
    }
    return {};
}

// Accepts a row out of range, so the -1 from rowAt or rowWithKey can be passed in without a test.
bool InlineSearchList::activatable(int row) const
{
    return row >= 0 && row < int(m_rows.size())
           && (m_rows[std::size_t(row)].kind == RowKind::folder || m_rows[std::size_t(row)].kind == RowKind::song);
}

// Looks at folders and songs only, so a label with the same text is not found. Of several equal
// titles the first wins.
int InlineSearchList::rowNamed(const QString& title) const
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (activatable(i) && rowTitle(i) == title)
            return i;
    return -1;
}

// A row scrolled out of sight gets a rectangle outside the viewport, with a negative top if it
// lies above. A row out of range gets an empty one.
QRectF InlineSearchList::viewportRect(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const Row& entry = m_rows[std::size_t(row)];
    return QRectF(0, entry.top - verticalScrollBar()->value(), viewport()->width(), entry.height);
}

// activate() tests the same callback, so the mark on a song row agrees with what pressing it does.
bool InlineSearchList::showsAddToQueue() const
{
    return static_cast<bool>(m_owner.m_actions.addToQueue);
}

void InlineSearchList::activate(int row)
{
    if (!activatable(row))
        return;
    const Row entry = m_rows[std::size_t(row)];
    // The actions may rebuild the screen and these results: copy what they need first.
    const InlineSearchActions actions = m_owner.m_actions;
    const search::SearchResults& results = m_owner.m_results;
    if (entry.kind == RowKind::folder) {
        const std::string id = results.folders[std::size_t(entry.index)].folder->id();
        if (actions.openFolder)
            actions.openFolder(id);
        return;
    }
    const search::SongResult& result = results.songs[std::size_t(entry.index)];
    // These copies must be made before the call, because `result` refers into the owner's results,
    // which the action may replace.
    const protocol::Ptr<protocol::Track> song = result.song;
    const std::optional<std::string> folderId = result.folderId;
    // Without a queue action a song opens the folder it was found in.
    if (actions.addToQueue)
        actions.addToQueue(song);
    else if (actions.openFolder)
        actions.openFolder(folderId);
}

// Scrolls by the least that brings the row into view. A row from 184 to 240 in an unscrolled
// viewport of 200 sets the scroll to 40. The top is rounded down and the bottom up, so a
// fractional height cuts nothing off.
void InlineSearchList::ensureRowVisible(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const Row& entry = m_rows[std::size_t(row)];
    QScrollBar* bar = verticalScrollBar();
    if (entry.top < bar->value())
        bar->setValue(int(entry.top));
    else if (entry.top + entry.height > bar->value() + viewport()->height())
        bar->setValue(int(std::ceil(entry.top + entry.height)) - viewport()->height());
}

// Only the height of the position matters. A point on the border of two rows belongs to the lower
// one, and the margins above and below the rows give -1.
int InlineSearchList::rowAt(QPointF pos) const
{
    const double y = pos.y() + verticalScrollBar()->value();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row& entry = m_rows[std::size_t(i)];
        if (y >= entry.top && y < entry.top + entry.height)
            return i;
    }
    return -1;
}

// `from` itself is not tested, so -1 with step 1 finds the first folder or song and the row count
// with step -1 finds the last. The notice and labels are passed over; -1 means there is nothing
// further that way.
int InlineSearchList::nextActivatable(int from, int step) const
{
    for (int i = from + step; i >= 0 && i < int(m_rows.size()); i += step)
        if (activatable(i))
            return i;
    return -1;
}

// Accepts -1 to clear the focused row; ensureRowVisible ignores it and no accessibility event is
// sent.
void InlineSearchList::setFocusRow(int row)
{
    if (row == m_focus)
        return;
    m_focus = row;
    ensureRowVisible(row);
    viewport()->update();
    if (row >= 0 && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // The child number is the row number with the notice and labels counted, as in the
        // accessible list, whose count is the number of rows.
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }
}

// ---- events ----

void InlineSearchList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Row heights depend on the text, not on the width, so a resize changes only the scroll range
    // and needs no relayout.
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_contentHeight)) - viewport()->height()));
}

void InlineSearchList::scrollContentsBy(int, int)
{
    viewport()->update();
}

void InlineSearchList::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position());
    // Labels and margins count as no hover, so moving across them shows the plain arrow.
    const int hover = activatable(row) ? row : -1;
    if (hover != m_hover) {
        m_hover = hover;
        viewport()->setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
}

void InlineSearchList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int row = rowAt(event->position());
    // A press is only noted here. The row is activated on release, and only if the pointer is
    // still on it, so dragging away cancels.
    m_pressed = activatable(row) ? row : -1;
    viewport()->update();
}

void InlineSearchList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // Cleared before activate(), which comes last because its action may rebuild these results.
    const int pressed = m_pressed;
    m_pressed = -1;
    viewport()->update();
    if (pressed >= 0 && rowAt(event->position()) == pressed)
        activate(pressed);
}

void InlineSearchList::leaveEvent(QEvent* event)
{
    m_hover = -1;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

// The arrows move the focused row rather than the scroll bar, and at either end they do nothing.
// Enter and Space without a focused row are ignored by activate(). Other keys keep the scroll
// area's own handling.
void InlineSearchList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        if (const int next = nextActivatable(m_focus, 1); next >= 0)
            setFocusRow(next);
        return;
    case Qt::Key_Up:
        if (const int previous = nextActivatable(m_focus, -1); previous >= 0)
            setFocusRow(previous);
        return;
    case Qt::Key_Home:
        setFocusRow(nextActivatable(-1, 1));
        return;
    case Qt::Key_End:
        setFocusRow(nextActivatable(int(m_rows.size()), -1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate(m_focus);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

// Shift+Tab enters at the last row, matching the backward walk. Otherwise the row focused before
// is kept if it is still a folder or song, and if not the first one is taken.
void InlineSearchList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (event->reason() == Qt::BacktabFocusReason)
        setFocusRow(nextActivatable(int(m_rows.size()), -1));
    else if (!activatable(m_focus))
        setFocusRow(nextActivatable(-1, 1));
    else
        viewport()->update();
}

// m_focus is kept, so coming back finds the same row; the repaint takes its highlight away.
void InlineSearchList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool InlineSearchList::focusNextPrevChild(bool next)
{
    // Tab walks the rows; past the last (or before the first) it leaves the list.
    if (hasFocus()) {
        // With no focused row, Tab finds the first one, while Shift+Tab finds nothing and leaves
        // the list.
        const int row = nextActivatable(m_focus, next ? 1 : -1);
        if (row >= 0) {
            setFocusRow(row);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- paint ----

QImage InlineSearchList::coverPicture(const std::optional<QString>& address, double size) const
{
    // A null picture is an ordinary result; paintCover then draws art in its place.
    return m_painted.picture(m_owner.m_covers, m_owner.m_httpBase, address, size, viewport());
}

void InlineSearchList::paintCover(QPainter& p, int row, const QRectF& box) const
{
    const Row& entry = m_rows[std::size_t(row)];
    const search::SearchResults& results = m_owner.m_results;
    constexpr double radius = 8;
    const auto drawPicture = [&](const QImage& picture) { ui::PaintedCovers::paintPicture(p, box, radius, picture); };
    if (entry.kind == RowKind::folder) {
        const protocol::Folder& folder = *results.folders[std::size_t(entry.index)].folder;
        const QString id = QString::fromStdString(folder.id());
        // The library's art index is asked first. For a folder it does not know, the look is made
        // from the name alone.
        std::optional<ui::FolderArtSpec> known = m_owner.m_art ? m_owner.m_art->specFor(id) : std::nullopt;
        const ui::FolderArtSpec spec = known ? std::move(*known) : ui::FolderArtSpec::fromName(QString::fromStdString(folder.name()));
        if (const QImage picture = coverPicture(spec.imageUrl, box.width()); !picture.isNull())
            return drawPicture(picture);
        m_painted.paintArt(p, ui::folderArtKey(spec), box, radius, devicePixelRatioF(),
                          [&spec](QPainter& painter, const QRectF& local) { ui::paintFolderArt(painter, local, spec); });
        return;
    }
    const protocol::Track& song = *results.songs[std::size_t(entry.index)].song;
    const std::optional<QString> address = song.coverUrl() ? std::optional(QString::fromStdString(*song.coverUrl())) : std::nullopt;
    if (const QImage picture = coverPicture(address, box.width()); !picture.isNull()) {
        drawPicture(picture);
    } else {
        const std::optional<QString> folderId = song.folderId() ? std::optional(QString::fromStdString(*song.folderId())) : std::nullopt;
        // The seed comes from the song's folder, so songs in one folder share it and the title
        // tells their monograms apart.
        const std::optional<QString> seed = m_owner.m_art ? m_owner.m_art->colorSeedFor(folderId) : std::nullopt;
        const QString title = QString::fromStdString(song.title());
        m_painted.paintArt(p, ui::monogramArtKey(title, seed), box, radius, devicePixelRatioF(),
                          [&title, &seed](QPainter& painter, const QRectF& local) { ui::paintMonogram(painter, local, title, seed); });
    }
    // A streaming song carries its source's colour in a ringed dot at the cover's corner.
    const ui::TrackSourceVisual& visual = ui::trackSourceVisual(song);
    if (visual.icon != ui::TrackSourceIcon::upload) {
        const ui::AppTheme& theme = ui::themeOf(this);
        p.setPen(QPen(QColor::fromRgba(theme.colors.surface), 1.5));
        p.setBrush(visual.color());
        // On a cover ending at x = 56 the dot spans 46 to 56. The ring's pen is centred on that
        // edge, so it reaches 0.75 beyond the cover.
        p.drawEllipse(QRectF(box.right() - 10, box.bottom() - 10, 10, 10));
    }
}

void InlineSearchList::paintRow(QPainter& p, int row, const QRectF& rect) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const Row& entry = m_rows[std::size_t(row)];
    switch (entry.kind) {
    case RowKind::notice: {
        const QRectF icon(rect.left() + kResultsInset, rect.center().y() - 9, 18, 18);
        ui::paintIcon(p, icon, ui::icons::kAutoAwesome, 18, theme.colors.onSurfaceVariant);
        // The width relies on rows starting at x = 0, as paintEvent passes them. At 400 wide the
        // icon spans 16 to 34, and the text starts at 42 and is 342 wide, ending 16 before the
        // edge.
        paintResultLine(p, QRectF(icon.right() + 8, rect.top(), rect.width() - icon.right() - 8 - kResultsInset, rect.height()), rowTitle(row),
                        theme.text.bodyMedium.font(scale), theme.colors.onSurfaceVariant);
        return;
    }
    case RowKind::foldersLabel:
    case RowKind::songsLabel: {
        // The gap is taken off the top alone, which sets the label nearer to the rows it heads
        // than to those above.
        paintResultLine(p, QRectF(rect.left() + kResultsInset, rect.top() + kResultsLabelTop, rect.width() - 2 * kResultsInset, rect.height() - kResultsLabelTop),
                        rowTitle(row), resultsLabelFont(theme, scale), theme.colors.onSurfaceVariant);
        return;
    }
    case RowKind::folder:
    case RowKind::song:
        break;
    }
    const bool focused = hasFocus() && row == m_focus;
    if (row == m_hover || row == m_pressed || focused) {
        QColor overlay = QColor::fromRgba(theme.colors.onSurface);
        // One overlay stands for the three states, the strongest first: a pressed row is 0.12 even
        // when focused, and a focused one 0.10 even when hovered.
        overlay.setAlphaF(row == m_pressed ? 0.12 : focused ? 0.10 : 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        p.drawRoundedRect(rect.adjusted(4, 1, -4, -1), 8, 8);
    }
    if (focused) {
        // The ring lies one pixel further in than the overlay. Its 2 px pen is centred on the path
        // and covers 4 to 6 px from the side, so it stays within the overlay.
        p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rect.adjusted(5, 2, -5, -2), 8, 8);
    }
    const QRectF cover(rect.left() + kResultsInset, rect.center().y() - kResultsCover / 2, kResultsCover, kResultsCover);
    paintCover(p, row, cover);
    // The mark foretells what a press does: a song is added to the queue if that action exists,
    // and otherwise, as with a folder, the row opens something.
    const bool addMark = entry.kind == RowKind::song && showsAddToQueue();
    const QRectF trailing(rect.right() - kResultsInset - kResultsTrailing, rect.center().y() - kResultsTrailing / 2, kResultsTrailing, kResultsTrailing);
    ui::paintIcon(p, trailing, addMark ? ui::icons::kPlaylistAdd : ui::icons::kChevronRight, addMark ? 22 : 20,
                  addMark ? theme.accent.accentText : theme.colors.onSurfaceVariant);
    const double textLeft = cover.right() + kResultsInset;
    // The text takes what lies between cover and mark. At 400 wide the cover ends at 56, the text
    // starts at 72 and the mark at 360, so 360 - 12 - 72 leaves 276.
    const double textWidth = trailing.left() - 12 - textLeft;
    const QFont titleFont = theme.text.bodyLarge.font(scale);
    const QFont subFont = theme.text.bodySmall.font(scale);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double subHeight = QFontMetricsF(subFont).height();
    // The two lines are centred as one block. The second counts even when it is empty, so titles
    // keep the same height in every row.
    const double top = rect.center().y() - (titleHeight + subHeight) / 2;
    paintResultLine(p, QRectF(textLeft, top, textWidth, titleHeight), rowTitle(row), titleFont, theme.colors.onSurface);
    paintResultLine(p, QRectF(textLeft, top + titleHeight, textWidth, subHeight), rowSubtitle(row), subFont, theme.colors.onSurfaceVariant);
}

void InlineSearchList::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const double scroll = verticalScrollBar()->value();
    const QRectF dirty = QRectF(event->rect());
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row& entry = m_rows[std::size_t(i)];
        const QRectF rect(0, entry.top - scroll, viewport()->width(), entry.height);
        if (rect.bottom() < dirty.top())
            continue;
        // Tops rise from row to row, so once one lies below the area to repaint the rest do too.
        if (rect.top() > dirty.bottom())
            break;
        paintRow(p, i, rect);
    }
}

} // namespace fc::screens
