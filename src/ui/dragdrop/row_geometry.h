#pragma once
// Where a list's rows are on screen right now, by row id, for drop code: rows register themselves
// while they exist and are asked for their rectangle each time (never cached here). Several live
// rows may share an id (a row leaving and the one replacing it); the first still-mounted one with a
// size answers. Rectangles are in window coordinates.

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <optional>

namespace fc::ui {

class RowGeometryRegistry {
public:
    // A registered row: a widget (RowGeometry) or a row painted by a list canvas.
    class Row {
    public:
        virtual ~Row() = default;
        virtual bool isMounted() const = 0;
        // The laid-out rectangle in window coordinates; none while not laid out or not shown.
        virtual std::optional<QRectF> windowRect() const = 0;
        // The widget that shows the row (to scroll it into view).
        virtual QWidget* context() const = 0;
    };

    // The first registered row of `id` that is mounted and laid out with a size, or null.
    const Row* boxFor(const QString& id) const;
    std::optional<QRectF> rectFor(const QString& id) const;
    QWidget* contextFor(const QString& id) const;
    // Registered ids in the order they were first registered.
    QStringList ids() const { return m_order; }

    void registerRow(const QString& id, Row* row);
    void unregisterRow(const QString& id, Row* row);

private:
    QStringList m_order;
    QHash<QString, QVector<Row*>> m_rows;
};

// A widget row that registers under its id for as long as it exists; it shows its child unchanged.
class RowGeometry final : public QWidget, public RowGeometryRegistry::Row {
public:
    RowGeometry(const QString& id, RowGeometryRegistry* registry, QWidget* child, QWidget* parent = nullptr);
    ~RowGeometry() override;

    // Moves the registration: the old id leaves the old registry, the new id joins the new one.
    void setId(const QString& id, RowGeometryRegistry* registry);
    const QString& id() const { return m_id; }

    bool isMounted() const override { return true; }
    std::optional<QRectF> windowRect() const override;
    QWidget* context() const override { return const_cast<RowGeometry*>(this); }

private:
    QString m_id;
    RowGeometryRegistry* m_registry;
};

// A registry and an id, handed to rows that wrap their content.
struct RowGeometryAnchor {
    RowGeometryRegistry* registry = nullptr;
    QString id;
    RowGeometry* wrap(QWidget* child, QWidget* parent = nullptr) const { return new RowGeometry(id, registry, child, parent); }
};

} // namespace fc::ui
