#pragma once
// Window size classes. Screens adapt to a few named classes rather than raw widths: the root view
// classifies its window once (AppLayoutScope) and screens ask for the class (AppLayout::of) and
// rebuild only when the class or the short flag changes, never on each pixel of a resize. Also the
// width tiers of a queue row and the visibility of hover-only row controls. Logical pixels.

#include <QObject>
#include <QSizeF>

#include <cstddef>

class QWidget;

namespace fc::ui {

// In order; the order decides `split` and `hasRail`.
enum class WindowClass { phone, medium, expanded, studio };

struct AppLayout {
    WindowClass windowClass = WindowClass::phone;
    bool isShort = false; // less than 500 high

    // By width: below 600 phone, below 960 medium, below 1400 expanded, else studio.
    static AppLayout forWindow(QSizeF size);
    // The layout published by the nearest AppLayoutScope above `context`; without one, the layout
    // of the context's own window size.
    static AppLayout of(const QWidget* context);

    bool split() const { return windowClass >= WindowClass::expanded; } // two panes side by side
    bool hasRail() const { return windowClass != WindowClass::phone; }  // a navigation rail

    bool operator==(const AppLayout&) const = default;
};

// Classifies the window of `root` and publishes the layout to the widgets below it. changed() is
// emitted only when the class or the short flag differs from before: a resize within one class,
// on the same side of 500 in height, notifies nobody.
class AppLayoutScope : public QObject {
    Q_OBJECT
public:
    explicit AppLayoutScope(QWidget* root);

    AppLayout layout() const { return m_layout; }
    QWidget* root() const { return m_root; }

    // The scope nearest above `context`, or null.
    static AppLayoutScope* of(const QWidget* context);

signals:
    void changed(fc::ui::AppLayout layout);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QWidget* m_root;
    AppLayout m_layout;
};

enum class QueueRowTier { compact, regular, full };

struct QueueRowLayout {
    QueueRowTier tier = QueueRowTier::compact;
    bool hasHover = false; // the queue panel has seen a hover-capable pointer

    // compact below 420, regular below 620, else full.
    static QueueRowLayout forWidth(bool hasHover, double availableWidth);
    // Rows show their extra trailing action only with a hover pointer and room for it.
    bool showsExtraAction() const { return hasHover && tier != QueueRowTier::compact; }

    bool operator==(const QueueRowLayout&) const = default;
};

std::size_t qHash(const QueueRowLayout& layout, std::size_t seed = 0);

// True while at least one mouse-like pointer device (mouse, touchpad) is connected.
bool hasHoverPointer();

// Opacity of a row's hover-only controls: 0.95 hovered; otherwise 0.55 with a mouse connected and
// 0.95 without (touch-only devices always see them).
double rowAffordanceOpacity(bool hovered, bool mouseConnected = hasHoverPointer());

} // namespace fc::ui
