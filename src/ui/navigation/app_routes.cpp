/*
 * Builds the routes that several callers share and the common frame of their pages. The route
 * builders only describe a page: its widget is made when the route is pushed and RouteStack runs
 * the stored page builder. Such a builder can call scrollingPage, which puts pageTopBar over a
 * scrolling column, and replacePart for sections that are remade later. The back control finds its
 * stack from the page widget, so pages need no reference to it.
 */
#include "ui/navigation/app_routes.h"

#include "l10n/app_localizations.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace fc::ui {

using l10n::AppLocalizations;

namespace {

constexpr int kLeaveIconSize = 18;
constexpr int kPageColumnMaxWidth = 720;

// The control that leaves `page`: "Back" on a page, "Close" over the pages; it pops the route only
// while `page` is on top.
QPushButton* leaveButton(RouteKind kind, QWidget* page, QWidget* parent)
{
    const AppTheme& theme = themeOf(parent);
    const bool isPage = kind == RouteKind::page;
    const QString leave = isPage ? AppLocalizations::routeBack() : AppLocalizations::dialogClose();
    auto* back = new QPushButton(glyphIcon(isPage ? ui::icons::kArrowBack : ui::icons::kClose, kLeaveIconSize, theme.colors.onSurface),
                                 leave, parent);
    back->setAccessibleName(leave);
    back->setProperty("variant", QStringLiteral("text"));
    // The stack is looked up at the click because the page is built before its route is on the
    // stack. Once popped, a page sliding out is no longer on top, so a second click does not pop
    // the page below. With `page` as context, the connection ends when the page is destroyed.
    // maybePop lets the route refuse to leave.
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        if (RouteStack* stack = RouteStack::of(page); stack && stack->top() && stack->top()->page() == page)
            stack->maybePop();
    });
    return back;
}

} // namespace

// Makes a new Route per call: push hands it to the stack, which deletes it after the way out, so
// one object serves one push.
std::unique_ptr<Route> librarySharingRoute(Route::PageBuilder page)
{
    return std::make_unique<Route>(routes::kLibrarySharing, RouteKind::page, RouteTransition::fromRight(), std::move(page));
}

std::unique_ptr<Route> linkedAccountsRoute(Route::PageBuilder page)
{
    return std::make_unique<Route>(routes::kLinkedAccounts, RouteKind::page, RouteTransition::fromRight(), std::move(page));
}

// The bar is a child of `page` but in no layout yet; the caller places it, as scrollingPage does.
QWidget* pageTopBar(const QString& title, QWidget* page)
{
    const AppTheme& theme = themeOf(page);
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("pageTopBar"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(8, 8, 16, 8);
    line->setSpacing(8);
    auto* back = leaveButton(RouteKind::page, page, bar);
    back->setObjectName(QStringLiteral("pageBack"));
    line->addWidget(back);
    auto* heading = new QLabel(title, bar);
    heading->setObjectName(QStringLiteral("pageTitle"));
    // Keeps a title that contains markup from being rendered as rich text.
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme.text.titleLarge.font());
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.onSurface).name(QColor::HexArgb)));
    line->addWidget(heading, 1);
    return bar;
}

// `page` must not have a layout yet, as this installs one.
QVBoxLayout* scrollingPage(QWidget* page, const QString& title, QMargins margins)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(pageTopBar(title, page));
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setAccessibleName(title); // read when a page of text only takes the focus to scroll
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(margins);
    auto* limit = new QWidget(body);
    // Past this width the row shares the surplus between both sides. With a body 1000 wide and
    // side margins of 20, 960 remain, so the column is 720 wide with 120 free on each side; a body
    // 600 wide gives it 560.
    limit->setMaximumWidth(kPageColumnMaxWidth);
    auto* column = new QVBoxLayout(limit);
    column->setContentsMargins(0, 0, 0, 0);
    // Since the stretch is already in place, content meant to sit at the top has to be inserted
    // before it; appended widgets land below it.
    column->addStretch(1);
    centre->addWidget(limit, 1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return column;
}

// The caller must add the new `part` to a layout itself. The QPointer reads null if the old part
// was already destroyed, for example with its parent, so that case is skipped.
QVBoxLayout* replacePart(QPointer<QWidget>& part, QWidget* parent, int spacing)
{
    if (part) {
        part->hide();
        part->deleteLater();
    }
    part = new QWidget(parent);
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

std::unique_ptr<Route> slideInLibraryRoute(Route::PageBuilder page)
{
    return std::make_unique<Route>(routes::kLibrary, RouteKind::page, RouteTransition::fromRight(), std::move(page));
}

std::unique_ptr<Route> stageViewRoute(Route::PageBuilder page)
{
    return std::make_unique<Route>(routes::kStage, RouteKind::fullScreenDialog, RouteTransition::fade(), std::move(page));
}

} // namespace fc::ui
