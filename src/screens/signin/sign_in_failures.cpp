/*
 * Turns a caught exception into text and keeps a record of the latest failure on disk. The text
 * comes from rethrowing a stored exception, while the type name comes from the one being handled.
 * Recording logs first, so the log line does not depend on the file being writable.
 */
#include "screens/signin/sign_in_failures.h"

#include "services/rest/api_errors.h"
#include "util/log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef __GNUG__
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace fc::screens {

QString errorTextOf(const std::exception_ptr& error)
{
    try {
        // The pointer must hold an exception, as rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const SignInException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString currentErrorType()
{
#ifdef __GNUG__
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        // The demangled name is allocated with malloc, so it is freed here after being copied. On
        // failure the raw name is used, and freeing null does nothing.
        char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        const QString text = QString::fromLatin1(status == 0 && name ? name : type->name());
        std::free(name);
        return text;
    }
#endif
    return QStringLiteral("unknown exception type");
}

void recordSignInFailure(const QString& path, const QString& provider, const QString& error, const QString& detail)
{
    log::line(QStringLiteral("[signin] %1 failed: %2").arg(provider, error));
    writeSignInFailure(path, provider, error, detail);
}

bool writeSignInFailure(const QString& path, const QString& provider, const QString& error, const QString& detail)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const QString record = stamp + QStringLiteral(" provider=") + provider + QLatin1Char('\n') + error + QLatin1Char('\n') + detail + QLatin1Char('\n');
    file.write(record.toUtf8());
    // QSaveFile replaces the target only on commit, which also returns false after a failed write,
    // so the old record survives.
    return file.commit();
}

} // namespace fc::screens
