/*
 * Computes what the profile sheet shows and asks from the values passed in, without widgets or
 * kept state. The sheet takes its row order from profileSheetItems(), and signing out and deleting
 * consult their rule before they act. Both address builders start from wsUrlToHttpBase(), so the
 * pages are looked up on the configured server. Writing the export is the one function here that
 * changes something outside, and it reports failure as an empty optional.
 */
#include "screens/home/profile/profile_rules.h"

#include "l10n/app_localizations.h"
#include "screens/home/audio_handoff.h"
#include "services/rest/api_client.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace fc::screens {

using Text = l10n::AppLocalizations;

QString themeSwatchName(std::size_t index)
{
    // An index past the names gives an empty colour name instead of reading outside the array. The
    // spoken place counts from 1, so index 0 is 1 of 13.
    const QString color = index < kThemePaletteNames.size() ? Text::colorName(QLatin1String(kThemePaletteNames[index])) : QString();
    return Text::colorSwatch(color, qint64(index) + 1, qint64(kThemePalette.size()));
}

std::vector<ProfileItem> profileSheetItems(const ProfileFacts& facts)
{
    std::vector<ProfileItem> items;
    if (facts.updateAvailable)
        items.push_back(ProfileItem::update);
    if (facts.narrow && facts.voiceAvailable)
        items.push_back(ProfileItem::voice);
    // These three rows stand whatever the facts are. With the four account rows below, default
    // facts give 7 rows and four true facts give 10.
    items.insert(items.end(), {ProfileItem::sharing, ProfileItem::shortcuts, ProfileItem::accounts});
    if (facts.admin)
        items.push_back(ProfileItem::admin);
    items.insert(items.end(), {ProfileItem::exportData, ProfileItem::signOutEverywhere, ProfileItem::signOut,
                               ProfileItem::deleteAccount});
    return items;
}

std::optional<QString> signOutQuestion(const protocol::Room* room, const std::optional<std::string>& ownConnId)
{
    if (!room)
        return std::nullopt;
    const QString name = QString::fromStdString(room->name());
    return deviceHasRoomAudio(*room, ownConnId) ? Text::profileSignOutBodyAudio(name) : Text::profileSignOutBodyRoom(name);
}

bool deleteConfirmed(const std::optional<QString>& answer)
{
    // The input " delete " confirms; a missing or empty answer does not.
    return answer && answer->trimmed().toUpper() == QLatin1String("DELETE");
}

QUrl adminPanelUrl(const QString& serverUrl, const std::optional<QString>& bearerToken,
                   const std::optional<std::string>& userId)
{
    const QString base = wsUrlToHttpBase(serverUrl);
    // Encoding keeps special characters inside their value: "a+b" becomes "a%2Bb".
    const auto encode = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    // An empty token counts as missing and falls back to the user id.
    const QString fragment = bearerToken && !bearerToken->isEmpty()
        ? QStringLiteral("token=") + encode(*bearerToken)
        : QStringLiteral("dev=") + encode(QString::fromStdString(userId.value_or("")));
    return QUrl(base + QStringLiteral("/admin#") + fragment, QUrl::StrictMode);
}

std::optional<QUrl> legalPageUrl(const QString& serverUrl, const QString& page)
{
    const QUrl url(wsUrlToHttpBase(serverUrl) + QLatin1Char('/') + page, QUrl::StrictMode);
    // QUrl also accepts relative addresses as valid, so scheme and host are checked separately.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QString> writeAccountExport(const QString& folder, const QString& text)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    const QString path = QDir(folder).filePath(QString::fromLatin1(kAccountExportFileName));
    // Written beside the old export and renamed over it once complete, so a failed write never
    // leaves a cut file where the last good one was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // Compares UTF-8 bytes, not characters: "é" is one QChar but two bytes. Returning before
    // commit() succeeds leaves the earlier file in place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return std::nullopt;
    return QFileInfo(path).absoluteFilePath();
}

} // namespace fc::screens
