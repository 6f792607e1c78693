#include "ui/layout/page_scroll_focus.h"

#include "ui/components/theme_scope.h"
#include "ui/theme/theme_tokens.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

namespace fc::ui {

namespace {

constexpr auto kKeeperName = "fcPageFocusKeeper";
constexpr auto kRingName = "fcPageFocusRing";

// The focus ring over the page's edge: the viewport covers the area, so the ring is a sheet of glass
// above it that lets every press through.
class PageFocusRing final : public QWidget {
public:
    explicit PageFocusRing(QScrollArea* area)
        : QWidget(area)
    {
        setObjectName(QLatin1String(kRingName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(theme.accent.accentText), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), tokens::kCardRadius, tokens::kCardRadius);
    }
};

// A short name from the page's first words when nobody gave the area one.
QString firstLineOf(const QWidget* page)
{
    for (const QLabel* label : page->findChildren<const QLabel*>()) {
        QString text = label->text();
        if (Qt::mightBeRichText(text)) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        text = text.section(QLatin1Char('\n'), 0, 0).simplified();
        // An icon's glyph (the icon font's private characters) is no word to read.
        const bool glyph = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_PrivateUse; });
        if (!text.isEmpty() && !glyph)
            return text;
    }
    return {};
}

// Watches one area (and whichever page it shows) and sets its focus policy, ring and keys.
class PageFocusKeeper final : public QObject {
public:
    explicit PageFocusKeeper(QScrollArea* area)
        : QObject(area)
        , m_area(area)
    {
        setObjectName(QLatin1String(kKeeperName));
        area->installEventFilter(this);
        area->viewport()->installEventFilter(this);
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            connect(bar, &QScrollBar::rangeChanged, this, &PageFocusKeeper::update);
        update();
    }

    void update()
    {
        QScrollArea* area = m_area;
        if (!area)
            return;
        watchPage();
        const QWidget* page = area->widget();
        const bool scrolls = area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0;
        const bool reachable = page && scrolls && pageHoldsNoControl(page);
        if (reachable && area->accessibleName().isEmpty())
            area->setAccessibleName(firstLineOf(page));
        const Qt::FocusPolicy policy = reachable ? Qt::StrongFocus : Qt::NoFocus;
        if (area->focusPolicy() != policy)
            area->setFocusPolicy(policy);
        showRing();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QScrollArea* area = m_area;
        if (!area)
            return false;
        if (watched == area) {
            switch (event->type()) {
            case QEvent::FocusIn:
                // Reached with the keyboard; a click does not leave a ring behind.
                m_keyboardFocus = static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason;
                showRing();
                break;
            case QEvent::FocusOut:
                m_keyboardFocus = false;
                showRing();
                break;
            case QEvent::Resize:
                if (m_ring)
                    m_ring->setGeometry(area->rect());
                break;
            case QEvent::Show:
                update();
                break;
            case QEvent::KeyPress:
                return scrollToEnd(static_cast<QKeyEvent*>(event));
            default:
                break;
            }
        } else if (watched == area->viewport()) {
            // A new page turns up as a child of the viewport.
            if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
                QMetaObject::invokeMethod(this, &PageFocusKeeper::update, Qt::QueuedConnection);
        } else if (watched == m_page) {
            // Controls that come, go, show or hide inside the page ask it to lay itself out again.
            if (event->type() == QEvent::LayoutRequest)
                update();
        }
        return false;
    }

private:
    void watchPage()
    {
        QWidget* page = m_area->widget();
        if (page == m_page)
            return;
        if (m_page)
            m_page->removeEventFilter(this);
        m_page = page;
        if (page)
            page->installEventFilter(this);
    }

    void showRing()
    {
        QScrollArea* area = m_area;
        const bool on = m_keyboardFocus && area->hasFocus() && area->focusPolicy() != Qt::NoFocus;
        if (on && !m_ring)
            m_ring = new PageFocusRing(area);
        if (!m_ring)
            return;
        m_ring->setGeometry(area->rect());
        m_ring->raise();
        m_ring->setVisible(on);
    }

    // Home and End go to the top and the bottom (the area itself handles the arrows and the pages).
    bool scrollToEnd(const QKeyEvent* key) const
    {
        if (m_area->focusPolicy() == Qt::NoFocus || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const bool home = key->key() == Qt::Key_Home;
        if (!home && key->key() != Qt::Key_End)
            return false;
        QScrollBar* bar = m_area->verticalScrollBar()->maximum() > 0 ? m_area->verticalScrollBar() : m_area->horizontalScrollBar();
        bar->triggerAction(home ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
        return true;
    }

    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_page;
    QPointer<PageFocusRing> m_ring;
    bool m_keyboardFocus = false;
};

// Shown, or to be shown with the page: only a widget hidden on purpose (it or one between it and the
// page) is out of the walk. A page not on screen yet has every child hidden by default.
bool shownWithin(const QWidget* widget, const QWidget* page)
{
    for (const QWidget* at = widget; at && at != page; at = at->parentWidget()) {
        if (at->isHidden() && at->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return true;
}

bool tabStop(const QWidget* widget, const QWidget* page)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() && shownWithin(widget, page);
}

} // namespace

bool pageHoldsNoControl(const QWidget* page)
{
    // Depth first, done at the first control (a long page of rows is not listed whole).
    QList<const QObject*> todo(page->children().cbegin(), page->children().cend());
    while (!todo.isEmpty()) {
        const auto* widget = qobject_cast<const QWidget*>(todo.takeLast());
        if (!widget || widget->isWindow())
            continue;
        if (tabStop(widget, page))
            return false;
        for (const QObject* child : widget->children())
            todo.append(child);
    }
    return true;
}

void keepPageReachable(QScrollArea* area)
{
    if (!area || area->findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly))
        return;
    new PageFocusKeeper(area);
}

} // namespace fc::ui
