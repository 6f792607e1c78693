#pragma once
// A row of widgets that wraps onto further lines when the width runs out, with one spacing between
// items and between lines; each line starts at the leading or the trailing edge and its items are
// centred across the line's height.

#include <QLayout>
#include <QList>

namespace fc::ui {

class WrapLayout final : public QLayout {
public:
    explicit WrapLayout(QWidget* parent = nullptr, int spacing = 8, Qt::Alignment alignment = Qt::AlignLeading);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
    Qt::Alignment m_alignment;
};

} // namespace fc::ui
