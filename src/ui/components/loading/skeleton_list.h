#pragma once
// The loading placeholder of a list: rows of grey blocks (a tile, two bars, a short bar at the end)
// that pulse between 0.45 and 0.85 opacity while the list is on screen. With reduced motion the
// pulse rests at 0.65, and it starts again when motion is allowed again. The user cannot scroll it.

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace fc::ui {

class Animation;

class SkeletonList final : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonList(int rowCount = 8, QMargins padding = {16, 16, 16, 0}, QWidget* parent = nullptr);
    ~SkeletonList() override;

    int rowCount() const { return m_rowCount; }
    double opacity() const { return m_opacity; }
    bool isPulsing() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Starts or stops the pulse by what the list's surroundings say now.
    void refreshMotion();
    // Listens for a change of the "reduceMotion" setting on every widget above the list.
    void watchAncestors();

    int m_rowCount;
    QMargins m_padding;
    double m_opacity;
    std::unique_ptr<Animation> m_pulse;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace fc::ui
