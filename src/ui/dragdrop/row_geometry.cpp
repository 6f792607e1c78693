/*
 * Answers where rows are by keeping, for each id, the rows registered under it and asking them at
 * call time. RowGeometry registers in its constructor, moves its entry in setId and removes it in
 * its destructor. The registry holds plain pointers that it does not own, and a row keeps a plain
 * pointer back, so a registry must outlive the rows that name it.
 */
#include "ui/dragdrop/row_geometry.h"

#include <QVBoxLayout>

namespace fc::ui {

const RowGeometryRegistry::Row* RowGeometryRegistry::boxFor(const QString& id) const
{
    const auto it = m_rows.constFind(id);
    if (it == m_rows.cend())
        return nullptr;
    for (const Row* row : *it) {
        if (!row->isMounted())
            continue;
        const std::optional<QRectF> rect = row->windowRect();
        if (rect && !rect->isEmpty())
            return row;
    }
    return nullptr;
}

std::optional<QRectF> RowGeometryRegistry::rectFor(const QString& id) const
{
    const Row* row = boxFor(id);
    return row ? row->windowRect() : std::nullopt;
}

// Unlike boxFor, this needs no rectangle, so a mounted row that is hidden or has no size still
// gives its widget.
QWidget* RowGeometryRegistry::contextFor(const QString& id) const
{
    const auto it = m_rows.constFind(id);
    if (it == m_rows.cend())
        return nullptr;
    for (const Row* row : *it)
        if (row->isMounted())
            return row->context();
    return nullptr;
}

void RowGeometryRegistry::registerRow(const QString& id, Row* row)
{
    auto it = m_rows.find(id);
    if (it == m_rows.end()) {
        m_order.append(id);
        it = m_rows.insert(id, {});
    }
    if (!it->contains(row))
        it->append(row);
}

void RowGeometryRegistry::unregisterRow(const QString& id, Row* row)
{
    const auto it = m_rows.find(id);
    if (it == m_rows.end())
        return;
    it->removeAll(row);
    // An id leaves both containers with its last row; if it registers again later, it goes to the
    // end of the order.
    if (it->isEmpty()) {
        m_rows.erase(it);
        m_order.removeOne(id);
    }
}

RowGeometry::RowGeometry(const QString& id, RowGeometryRegistry* registry, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
    , m_registry(registry)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    if (m_registry)
        m_registry->registerRow(m_id, this);
}

RowGeometry::~RowGeometry()
{
    if (m_registry)
        m_registry->unregisterRow(m_id, this);
}

void RowGeometry::setId(const QString& id, RowGeometryRegistry* registry)
{
    if (id == m_id && registry == m_registry)
        return;
    // Leaving comes first, because unregisterRow needs the old id, which is overwritten below.
    if (m_registry)
        m_registry->unregisterRow(m_id, this);
    m_id = id;
    m_registry = registry;
    if (m_registry)
        m_registry->registerRow(m_id, this);
}

std::optional<QRectF> RowGeometry::windowRect() const
{
    if (!isVisible() || width() <= 0 || height() <= 0)
        return std::nullopt;
    return QRectF(mapTo(window(), QPoint(0, 0)), size());
}

} // namespace fc::ui
