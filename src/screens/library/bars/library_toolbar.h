#pragma once
// The library toolbar: the source tiles that switch the tabs, and on the Library tab the grouped
// library actions: a view options menu, a library actions menu and the add button, each opening its
// actions as a menu at the control. Drawn compact, the view options move into the library actions
// menu without the tile sizes and the add button drops its word. Below the middle band the toolbar
// holds the tiles alone and the navigation header draws the actions (LibraryNarrowActions). Every
// control is disabled while a library operation runs.

#include "screens/library/bars/library_bar_rules.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;

namespace fc::ui {
class GlyphButton;
}

namespace fc::screens {

class LibraryScreen;
class SourceTilesRow;

// Runs a toolbar action on the screen (nothing for one that is not built yet).
void runToolbarAction(LibraryScreen& screen, LibraryToolbarActionId id);

// The pill that opens the add actions: a plus, "Add" unless compact, and a drop-down arrow.
class LibraryAddButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit LibraryAddButton(bool compact, QWidget* parent = nullptr);
    bool compact() const { return m_compact; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return and Enter open the menu as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont labelFont() const;
    bool m_compact;
};

// The controls that draw a list of actions: up to two menu buttons and the add button. Remade only
// when other controls are drawn; otherwise they keep their widgets (and the keyboard focus) and
// follow the actions and the busy flag in place.
class LibraryActionControls final : public QWidget {
    Q_OBJECT
public:
    LibraryActionControls(LibraryScreen& screen, QWidget* parent = nullptr);

    void setActions(std::vector<LibraryToolbarAction> actions, bool busy, bool compact);
    const LibraryToolbarMenus& menus() const { return m_menus; }
    // The controls drawn (null when absent).
    QAbstractButton* viewButton() const { return m_view; }
    QAbstractButton* maintainButton() const { return m_maintain; }
    QAbstractButton* addButton() const { return m_add; }
    bool empty() const { return !m_view && !m_maintain && !m_add; }

private:
    void remake();
    QAbstractButton* menuButton(std::vector<LibraryToolbarAction> LibraryToolbarMenus::*menu, QAbstractButton* button);
    void openMenu(QAbstractButton* anchor, std::vector<LibraryToolbarAction> actions);

    LibraryScreen& m_screen;
    QHBoxLayout* m_line;
    std::vector<LibraryToolbarAction> m_actions;
    LibraryToolbarMenus m_menus;
    bool m_busy = false;
    bool m_compact = false;
    bool m_made = false;
    // The control that had the focus while its controls changed (empty: none).
    QString m_focusName;
    QPointer<QAbstractButton> m_view;
    QPointer<QAbstractButton> m_maintain;
    QPointer<QAbstractButton> m_add;
};

// The actions drawn compact in a row of their own (the navigation row below the middle band).
class LibraryNarrowActions final : public QWidget {
    Q_OBJECT
public:
    LibraryNarrowActions(LibraryScreen& screen, QWidget* parent = nullptr);
    void setActions(std::vector<LibraryToolbarAction> actions, bool busy);
    LibraryActionControls* controls() const { return m_controls; }

private:
    LibraryActionControls* m_controls;
};

struct LibraryToolbarState {
    LibraryBarWidths widths;
    bool libraryTab = true;
    std::vector<SourceTileSpec> tiles;
    std::vector<LibraryToolbarAction> actions;
    bool busy = false;
    // The search toggle's place (middle band): drawn unless the search is open or holds text.
    bool searchToggle = false;
    bool searchToggleActive = false;
};

class LibraryToolbar final : public QWidget {
    Q_OBJECT
public:
    LibraryToolbar(LibraryScreen& screen, std::function<void(const SourceTileSpec&)> onTile, QWidget* parent = nullptr);

    void setState(const LibraryToolbarState& state);
    LibraryToolbarLayout layout() const { return m_layout; }
    SourceTilesRow* tilesRow() const { return m_tiles; }
    LibraryActionControls* controls() const { return m_controls; }
    ui::GlyphButton* searchToggle() const { return m_searchToggle; }

private:
    LibraryScreen& m_screen;
    SourceTilesRow* m_tiles;
    ui::GlyphButton* m_searchToggle;
    LibraryActionControls* m_controls;
    LibraryToolbarLayout m_layout = LibraryToolbarLayout::oneRow;
};

// The search toggle: "Search" in the muted colour, or "Hide search" lit while the search is open or
// holds text; it opens or clears the search.
ui::GlyphButton* makeSearchToggle(LibraryScreen& screen, QWidget* parent);
void setSearchToggleActive(ui::GlyphButton* toggle, bool active);

} // namespace fc::screens
