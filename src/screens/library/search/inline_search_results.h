#pragma once
// InlineSearchResults: what the Library tab shows in place of the open folder while a search is
// typed. One scrolling list over the whole shown library: the notice over close matches, "Folders"
// with a row per folder (cover, name, path, chevron) and "Songs" with a row per song (cover with its
// source's badge, title, "artist · source · tempo · path", and the add-to-queue mark in a room, else
// a chevron). Nothing found: the "No matches" panel.
//
// A folder row opens that folder; a song row queues the song while a room is open (the results
// stay), else opens the song's folder. Rows are painted, not widgets: assistive technology sees each
// with its title and second line, Tab from the search field reaches the first row and walks them,
// Enter or Space carries one out.
//
// showSearch() is called on every redraw of the screen; it searches again only when the library value,
// the query or the room changed. It searches the texts the screen's SearchTextsPreparer made on a
// worker, only those of the library value shown: while a new value's texts are being made the list
// is empty (never results of an earlier value), and it is searched as soon as they are ready.

#include "screens/library/search/library_search_rules.h"
#include "screens/library/search/search_texts_preparer.h"
#include "ui/art/painted_covers.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {
class AppEmptyState;
class CoverImagePipeline;
class FolderArtIndex;
} // namespace fc::ui

namespace fc::screens {

class InlineSearchList;

// Lets assistive technology see the search results' rows (once per process).
void installInlineSearchAccessibility();

struct InlineSearchActions {
    // Opens a folder (none: the top level), the search cleared.
    std::function<void(const std::optional<std::string>& folderId)> openFolder;
    // Queues a song; absent outside a room.
    std::function<void(const protocol::Ptr<protocol::Track>& song)> addToQueue;
};

class InlineSearchResults final : public QWidget {
    Q_OBJECT
public:
    // `texts` (the screen's, which may prepare a library value's texts before the first search)
    // must outlive the results.
    InlineSearchResults(ui::CoverImagePipeline& covers, search::SearchTextsPreparer& texts, QWidget* parent = nullptr);
    ~InlineSearchResults() override;

    // The results of `query` (trimmed, not empty) over the library, with the server's HTTP base
    // address for covers.
    void showSearch(const protocol::Ptr<protocol::Library>& library, const QString& query, std::optional<QString> httpBase,
              InlineSearchActions actions);

    const search::SearchResults& results() const { return m_results; }
    // The library value and query the results on screen were found in (none before the first).
    const protocol::Ptr<protocol::Library>& searchedLibrary() const { return m_searchedLibrary; }
    const QString& searchedQuery() const { return m_searchedQuery; }
    InlineSearchList* list() const { return m_list; }
    // The "No matches" panel; shown only when nothing matched.
    ui::AppEmptyState* emptyState() const { return m_empty; }
    // The prepared texts.
    const search::SearchTextsPreparer& texts() const { return m_texts; }

private:
    friend class InlineSearchList;

    // Searches the texts of the library value asked for, or empties the list while they are made.
    void search();

    ui::CoverImagePipeline& m_covers;
    search::SearchTextsPreparer& m_texts;
    search::SearchResults m_results;
    // What was asked for last.
    protocol::Ptr<protocol::Library> m_library;
    QString m_query;
    // What the results on screen come from.
    protocol::Ptr<protocol::Library> m_searchedLibrary;
    QString m_searchedQuery;
    // The query whose place in the list is remembered across a library change.
    std::optional<QString> m_placeQuery;
    bool m_searched = false;
    InlineSearchActions m_actions;
    std::optional<QString> m_httpBase;
    std::shared_ptr<const ui::FolderArtIndex> m_art;
    protocol::Ptr<protocol::Library> m_artLibrary; // the value m_art indexes
    InlineSearchList* m_list = nullptr;
    ui::AppEmptyState* m_empty = nullptr;
};

// The painted list of InlineSearchResults.
class InlineSearchList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class RowKind { notice, foldersLabel, folder, songsLabel, song };
    struct Row {
        RowKind kind;
        int index = 0; // in its section for folders and songs
        double top = 0;
        double height = 0;
    };

    // After new results: back to the top, or where the list was (the same query over a changed
    // library, or a new text scale).
    enum class Place { top, keep };

    explicit InlineSearchList(InlineSearchResults& owner);

    const std::vector<Row>& rows() const { return m_rows; }
    // The first line of a row (the notice's or label's text, a folder's name, a song's title) and
    // its second (a folder's path, a song's subtitle; empty for the others).
    QString rowTitle(int row) const;
    QString rowSubtitle(int row) const;
    bool activatable(int row) const;
    // The row of a folder or song title; -1 when not shown.
    int rowNamed(const QString& title) const;
    QRectF viewportRect(int row) const;
    int focusedRow() const { return m_focus; }
    // Whether a song row shows the add-to-queue mark (else a chevron).
    bool showsAddToQueue() const;
    // Carries out a folder or song row as a press would.
    void activate(int row);
    void ensureRowVisible(int row);
    // The height of a folder or song row: its least, or its two lines of text at the theme's text
    // scale with their padding.
    double songRowHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class InlineSearchResults;
    // Notes where the list is (the row at its top and how far into it, the focused row), for a
    // relayout that keeps its place; read before the results change.
    void rememberPlace();
    void relayout(Place place);
    // What a row shows, lasting across new results: a folder's or song's id, a label's kind.
    QString rowKey(int row) const;
    int rowWithKey(const QString& key) const;
    void setFocusRow(int row);
    int rowAt(QPointF viewportPos) const;
    int nextActivatable(int from, int step) const;
    void paintRow(QPainter& p, int row, const QRectF& rect) const;
    void paintCover(QPainter& p, int row, const QRectF& box) const;
    QImage coverPicture(const std::optional<QString>& address, double size) const;
    InlineSearchResults& m_owner;
    std::vector<Row> m_rows;
    struct KeptPlace {
        QString topKey;
        double intoTop = 0;
        int scroll = 0;
        QString focusKey;
    } m_place;
    double m_contentHeight = 0;
    int m_focus = -1;
    int m_hover = -1;
    int m_pressed = -1;
    // Cover pictures asked for and generated covers drawn (at most 400 looks kept).
    mutable ui::PaintedCovers m_painted{400};
};

} // namespace fc::screens
