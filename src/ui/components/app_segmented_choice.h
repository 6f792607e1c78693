#pragma once
// A single-choice segmented control: a row of segments (equally wide when there is room), each a
// label with an optional icon, the chosen one filled (no check mark), inside one outlined stadium.
//
// The owner decides what is shown: a choice (a click, Space or Enter on a segment, or an arrow key
// that moves to the neighbouring segment) is only reported through `chosen`, and the control shows
// it once the owner calls setSelected. So a choice the owner refuses or sends to a server first never
// shows a state that is not true.
//
// Each segment is a checkable button in the Tab order with its label as accessible name; the whole
// control is one group (name it with setAccessibleName).

#include <QVariant>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace fc::ui {

class AppSegmentButton;

struct AppSegment {
    QString label;
    QVariant value;
    std::optional<char16_t> icon; // a glyph of ui::icons, drawn at 18
};

// How `width` is shared among segments that want `natural` widths: all equal when there is room
// for that; else the narrow ones grow to a common width while the wide ones keep theirs; when not
// even the natural widths fit, each gets its share of them. The widths add up to `width`.
QList<int> appSegmentWidths(const QList<int>& natural, int width);

class AppSegmentedChoice final : public QWidget {
    Q_OBJECT
public:
    AppSegmentedChoice(QList<AppSegment> segments, const QVariant& selected, QWidget* parent = nullptr);

    // Shows the segment of `value` as chosen; a value no segment has shows none.
    void setSelected(const QVariant& value);
    // The value shown as chosen, or an invalid QVariant when none is.
    QVariant selected() const;

    int count() const { return int(m_segments.size()); }
    const AppSegment& segmentInfo(int index) const { return m_info.at(index); }
    // The button of segment `index` (null out of range), and the index of a value (-1 when none has it).
    QAbstractButton* segment(int index) const { return m_segments.value(index); }
    int indexOf(const QVariant& value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose the segment of `value` (also when it is the one shown).
    void chosen(const QVariant& value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class AppSegmentButton;
    void choose(int index);
    // Moves the choice from segment `from` by `step` (−1 or +1 in reading order); false at an end.
    bool step(int from, int step);
    void layoutSegments();

    QList<AppSegment> m_info;
    QList<QAbstractButton*> m_segments;
    int m_selected = -1;
};

} // namespace fc::ui
