#pragma once
// Anchored menus: a short list of entries that floats over the window next to the control that
// opened it, as an in-window overlay (never a window of its own, never a nested event loop).
//
// showAppMenu opens it below the anchor (above when there is no room below, and always inside the
// window) and completes with the chosen entry's value, or with nothing when the user presses Escape,
// clicks outside it or the window goes away. Up and Down move between the enabled entries, Enter or
// Space chooses; the first enabled entry has the focus when it opens, and the anchor gets it back
// when it closes.

#include <qcoro/qcorotask.h>
#include <QVariant>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace fc::ui {

class ModalOverlay;

struct AppMenuItem {
    QString label;
    QVariant value;
    std::optional<char16_t> icon; // a glyph of ui::icons, drawn at 20
    bool enabled = true;
    bool destructive = false; // icon and label in the error colour
    bool emphasized = false;  // the icon in the full-contrast text colour instead of the muted one
    bool divider = false;     // a line between groups of entries instead of an entry

    // The line between two groups of entries.
    static AppMenuItem separator()
    {
        AppMenuItem item;
        item.enabled = false;
        item.divider = true;
        return item;
    }
};

inline constexpr int kAppMenuItemHeight = 48;
inline constexpr int kAppMenuDividerHeight = 16;
inline constexpr int kAppMenuMinWidth = 112;
inline constexpr int kAppMenuWindowMargin = 8; // the menu keeps this far from the window's edges

// Where a menu of (preferred) size `menu` opens for a control at `anchor`, both in the coordinates
// of a window of size `window`: under the anchor and aligned with its leading edge; above it when
// the window has no room below but has it above; otherwise on the roomier side, moved as far as
// needed to stay inside the window. A menu larger than the window (less its margins) is cut to it
// (and scrolls).
QRect appMenuGeometry(const QRect& anchor, const QSize& menu, const QSize& window,
                      Qt::LayoutDirection direction = Qt::LeftToRight);

QCoro::Task<std::optional<QVariant>> showAppMenu(QWidget* anchor, QList<AppMenuItem> items);
// The same for a control that is painted rather than a widget of its own: `anchor` is its rectangle
// in the coordinates of `context`'s window, and `context` (which must be shown) gets the focus back.
QCoro::Task<std::optional<QVariant>> showAppMenuAt(QWidget* context, QRect anchor, QList<AppMenuItem> items);

// ---- The widgets of an open menu (for tests and accessibility) ----

// One entry (or divider). A disabled entry cannot be focused or chosen.
class AppMenuEntry final : public QWidget {
    Q_OBJECT
public:
    AppMenuEntry(AppMenuItem item, QWidget* parent = nullptr);

    const AppMenuItem& item() const { return m_item; }
    // Chooses the entry (what a click, Enter, Space and the accessible press action do).
    void choose();

    QSize sizeHint() const override;
    int naturalWidth() const;
    // The label as painted: cut short with an ellipsis only when the entry is narrower than its
    // natural width.
    QString shownLabel() const;

signals:
    void chosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    AppMenuItem m_item;
    bool m_pressed = false;
};

// The menu's content: its entries in a column that scrolls when the window is too short for them.
class AppMenuList final : public QWidget {
    Q_OBJECT
public:
    AppMenuList(ModalOverlay& route, const QList<AppMenuItem>& items, QWidget* parent = nullptr);

    const QList<AppMenuEntry*>& entries() const { return m_entries; }
    // Moves the focus to the next (+1) or previous (−1) enabled entry, round the ends.
    void moveFocus(int step);
    void focusFirst();

    QSize sizeHint() const override;

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int focusedIndex() const;
    void focusEntry(int index);

    QScrollArea* m_scroll;
    QList<AppMenuEntry*> m_entries;
};

} // namespace fc::ui
