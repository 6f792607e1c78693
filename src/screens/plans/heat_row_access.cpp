#include "screens/plans/heat_row_access.h"

#include "screens/plans/heats_controls.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace fc::screens {

namespace {

// The texts a row paints where labels stood (its place, the round's name, the dance count), each
// with where it stands in the row.
QList<std::pair<QString, QRect>> paintedTexts(const HeatRefRow& row)
{
    QList<std::pair<QString, QRect>> texts{{row.place(), row.placeRect()}, {row.name(), row.nameRect()}};
    if (!row.dancesLabel().isEmpty())
        texts.append({row.dancesLabel(), row.dancesRect()});
    return texts;
}

// One painted text: static text named by what it shows, a child of its row.
class PaintedTextAccessible final : public QAccessibleInterface {
public:
    PaintedTextAccessible(HeatRefRow* row, int part)
        : m_row(row)
        , m_part(part)
    {
    }

    bool isValid() const override { return m_row && m_part < int(paintedTexts(*m_row).size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_row ? m_row->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_row ? QAccessible::queryAccessibleInterface(m_row.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? paintedTexts(*m_row)[m_part].first : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = paintedTexts(*m_row)[m_part].second;
        return {m_row->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_row || !m_row->isVisible();
        s.readOnly = true;
        return s;
    }

private:
    QPointer<HeatRefRow> m_row;
    int m_part;
};

// A row as a frame (what the toolkit makes of it) whose first children are its painted texts, then
// its controls, in the order a reader met the labels that stood there.
class HeatRefRowAccessible final : public QAccessibleWidget {
public:
    explicit HeatRefRowAccessible(HeatRefRow* row)
        : QAccessibleWidget(row, QAccessible::Border)
    {
    }
    ~HeatRefRowAccessible() override
    {
        for (const unsigned id : std::as_const(m_texts))
            QAccessible::deleteAccessibleInterface(id);
    }

    HeatRefRow* row() const { return static_cast<HeatRefRow*>(widget()); }
    int paintedCount() const { return int(paintedTexts(*row()).size()); }

    int childCount() const override { return paintedCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int painted = paintedCount();
        if (index < 0)
            return nullptr;
        if (index >= painted)
            return QAccessibleWidget::child(index - painted);
        auto it = m_texts.find(index);
        if (it == m_texts.end())
            it = m_texts.insert(index, QAccessible::registerAccessibleInterface(new PaintedTextAccessible(row(), index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child && child->object()) {
            const int at = QAccessibleWidget::indexOfChild(child);
            return at >= 0 ? paintedCount() + at : -1;
        }
        const unsigned id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
            if (it.value() == id && it.key() < paintedCount())
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (QAccessibleInterface* control = QAccessibleWidget::childAt(x, y))
            return control;
        const QPoint local = row()->mapFromGlobal(QPoint(x, y));
        const auto texts = paintedTexts(*row());
        for (int i = 0; i < int(texts.size()); ++i)
            if (texts[i].second.contains(local))
                return child(i);
        return nullptr;
    }

private:
    mutable QHash<int, unsigned> m_texts;
};

} // namespace

QAccessibleInterface* heatRefRowAccessible(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<HeatRefRow*>(object))
        return new HeatRefRowAccessible(row);
    return nullptr;
}

} // namespace fc::screens
