/*
 * Draws the path to the open folder as a sideways-scrolling row of pressable names and keeps it in
 * step with the screen. setPath is the way in: it compares the new path with the last one, reuses
 * the widgets of folders still on it, builds the others and then announces the change. Presses go
 * back to the LibraryScreen, which opens the folder or goes home. Each crumb sits inside a drop
 * target registered with the screen's drag object, so the layout holds the targets and m_crumbs
 * holds the buttons inside them. LibraryCrumb measures and paints its own name.
 */
#include "screens/library/bars/library_breadcrumb_bar.h"

#include "l10n/library_bar_texts.h"
#include "screens/library/library_drag_widgets.h"
#include "screens/library/library_screen.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace fc::screens {

namespace {
constexpr int kCrumbHeight = 40;
constexpr int kCrumbPadding = 8;
// A crumb is never wider than this (at text scale 1); a longer name is cut with an ellipsis and
// shows whole in the crumb's tooltip.
constexpr int kCrumbMaxText = 320;
} // namespace

LibraryCrumb::LibraryCrumb(const QString& name, QWidget* parent)
    : QAbstractButton(parent)
    , m_name(name)
{
    // The name is kept apart from the button's text, which would make "&" in it a keyboard
    // shortcut to the crumb. It is read out whole, on one line (a NUL would end it on the bus).
    setAccessibleName(l10n::oneLine(name));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A fixed size keeps the layout from squeezing names when the path is long; the row outgrows
    // the viewport and scrolls instead.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LibraryCrumb::setCurrent(bool current)
{
    m_current = current;
    // A disabled button ignores both mouse and keys, which is what keeps the shown folder from
    // being opened again.
    setEnabled(!current);
    setCursor(current ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The bold weight changes the text's width, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QFont LibraryCrumb::crumbFont() const
{
    // Measuring and painting both take the font from here; a weight applied in only one of them
    // would make the text miss its reserved width.
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    style.weight = m_current ? 700 : 500;
    return style.font(ui::textScaleOf(this));
}

int LibraryCrumb::maxTextWidth() const
{
    // The cap grows with the text: at scale 1.5 it is 480 pixels, so about as many letters fit as
    // at scale 1.
    return int(kCrumbMaxText * ui::textScaleOf(this));
}

QSize LibraryCrumb::sizeHint() const
{
    // At scale 1 a name 100 pixels wide gives a crumb of 116, and one of 500 is capped at 320 and
    // gives 336.
    const int natural = QFontMetrics(crumbFont()).horizontalAdvance(ui::layoutLine(m_name));
    return {std::min(natural, maxTextWidth()) + 2 * kCrumbPadding, kCrumbHeight};
}

void LibraryCrumb::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& c = ui::themeOf(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_current && (underMouse() || hasFocus() || isDown())) {
        p.setPen(hasFocus() ? QPen(QColor::fromRgba(c.primary), 1.5) : Qt::NoPen);
        p.setBrush(QColor::fromRgba(ui::withOpacity(c.onSurface, isDown() ? 0.12 : 0.08)));
        // The inset leaves a highlight 32 pixels high inside the 40 pixel crumb and keeps the
        // focus outline from being clipped at the sides.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 4, -1, -4), 8, 8);
    }
    const QFont font = crumbFont();
    const QString shown = ui::elidedLine(QFontMetrics(font), m_name, std::min(width() - 2 * kCrumbPadding, maxTextWidth()));
    // Only here is the available width known, so the tooltip is decided at each paint and cleared
    // again once the name fits.
    setToolTip(ui::shownWhole(shown, m_name) ? QString() : m_name);
    p.setFont(font);
    p.setPen(QColor::fromRgba(m_current ? c.onSurface : c.onSurfaceVariant));
    p.drawText(rect(), Qt::AlignCenter, shown);
}

void LibraryCrumb::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Clicks at once and skips the base class, so the key is handled a single time.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

LibraryBreadcrumbBar::LibraryBreadcrumbBar(LibraryScreen& screen, QWidget* parent)
    : QScrollArea(parent)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("libraryBreadcrumb"));
    setAccessibleName(l10n::LibraryBarTexts::breadcrumb());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // Lets the row fill the viewport and grow past it with its contents; that growth changes the
    // scroll range, which the handler below relies on.
    setWidgetResizable(true);
    m_row = new QWidget(this);
    m_line = new QHBoxLayout(m_row);
    m_line->setContentsMargins(0, 4, 0, 4);
    m_line->setSpacing(0);
    setWidget(m_row);
    // Has to follow setWidget, which turns background filling on for the widget it takes.
    m_row->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The extra 8 are the row's top and bottom margins of 4 each.
    setFixedHeight(kCrumbHeight + 8);
    // The end of the path stays in view: every change of the room scrolls to the end.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) { horizontalScrollBar()->setValue(max); });
    hide();
}

QWidget* LibraryBreadcrumbBar::dropTargetFor(const std::optional<std::string>& folderId, QAbstractButton* crumb)
{
    // Every crumb, the folder shown included, takes drags of songs and folders up the path.
    if (auto* target = qobject_cast<CrumbTarget*>(crumb->parentWidget()))
        return target;
    // The check above recognises a wrapped crumb by its parent, so it relies on the target
    // becoming the crumb's parent. A kept crumb therefore returns earlier and is not registered
    // with the drag object twice.
    auto* target = new CrumbTarget(LibraryMoveTarget::toAncestor(folderId), m_screen.drag().chipTarget(), crumb, m_row);
    m_screen.drag().setCrumb(folderId, target);
    return target;
}

QAbstractButton* LibraryBreadcrumbBar::crumbFor(const std::optional<std::string>& folderId) const
{
    // Null also comes back for the home button until a first non-empty path has been set, since
    // the crumbs are built only then.
    auto it = m_crumbs.find(folderId);
    return it == m_crumbs.end() ? nullptr : it->second.data();
}

QSize LibraryBreadcrumbBar::sizeHint() const
{
    return {m_row->sizeHint().width(), height()};
}

QSize LibraryBreadcrumbBar::minimumSizeHint() const
{
    // A minimum width of zero lets a long path scroll rather than force the window wider.
    return {0, height()};
}

void LibraryBreadcrumbBar::setPath(const protocol::PtrList<protocol::Folder>& path)
{
    std::vector<std::string> ids;
    std::vector<QString> names;
    for (const auto& folder : path) {
        ids.push_back(folder->id());
        names.push_back(QString::fromStdString(folder->name()));
    }
    setVisible(!ids.empty());
    // An unchanged path leaves the widgets, keyboard focus and scroll position alone, and
    // crumbsChanged is not emitted.
    if (ids == m_ids && names == m_names)
        return;
    m_ids = ids;
    m_names = names;
    // A crumb keeps its widget while its folder stays on the path; the rest are remade in order.
    std::map<std::optional<std::string>, QPointer<QAbstractButton>> kept;
    while (QLayoutItem* item = m_line->takeAt(0)) {
        QWidget* old = item->widget();
        // Deletes only the layout's entry; the widget lives on and is dealt with below. The
        // closing stretch has no widget.
        delete item;
        if (!old)
            continue;
        bool keep = false;
        for (const auto& [id, crumb] : m_crumbs) {
            // The layout holds drop targets, so a crumb is matched through its parent. Chevrons
            // match nothing and are remade each time, while the home button, having no id, is
            // kept. Going from A/B to A/C keeps home and A, drops B and creates C.
            if (crumb && crumb->parentWidget() == old && (!id || std::find(ids.begin(), ids.end(), *id) != ids.end())) {
                keep = true;
                kept[id] = crumb;
            }
        }
        if (!keep) {
            old->hide();
            // Deferred deletion keeps a crumb alive if this runs inside its own click; hiding it
            // first takes it off the screen at once.
            old->deleteLater();
        }
    }
    // Cleared only now because the loop above still looks the old crumbs up.
    m_crumbs.clear();
    // Indexing adds a null entry for a missing key, so null here and in the loop below means the
    // button has to be made.
    QAbstractButton* home = kept[std::nullopt];
    if (!home) {
        auto* button = new ui::GlyphButton(ui::icons::kHome, l10n::LibraryBarTexts::library(), 20, m_row);
        button->setObjectName(QStringLiteral("libraryCrumbHome"));
        connect(button, &QAbstractButton::clicked, this, [this] { m_screen.goHome(); });
        home = button;
    }
    m_crumbs[std::nullopt] = home;
    m_line->addWidget(dropTargetFor(std::nullopt, home));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto* chevron = new ui::GlyphView(ui::icons::kChevronRight, 18, 0, m_row);
        ui::followTheme(chevron, [chevron] { chevron->setColor(ui::themeOf(chevron).colors.onSurfaceVariant); });
        m_line->addWidget(chevron);
        auto* crumb = qobject_cast<LibraryCrumb*>(kept[ids[i]].data());
        if (!crumb) {
            crumb = new LibraryCrumb(names[i], m_row);
            crumb->setObjectName(QStringLiteral("libraryCrumb-") + QString::fromStdString(ids[i]));
            // The id is captured as a copy because ids ends with this call while the connection
            // lives as long as the crumb.
            connect(crumb, &QAbstractButton::clicked, this, [this, id = ids[i]] { m_screen.openCrumb(id); });
        }
        crumb->setText(names[i]);
        crumb->setAccessibleName(l10n::oneLine(names[i]));
        crumb->setCurrent(i + 1 == ids.size());
        crumb->show();
        m_crumbs[ids[i]] = crumb;
        m_line->addWidget(dropTargetFor(ids[i], crumb));
    }
    // Takes up the spare width, so a short path stays at the left.
    m_line->addStretch(1);
    // Sent last, when m_crumbs is complete, so a listener can already call crumbFor.
    emit crumbsChanged();
}

} // namespace fc::screens
