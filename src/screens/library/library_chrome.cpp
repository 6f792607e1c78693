/*
 * Builds the library screen's placeholders, the note shown outside a room, the keyboard order and
 * the zoom between folders. The placeholder builder picks a widget by kind, and for a failure
 * first turns the exception into a message. The keyboard order is worked out from the widgets'
 * geometry, so it has to be run again after parts are rebuilt. The folder switcher shows the new
 * view at once and lays a picture of it on top, which grows and then removes itself; the real view
 * is usable underneath all along.
 */
#include "screens/library/library_chrome.h"

#include "l10n/library_texts.h"
#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "ui/components/icons.h"
#include "ui/components/loading/skeleton_list.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <algorithm>
#include <QBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace fc::screens {

using l10n::LibraryTexts;

namespace {

// The text is forced to plain, so angle brackets in a message show as typed and are not read as
// markup. The colour goes through the palette, with its alpha kept by fromRgba().
QLabel* plainLabel(const QString& text, const ui::TextStyle& style, quint32 argb, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
    label->setPalette(palette);
    return label;
}

} // namespace

// An exception_ptr cannot be inspected directly, so it is thrown again and sorted by the catch
// clauses.
QString viewedLibraryErrorText(const std::exception_ptr& error)
{
    try {
        // Rethrowing a null pointer is undefined behaviour, so a null error skips to the general
        // text below.
        if (error)
            std::rethrow_exception(error);
    } catch (const SharedLibraryNoAccessException&) {
        return LibraryTexts::memberStoppedSharing();
    } catch (...) {
    }
    // Reached for a null error and for exceptions other than the no-access one, which the
    // catch-all has swallowed by now.
    return humanizeError(error);
}

ViewedLibraryError::ViewedLibraryError(const QString& message, std::function<void()> back, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewedLibraryError"));
    const ui::AppTheme& theme = ui::themeOf(parent ? parent : this);
    auto* outer = new QHBoxLayout(this);
    outer->addStretch(1);
    auto* box = new QWidget(this);
    // The box shares the width equally with the two stretches, up to this cap: in 1500 px its
    // third would be about 500, but it stays at 360 and centred.
    box->setMaximumWidth(360);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(12);
    column->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setPixmap(ui::glyphIcon(ui::icons::kFolderOff, 36, theme.colors.onSurfaceVariant).pixmap(36, 36));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* text = plainLabel(message, theme.text.bodyLarge, theme.colors.onSurface, box);
    text->setObjectName(QStringLiteral("viewedLibraryErrorText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* button = new QPushButton(ui::glyphIcon(ui::icons::kArrowBack, 18, theme.colors.onPrimary), LibraryTexts::backToMyLibrary(), box);
    button->setObjectName(QStringLiteral("backToMyLibrary"));
    button->setAccessibleName(LibraryTexts::backToMyLibrary());
    button->setProperty("variant", QStringLiteral("filled"));
    connect(button, &QPushButton::clicked, this, [back = std::move(back)] {
        // Calling an empty std::function throws, so without a callback the button shows but does
        // nothing.
        if (back)
            back();
    });
    column->addWidget(button, 0, Qt::AlignCenter);
    column->addStretch(1);
    outer->addWidget(box, 1);
    outer->addStretch(1);
}

// `error` and `back` matter to the error kind alone; the other kinds ignore them.
QWidget* makeLibraryPlaceholder(LibraryPlaceholder kind, const std::exception_ptr& error, std::function<void()> back,
                                QWidget* parent)
{
    switch (kind) {
    case LibraryPlaceholder::error:
        return new ViewedLibraryError(viewedLibraryErrorText(error), std::move(back), parent);
    case LibraryPlaceholder::skeleton: {
        auto* skeleton = new ui::SkeletonList(8, {16, 16, 16, 0}, parent);
        skeleton->setObjectName(QStringLiteral("librarySkeleton"));
        skeleton->setAccessibleName(LibraryTexts::loading());
        return skeleton;
    }
    case LibraryPlaceholder::signIn:
        // Leaves the switch for the sign-in line built below it.
        break;
    }
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("librarySignIn"));
    auto* column = new QVBoxLayout(box);
    const ui::AppTheme& theme = ui::themeOf(parent ? parent : box);
    QLabel* line = plainLabel(LibraryTexts::signInToView(), theme.text.bodyLarge, theme.colors.onSurfaceVariant, box);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    return box;
}

NoRoomQueueNotice::NoRoomQueueNotice(std::function<void()> rooms, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("noRoomQueueNotice"));
    setAccessibleName(LibraryTexts::noRoomQueueNotice());
    const ui::AppTheme& theme = ui::themeOf(parent ? parent : this);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 10, 10, 10);
    line->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::glyphIcon(ui::icons::kQueueMusic, 20, theme.colors.onSurfaceVariant).pixmap(20, 20));
    line->addWidget(icon);
    QLabel* text = plainLabel(LibraryTexts::noRoomQueueNotice(), theme.text.bodyMedium, theme.colors.onSurfaceVariant, this);
    // Caps the text at two lines: with a line spacing of 20 px that is 42 px. The metrics come
    // from the label's own font, so it must be set first, as plainLabel() does.
    text->setMaximumHeight(2 * QFontMetrics(text->font()).lineSpacing() + 2);
    line->addWidget(text, 1);
    // The test must come before the move below, which empties `rooms`. Without a callback there is
    // no button, so the click handler needs no test of its own.
    if (rooms) {
        auto* button = new QPushButton(ui::glyphIcon(ui::icons::kMeetingRoom, 18, theme.accent.accentText), LibraryTexts::rooms(), this);
        button->setObjectName(QStringLiteral("noRoomRooms"));
        button->setAccessibleName(LibraryTexts::rooms());
        button->setProperty("variant", QStringLiteral("text"));
        connect(button, &QPushButton::clicked, this, [rooms = std::move(rooms)] { rooms(); });
        line->addWidget(button);
    }
}

void NoRoomQueueNotice::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(theme.colors.outlineVariant), 1));
    p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerLow));
    // A 1 px pen is centred on its path, so the path is drawn in by half a pixel: a 300 px wide
    // note is outlined from 0.5 to 299.5, and the stroke stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- reading order ----

namespace {

// Works depth first: a control is appended before what it holds, and its contents come before its
// next sibling.
void collectInReadingOrder(QWidget* widget, QList<QWidget*>& out)
{
    QList<QWidget*> children;
    for (QObject* child : widget->children()) {
        auto* item = qobject_cast<QWidget*>(child);
        // isHidden() tells an explicit hide, unlike isVisible(), which is also false for children
        // of a parent not shown yet. Skipping a widget here skips what it holds; child windows
        // have a Tab order of their own.
        if (item && !item->isWindow() && !item->isHidden())
            children << item;
    }
    // Lines top down, then left to right along each line. Controls of one line rarely share a top
    // (a 40 px button centred beside a 48 px one): a control whose middle lies above the bottom of
    // the line begun so far stands on that line.
    std::stable_sort(children.begin(), children.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    QList<QWidget*> ordered;
    for (qsizetype start = 0; start < children.size();) {
        // A 48 px button at y 0 has its bottom at 47. A 40 px one at y 4 has its middle at 23 and
        // joins the line; one at y 48 has it at 67 and begins the next.
        int bottom = children[start]->geometry().bottom();
        qsizetype end = start + 1;
        while (end < children.size() && children[end]->geometry().center().y() < bottom) {
            // The line grows with its tallest member, so later controls are measured against the
            // lowest bottom so far.
            bottom = std::max(bottom, children[end]->geometry().bottom());
            ++end;
        }
        QList<QWidget*> line = children.mid(start, end - start);
        std::stable_sort(line.begin(), line.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        ordered << line;
        start = end;
    }
    children = ordered;
    for (QWidget* child : children) {
        // Tests the Tab bit, so a control that takes focus by click alone is left out. The search
        // goes on inside it either way.
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled())
            out << child;
        collectInReadingOrder(child, out);
    }
}

} // namespace

void orderTabChainByReading(QWidget* root)
{
    // Positions are only right once a pending layout has been applied, and the order is read from
    // them.
    if (QLayout* layout = root->layout())
        layout->activate();
    QList<QWidget*> chain;
    collectInReadingOrder(root, chain);
    // setTabOrder() links two widgets at a time: A, B, C needs A-B, then B-C. With fewer than two
    // controls the loop does nothing.
    for (int i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

// ---- the folder-switch zoom ----

// Paints the new view's picture scaled about the alignment, over a surface-coloured backdrop.
class FolderSwitcher::Zoom final : public QWidget {
public:
    Zoom(QPixmap picture, QPointF alignment, QWidget* parent)
        : QWidget(parent)
        , m_picture(std::move(picture))
        , m_alignment(alignment)
    {
        // Clicks pass through the picture to the real view beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setProgress(double t)
    {
        m_frame = folderSwitchFrame(t);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The backdrop is filled before the opacity is set. Drawn after it, it would be
        // translucent and the real view would show through.
        p.fillRect(rect(), QColor::fromRgba(ui::themeOf(this).colors.surface));
        p.setOpacity(m_frame.opacity);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(folderSwitchRect(QRectF(rect()), m_alignment, m_frame.scale), m_picture, QRectF(m_picture.rect()));
    }

private:
    QPixmap m_picture;
    QPointF m_alignment;
    FolderSwitchFrame m_frame = folderSwitchFrame(0);
};

FolderSwitcher::FolderSwitcher(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("folderSwitcher"));
}

// Defined here because unique_ptr needs the complete animation type to destroy it, and the header
// only declares it.
FolderSwitcher::~FolderSwitcher() = default;

bool FolderSwitcher::isZooming() const
{
    return m_animation && m_animation->isRunning();
}

// The view is reparented to the switcher, and the one it replaces is deleted.
void FolderSwitcher::switchTo(QWidget* view, QPointF alignment, bool animate)
{
    // A zoom still running is dropped first, since its callback works on m_zoom, which is about to
    // change.
    m_animation.reset();
    if (m_zoom)
        delete m_zoom;
    QPointer<QWidget> old = m_view;
    m_view = view;
    view->setParent(this);
    view->setGeometry(rect());
    // setParent() hides a widget, so it has to be shown again.
    view->show();
    if (old) {
        // The focus the old view held goes to the new one, not to whatever comes next in the
        // window's Tab order as the old one hides.
        const QWidget* focused = window()->focusWidget();
        // isAncestorOf() does not count the widget itself, hence the separate comparison. The old
        // view must still be showing here, as hiding it would move the focus.
        if (focused && (focused == old || old->isAncestorOf(focused)))
            view->setFocus(Qt::OtherFocusReason);
        old->hide();
        // Deleted later rather than now, because the switch may have been started by an event the
        // old view is still handling.
        old->deleteLater();
    }
    ui::AnimationDriver* driver = ui::animationDriverOf(this);
    // The new view is already in place, so leaving here just omits the zoom.
    if (!animate || !driver || ui::reduceMotionOf(this) || !isVisible() || width() <= 0 || height() <= 0)
        return;
    // The picture is taken after the view got its size, so it matches the area it is drawn over.
    auto* zoom = new Zoom(view->grab(), alignment, this);
    zoom->setGeometry(rect());
    zoom->setProgress(0);
    zoom->show();
    zoom->raise();
    m_zoom = zoom;
    // Linear progress: the frame applies its own curves (the scale's and the fade's).
    m_animation = driver->animate(kFolderSwitchDuration, ui::Easing::linear, [this](double t) {
        if (!m_zoom)
            return;
        m_zoom->setProgress(t);
        // m_zoom becomes null by itself once the widget is deleted, as it is a QPointer.
        if (t >= 1)
            m_zoom->deleteLater();
    });
}

void FolderSwitcher::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The switcher has no layout, so both children are resized by hand; a running zoom stretches
    // the picture it already has.
    if (m_view)
        m_view->setGeometry(rect());
    if (m_zoom)
        m_zoom->setGeometry(rect());
}

} // namespace fc::screens
