#pragma once
// A column (or a row, set horizontal) of row widgets inside a scroll area whose rows are made only as
// they come into view, so a list of hundreds of rows opens for the cost of the rows on screen. Rows
// are made once the column is shown, after its view has settled its scroll bar, so each is measured
// once, at the width it is shown at. The rows in view are made at once (a row asked for by
// makeRow() even while hidden); those within a view's length around it are made from a frame
// later (once the view is painted), a few milliseconds' worth per turn of the event loop, so Tab,
// the arrows and a short scroll find them ready. Rows once made stay, kept by their key across new row lists (a row may be
// busy with its own request); a row whose key is gone is hidden and deleted when control returns.
//
// Rows not made yet count as long as most rows measured so far (or the estimate given), so the
// scroll bar covers the whole list. A made row is as tall as its heightForWidth (else its size
// hint) and follows its own changes; across a horizontal strip rows are as wide as their size hint
// and stand at the top. Home and End (with Ctrl too) from inside a row go to the first and the last
// row, make it, show it and focus it. rowsMade() tells the owner that rows joined, so it can put
// them in its Tab order.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

namespace fc::ui {

class LazyRowColumn final : public QWidget {
    Q_OBJECT
public:
    struct Rows {
        int count = 0;
        // A key per row, unique in the list.
        std::function<QString(int index)> key;
        // A new row widget for the row (the column becomes its parent).
        std::function<QWidget*(int index)> make;
        // A row made before, for its row at this index in a new list.
        std::function<void(QWidget* row, int index)> update;
    };

    explicit LazyRowColumn(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    // The rows to show; made rows are kept by key and updated, the others made as they come into view.
    void setRows(Rows rows);
    void setSpacing(int spacing);
    // Rows not measured yet count this long until one is.
    void setEstimatedRowLength(int length);

    int count() const { return m_rows.count; }
    // The row widget at `index` when it has been made; null otherwise.
    QWidget* row(int index) const;
    // The row at `index`, made now if it was not.
    QWidget* makeRow(int index);
    // The rows made, in list order.
    QList<QWidget*> madeRows() const;
    // Makes the row and scrolls the view to it.
    void ensureRowVisible(int index);
    // Makes the row, scrolls the view to it and gives the keyboard focus to it (or to its first
    // control Tab stops at); false when nothing of it can take the focus.
    bool focusRow(int index, Qt::FocusReason reason = Qt::OtherFocusReason);
    // The index of the row of that key; -1 when the list holds none.
    int indexOf(const QString& key) const;
    // Makes the rows in view now, even while hidden: a view prepared before it shows, laid out at
    // the size it will show at.
    void makeRowsInView();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Rows were made (not sent for rows made within setRows()).
    void rowsMade();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Slot {
        QString key;
        QPointer<QWidget> widget;
        int length = -1; // along the list, measured; -1 while not made
        int across = 0;  // across a horizontal strip
    };
    bool vertical() const { return m_orientation == Qt::Vertical; }
    QScrollArea* scrollArea();
    // What the view shows of the column along it, in the column's coordinates (start, end).
    std::pair<int, int> shownRange();
    void settleArea();
    void measure(Slot& slot) const;
    int estimate() const;
    // Makes the rows in view (and `force`), measures and places the rows made, sets the column's
    // length, and asks for the rows around the view to be made next.
    void relayout(int force = -1);
    // Makes rows around the view for a few milliseconds; asks again while some are missing.
    void fillAround();
    void scheduleFill();

    Qt::Orientation m_orientation;
    Rows m_rows;
    std::vector<Slot> m_slots;
    int m_spacing = 0;
    int m_estimate = 64;
    int m_total = 0;
    int m_across = 0;
    bool m_shown = false;       // the column had its Show event (and no Hide since)
    bool m_inRelayout = false;
    bool m_remeasure = false;   // the made rows are measured again (width or a row's hint changed)
    bool m_settingRows = false;
    bool m_fillAsked = false;
    bool m_filling = false;     // relayout may make the rows around the view too
    bool m_preparing = false;   // relayout makes the rows in view though the column is hidden
    QPointer<QScrollArea> m_area;
};

} // namespace fc::ui
