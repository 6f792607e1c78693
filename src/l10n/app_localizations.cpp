#include "l10n/app_localizations.h"

#include <stdexcept>

namespace fc::l10n {

AppLocalizationsEn lookupAppLocalizations(const QLocale& locale)
{
    if (AppLocalizationsDelegate::isSupported(locale))
        return {};
    // QLocale maps deprecated language codes to their current ones, so the name is the usual form.
    const QString text = QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                                        "Please report this with a reproducible sample and the configuration "
                                        "of the catalogue's generator.")
                             .arg(locale.name());
    throw std::invalid_argument(text.toStdString());
}

} // namespace fc::l10n
