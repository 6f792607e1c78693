/*
 * Builds the texts that tell room members apart from their display name, device kind and device
 * id. Names go through cleanName, so a blank or id-like one is never shown and the title falls
 * back to the device kind. The subtitle and the device label add a short device id only when
 * sameKindTwin finds a second device that the kind alone cannot distinguish.
 */
#include "util/room/member_labels.h"

#include "l10n/app_localizations.h"
#include "util/library/bidi.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace fc {
namespace {

using l10n::AppLocalizations;

QString kindWord(protocol::DeviceKind kind)
{
    switch (kind) {
    case protocol::DeviceKind::phone:
        return AppLocalizations::devicePhone();
    case protocol::DeviceKind::tablet:
        return AppLocalizations::deviceTablet();
    case protocol::DeviceKind::desktop:
        return AppLocalizations::deviceComputer();
    }
    // Reached only by a value outside the three kinds; sentenceCase passes the empty text through.
    return {};
}

QString sentenceCase(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Only the first character changes, so capitals further on in a translated word survive.
    return text.left(1).toUpper() + text.mid(1);
}

std::optional<QString> cleanName(const protocol::Member& member)
{
    return cleanMemberDisplayName(QString::fromStdString(member.displayName()));
}

// Another device of the same user and the same kind: only the device id tells them apart.
bool sameKindTwin(const protocol::Member& member, const protocol::PtrList<protocol::Member>& members)
{
    // The list may contain the member itself; comparing device ids keeps it from counting as its
    // own twin.
    return std::any_of(members.begin(), members.end(), [&member](const auto& other) {
        return other->userId() == member.userId() && other->deviceId() != member.deviceId()
            && other->deviceKind() == member.deviceKind();
    });
}

QString shortIdOf(const protocol::Member& member)
{
    return shortDeviceId(QString::fromStdString(member.deviceId()));
}

QString wireName(protocol::DeviceKind kind)
{
    // The protocol's own word, not a translated one. The size is passed along because a
    // string_view need not end in a null character.
    const std::string_view name = protocol::toJson(kind);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

const QString kDot = QStringLiteral(" \u00B7 ");

} // namespace

std::optional<QString> cleanMemberDisplayName(const std::optional<QString>& name)
{
    // Anchored at the start only, so an id followed by more text is rejected as well.
    static const QRegularExpression idLike(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"),
        QRegularExpression::CaseInsensitiveOption);
    if (!name)
        return std::nullopt;
    // Trimming comes first, since a leading blank would otherwise hide an id from the anchored
    // pattern.
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty() || idLike.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed;
}

QString shortDeviceId(const QString& deviceId)
{
    QString kept;
    for (const QChar c : deviceId) {
        // Plain ASCII ranges: letters and digits of other scripts are dropped along with the
        // punctuation.
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            kept.append(c);
    }
    // "ab12-cd34" is kept as "ab12cd34" and ends as "CD34". An id with fewer than four usable
    // characters gives a shorter text, possibly an empty one.
    if (kept.size() > 4)
        kept = kept.right(4);
    return kept.toUpper();
}

QString memberTitle(const protocol::Member& member, bool own)
{
    if (own)
        return AppLocalizations::memberYou();
    if (auto name = cleanName(member))
        return *name;
    return sentenceCase(kindWord(member.deviceKind()));
}

QString memberSubtitle(const protocol::Member& member, bool own, const protocol::PtrList<protocol::Member>& members)
{
    QString text = own ? AppLocalizations::thisDevice(kindWord(member.deviceKind()))
                       : sentenceCase(kindWord(member.deviceKind()));
    if (sameKindTwin(member, members))
        text += kDot + shortIdOf(member);
    return text;
}

QString memberDeviceLabel(const protocol::Member& member, const protocol::PtrList<protocol::Member>& members)
{
    const QString title = memberTitle(member, false);
    // Any other device of the user counts here, whatever its kind; sameKindTwin below is the
    // narrower test.
    const bool hasOtherDevice = std::any_of(members.begin(), members.end(), [&member](const auto& other) {
        return other->userId() == member.userId() && other->deviceId() != member.deviceId();
    });
    // Without a usable name the title is already the device kind, and adding the kind again would
    // only repeat it.
    if (!hasOtherDevice || !cleanName(member))
        return title;
    QString label = isolatedRun(title) + kDot + sentenceCase(kindWord(member.deviceKind()));
    if (sameKindTwin(member, members))
        label += kDot + shortIdOf(member);
    return label;
}

QString memberDebugDetails(const protocol::Member& member)
{
    QStringList lines;
    // An unusable name drops its line, so the text has four or five lines.
    if (auto name = cleanName(member))
        lines.append(AppLocalizations::memberDetailName(*name));
    lines.append(AppLocalizations::memberDetailUserId(QString::fromStdString(member.userId())));
    lines.append(AppLocalizations::memberDetailDevice(wireName(member.deviceKind())));
    lines.append(AppLocalizations::memberDetailDeviceId(QString::fromStdString(member.deviceId())));
    lines.append(AppLocalizations::memberDetailConnectionId(QString::fromStdString(member.connId())));
    return lines.join(u'\n');
}

} // namespace fc
