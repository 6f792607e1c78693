#pragma once
// LibraryBrowseView: the open folder of the Library tab as one scrolling canvas. Top to bottom: the
// error banner of library operations, the empty-folder panel when the folder holds nothing, the
// "Folders" section, the "Songs" section (its header offers the dance sort at an editable library's
// top level) and 80 px of space. Below 720 wide the sections are rows, from 720 grids whose columns
// come from libraryGridGeometry.
//
// Rows and tiles are painted, not widgets: covers from the cover pipeline or the folder art, the
// source marks, the lock badge, the drop tint of the folder a drag targets, the hover-dimmed
// controls, the pop of a queued song. Only the banner, the empty panel and the dance-sort offer are
// widgets. The sections drive the reorderable list and grid states (rows register while laid out,
// with the cache extent beyond the view), and the rows register in the screen's geometry registries.
//
// Assistive technology sees every row and tile with its title and subtitle and the labels of its
// controls; Tab walks them in reading order and Enter opens a folder or queues a song.

#include "screens/library/browse/dance_sort_preparer.h"
#include "screens/library/browse/library_browse_rules.h"
#include "screens/library/browse/library_drag_rules.h"
#include "screens/library/browse/library_item_actions.h"
#include "state/interface_preferences.h"
#include "ui/art/painted_covers.h"
#include "ui/dragdrop/reorderable_grid_state.h"
#include "ui/dragdrop/row_geometry.h"
#include "ui/dragdrop/sliver_reorderable_list_state.h"
#include "util/dance/dance_sort.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>


namespace fc::ui {
class AnimationDriver;
class PulseClock;
class CoverImagePipeline;
class FolderArtIndex;
} // namespace fc::ui

namespace fc::screens {

class LibraryScreen;

// Lets assistive technology see the browse views' rows and tiles (once per process).
void installLibraryBrowseAccessibility();

struct LibraryBrowseViewInputs {
    Scheduler& scheduler;
    ui::AnimationDriver& animations;
    ui::CoverImagePipeline& covers;
    const Clock& clock;
    // The grid's wanted tile size and the chosen row density (null: 168 and none).
    const ValueHolder<double>* tileSize = nullptr;
    const ValueHolder<std::optional<LibraryRowDensity>>* rowDensity = nullptr;
    // The server's address, against which cover addresses resolve (null: none).
    const ValueHolder<QString>* serverUrl = nullptr;
    // The dance sort and the upload; each absent leaves its button disabled.
    std::function<void(const QList<DanceSortSuggestion>&)> sortIntoDances = {};
    // Makes the dance-sort proposals of the library shown off the UI thread (null: no offer).
    DanceSortPreparer* danceSort = nullptr;
    std::function<void()> pickAndUpload = {};
    // The menu of a folder or a song, anchored at the control (window coordinates of `from`, the view
    // that gets the focus back); absent: no menu. A folder's menu may ask for the item's current
    // on-screen rectangle (none: not shown); `queued` plays a song's queued confirmation.
    std::function<void(const protocol::Ptr<protocol::Folder>&, const QRectF& anchor, QWidget* from,
                       std::function<std::optional<QRectF>()> rect)>
        folderMenu = {};
    std::function<void(const protocol::Ptr<protocol::Track>&, const QRectF& anchor, QWidget* from, std::function<void()> queued)>
        trackMenu = {};
    // Where a pending file drop's placeholder stands among `count` songs (none: no placeholder).
    std::function<std::optional<int>(int count)> phantomIndex = {};
};

class LibraryBrowseView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Section { folders, songs };
    // The controls of a row or tile; `body` is the item itself.
    enum class Control { none, body, handle, addToQueue, menu, grip };

    struct Item {
        Section section = Section::folders;
        int index = 0;      // in its section (the song grid counts the placeholder)
        QRectF rect;        // content coordinates
        bool phantom = false;
    };

    LibraryBrowseView(LibraryScreen& screen, LibraryBrowseViewInputs inputs, QWidget* parent = nullptr);
    ~LibraryBrowseView() override;

    // The screen's folder changed in place (a rename, a new order, a selection): lays out again.
    void refresh();

    // ---- what is shown (tests, accessibility, the bench) ----
    bool usesGrid() const { return m_grid; }
    LibraryRowDensity density() const { return m_density; }
    LibraryGridGeometry gridGeometry() const { return m_gridGeometry; }
    const std::vector<Item>& items() const { return m_items; }
    // The item's position in items() of a folder or song id (checked at `hint` first); -1 when not shown.
    int itemOf(const std::string& id, int hint = -1) const;
    QString itemTitle(int item) const;
    QString itemSubtitle(int item) const;
    // The labels of the item's controls as shown now, in reading order.
    QStringList controlLabels(int item) const;
    // A control's rectangle in viewport coordinates (empty when the item does not show it).
    QRectF controlRect(int item, Control control) const;
    QRectF viewportRect(int item) const;
    // The corner controls' opacity of a tile, and the running pop's scale of a song (1 at rest).
    double cornerOpacity(int item) const;
    // The control's rectangle for the item drawn at `rect` (its laid-out place, shifted or lifted).
    QRectF controlRectIn(int item, const QRectF& rect, Control control) const;
    // The armed folder's mark over whatever is drawn on it (a drag's proxy).
    void paintArmedMark(QPainter& p, const std::string& folderId) const;
    double popScale(const std::string& songId) const;
    int focusedItem() const { return m_focus; }
    // Whether the generated cover of a folder or song item is drawn and kept at its shown size
    // (tests).
    bool coverDrawn(int item) const;
    QString focusedTitle() const { return m_focus >= 0 ? itemTitle(m_focus) : QString(); }
    double scrollOffset() const { return m_scrollY; }
    void scrollToOffset(double offset);
    void ensureItemVisible(int item);
    QPushButton* danceSortOffer() const { return m_offer; }
    QWidget* banner() const { return m_banner; }
    QWidget* emptyPanel() const { return m_empty; }
    // The open gap of files dragged or dropped from the desktop among the song rows (viewport
    // coordinates); none in grid mode and while no placeholder stands.
    std::optional<QRectF> dropGapRect() const;

    ui::SliverReorderableListState& folderList() { return *m_folderList; }
    ui::SliverReorderableListState& trackList() { return *m_trackList; }
    ui::ReorderableGridStateMixin& folderGrid() { return *m_folderGrid; }
    ui::ReorderableGridStateMixin& trackGrid() { return *m_trackGrid; }

    // Carries out an item's control as a press would (accessibility actions, Enter).
    void activate(int item, Control control);
    // Takes the keyboard focus as a folder just opened does: on its first item, else on the empty
    // folder's first action, else on the column itself.
    void focusFirst();

    // ---- the screen's drags (library_browse_drag.cpp) ----
    // The top of a section's header in window coordinates; none when the section is not shown.
    std::optional<double> headerWindowTop(Section section) const;
    // What dragging that item drags; none for the upload placeholder.
    std::optional<LibraryDragPayload> payloadOf(int item) const;
    QWidget* trash() const { return m_trash; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Ctrl+wheel and zoom gestures set the tile size; a resize places the trash.
    bool viewportEvent(QEvent* event) override;
    // Scrolls the least that shows `widget`, one of the column's own widgets.
    void ensureVisibleWidget(QWidget* widget);

private:
    class Anchor;
    struct Pop {
        std::unique_ptr<ui::Animation> animation;
        double t = 1;
    };

    // ---- data ----
    void readInputs();
    void reloadSections();
    void relayout();
    void registerVisible();
    void placeWidgets();
    void updateBanner();
    void updateEmpty();
    void updateOffer();
    double contentHeight() const { return m_contentHeight; }
    protocol::Ptr<protocol::Folder> folderAt(int index) const;
    protocol::Ptr<protocol::Track> songAtItem(int index) const;
    QString itemKey(Section section, int index) const;
    std::vector<std::string> folderIds() const;
    std::vector<std::string> songIds() const;
    std::optional<int> itemAt(QPointF viewportPos) const;
    Control controlAt(int item, QPointF viewportPos) const;
    QRectF shiftedRect(int item) const;
    bool showsMenu(const Item& item) const;
    bool selecting() const;

    // ---- drags (library_browse_drag.cpp) ----
    void wireDragEngine();
    void placeTrash();
    void dragStarted();
    QPointF toWindow(QPointF viewportPos) const;

    // ---- actions ----
    void onFolderReorder(int from, int to);
    void onTrackListReorder(int from, int to);
    void onTrackGridReorder(int from, int to);
    void tapSong(const protocol::Ptr<protocol::Track>& song, bool viaControl);
    void confirmQueued(const std::string& songId);
    void openMenu(int item, const QRectF& anchor);
    void setFocusItem(int item);

    // ---- paint (library_browse_paint.cpp) ----
    void paintHeader(QPainter& p, const QRectF& rect, const QString& title) const;
    void paintItem(QPainter& p, int item, const QRectF& rect, bool proxy) const;
    void paintFolderRow(QPainter& p, int item, const QRectF& rect) const;
    void paintSongRow(QPainter& p, int item, const QRectF& rect) const;
    void paintFolderTile(QPainter& p, int item, const QRectF& rect) const;
    void paintSongTile(QPainter& p, int item, const QRectF& rect) const;
    void paintFolderCover(QPainter& p, const protocol::Folder& folder, const QRectF& box, double radius) const;
    void paintSongCover(QPainter& p, const protocol::Track& song, const QRectF& box, double radius) const;
    QImage coverPicture(const std::optional<QString>& address, double size) const;
    ui::FolderArtSpec folderArtSpec(const protocol::Folder& folder) const;
    // The generated cover an item shows while no picture of its own is shown: what tells its look
    // apart, the drawing, its plain colour while it is not drawn yet, and whether the item has a
    // picture address (its generated cover is then only a stand-in until the picture arrives).
    struct GeneratedCover {
        QString key;
        ui::PaintedCovers::Draw draw;
        std::function<QColor()> standIn;
        bool hasPicture = false;
    };
    static GeneratedCover folderCover(const ui::FolderArtSpec& spec);
    GeneratedCover songCover(const protocol::Track& song) const;
    // The generated cover of a folder or song item with its size and corner radius where it is
    // laid out (none for a phantom or an item gone).
    struct PlacedCover {
        GeneratedCover cover;
        QSizeF size;
        double radius = 0;
    };
    std::optional<PlacedCover> placedCover(int item) const;
    // Paints a generated cover, or its stand-in past the few new ones a paint draws.
    void paintGeneratedCover(QPainter& p, const GeneratedCover& cover, const QRectF& box, double radius) const;
    // Draws a few generated folder and song covers within a view's height above and below the view that are
    // not drawn yet, then comes back on the next turn of the event loop until none is left. While
    // the view shows stand-ins, the covers in view come first, and the view repaints once they are
    // all drawn.
    void warmCoversNearView();
    // Rectangles of a row's or tile's parts, from the item's rectangle.
    QRectF rowCoverRect(const QRectF& rect) const;
    QRectF tileCoverRect(const QRectF& rect) const;
    // ---- desktop drop placeholders (library_browse_drop.cpp) ----
    // Redraws the songs whenever the screen's drop controller changes.
    void followDrops();
    double dropGapHeight() const;
    void paintDropGap(QPainter& p) const;
    void paintPhantomTile(QPainter& p, const QRectF& rect) const;

    LibraryScreen& m_screen;
    LibraryBrowseViewInputs m_in;

    // What the last refresh read.
    bool m_grid = false;
    LibraryRowDensity m_density = LibraryRowDensity::compact;
    double m_tileSize = LibraryTileSizeNotifier::initialSize;
    LibraryGridGeometry m_gridGeometry;
    std::optional<QString> m_httpBase;
    bool m_canWrite = false;
    bool m_inRoom = false;
    std::optional<int> m_phantom;
    std::optional<QRectF> m_dropGap; // content coordinates
    std::unique_ptr<ui::PulseClock> m_dropPulse;
    protocol::PtrList<protocol::Folder> m_folders;
    protocol::PtrList<protocol::Track> m_songs;
    std::shared_ptr<const ui::FolderArtIndex> m_art;
    std::int64_t m_nowMs = 0;

    // Layout (content coordinates).
    std::vector<Item> m_items;
    int m_firstSong = 0; // index in m_items of the first song item
    std::optional<QRectF> m_foldersHeader, m_songsHeader;
    double m_bannerTop = 0;
    double m_emptyTop = 0, m_emptyHeight = 0;
    double m_contentHeight = 0;
    double m_scrollY = 0;
    bool m_settingScroll = false;

    // The reorder states of the two sections as rows and as grids.
    std::unique_ptr<ui::SliverReorderableListState> m_folderList, m_trackList;
    std::unique_ptr<ui::ReorderableGridStateMixin> m_folderGrid, m_trackGrid;
    QSet<QString> m_registered;
    std::unordered_map<std::string, std::unique_ptr<Anchor>> m_anchors;

    // Pointer and focus.
    std::optional<int> m_hovered;
    int m_focus = -1;
    QPointF m_pressPos, m_lastPos;
    std::optional<int> m_pressItem;
    Control m_pressControl = Control::none;
    bool m_pressed = false;
    bool m_moved = false;
    enum class DragKind { none, folderList, trackList, folderGrid, trackGrid };
    DragKind m_drag = DragKind::none;

    mutable std::unordered_map<std::string, Pop> m_pops;
    // Cover pictures asked for and generated covers drawn (at most 800 looks kept).
    mutable ui::PaintedCovers m_painted{800};
    QTimer* m_coverWarmer = nullptr;
    // The scroll offset the covers around the view were last all drawn at (none: not since the
    // items were laid out).
    std::optional<double> m_coversWarmedAt;
    // Generated covers drawn by the paint under way: past a few, the others show a stand-in (a first
    // view of a grid has dozens, each about a millisecond) and are drawn over the next turns.
    mutable int m_coversDrawnInPaint = 0;
    mutable bool m_showsStandIns = false;
    mutable bool m_paintedOnce = false;

    // The widgets among the painted items.
    QPointer<QWidget> m_banner;
    QPointer<QWidget> m_empty;
    bool m_emptyRoot = false;
    bool m_emptyBusy = false;
    bool m_emptyShown = false;
    QPointer<QPushButton> m_offer;
    QList<DanceSortSuggestion> m_suggestions;
    std::optional<QString> m_bannerText;
    QPointer<QWidget> m_trash;
    std::optional<double> m_pinchScale;
};

} // namespace fc::screens
