/*
 * Builds one static page on the default theme seed: the application's name at twice the label's
 * point size above a starting line. It takes no services or state, and two equal stretches keep
 * the pair vertically centred.
 */
#include "screens/startup/starting_view.h"

#include "l10n/app_localizations.h"
#include "session/session_values.h"
#include "ui/theme/app_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace fc::screens {

StartingView::StartingView(QWidget* parent)
    : QWidget(parent)
{
    using l10n::AppLocalizations;
    setObjectName(QStringLiteral("StartingView"));
    // A plain child widget does not paint its palette's window colour unless this is on.
    setAutoFillBackground(true);
    setPalette(ui::appPalette(ui::buildAppTheme(SessionValues::kDefaultThemeSeed)));

    auto* title = new QLabel(AppLocalizations::appTitle(), this);
    title->setTextFormat(Qt::PlainText);
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    title->setFont(large);
    auto* status = new QLabel(AppLocalizations::starting(), this);
    status->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(status, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace fc::screens
