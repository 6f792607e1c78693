#pragma once
// A row that wraps: items keep their preferred sizes and flow onto further lines when the width runs
// out, each line centred (or at the leading or trailing edge), with one spacing between items and
// between lines. In right-to-left text the items run from the right.

#include <QLayout>
#include <QList>

namespace fc::ui {

class WrapRowLayout final : public QLayout {
    Q_OBJECT
public:
    explicit WrapRowLayout(int spacing, QWidget* parent = nullptr);
    ~WrapRowLayout() override;

    // Qt::AlignHCenter (the default), Qt::AlignLeading or Qt::AlignTrailing.
    void setLineAlignment(Qt::Alignment alignment);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places (or with `apply` false, only measures) the items in `rect`; returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
    Qt::Alignment m_lineAlignment = Qt::AlignHCenter;
};

} // namespace fc::ui
