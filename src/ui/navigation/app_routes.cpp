#include "ui/navigation/app_routes.h"

#include "l10n/app_localizations.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace fc::ui {

using l10n::AppLocalizations;

namespace {

Route::PageBuilder orStandIn(Route::PageBuilder page, QString title)
{
    if (page)
        return page;
    return [title = std::move(title)](QWidget* parent) { return routeStandIn(title, parent); };
}

} // namespace

std::unique_ptr<Route> slideInLibraryRoute(Route::PageBuilder page)
{
    return std::make_unique<Route>(routes::kLibrary, RouteKind::page, RouteTransition::fromRight(),
                                   orStandIn(std::move(page), AppLocalizations::routeLibraryTitle()));
}

std::unique_ptr<Route> stageViewRoute(Route::PageBuilder page)
{
    return std::make_unique<Route>(routes::kStage, RouteKind::fullScreenDialog, RouteTransition::fade(),
                                   orStandIn(std::move(page), AppLocalizations::routeStageViewTitle()));
}

QWidget* routeStandIn(const QString& title, QWidget* parent)
{
    const AppTheme& theme = themeOf(parent);
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("routeStandIn"));
    page->setAccessibleName(title);

    auto* back = new QPushButton(AppLocalizations::routeBack(), page);
    back->setObjectName(QStringLiteral("routeStandInBack"));
    back->setAccessibleName(AppLocalizations::routeBack());
    back->setProperty("variant", QStringLiteral("text"));
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        if (RouteStack* stack = RouteStack::of(page); stack && stack->top() && stack->top()->page() == page)
            stack->maybePop();
    });

    auto* heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("routeStandInTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(theme.text.headlineSmall.font());
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.onSurface).name(QColor::HexArgb)));

    auto* note = new QLabel(AppLocalizations::routeStandInNote(), page);
    note->setObjectName(QStringLiteral("routeStandInNote"));
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setFont(theme.text.bodyMedium.font());
    note->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.onSurfaceVariant).name(QColor::HexArgb)));

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addStretch(1);
    column->addWidget(heading);
    column->addWidget(note);
    column->addStretch(2);
    return page;
}

} // namespace fc::ui
