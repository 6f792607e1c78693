/*
 * Converts user profiles to and from JSON, builds development sessions and decides which server a
 * session may be used with. Decoding is strict about the required texts but lenient about the
 * admin flag, where doubt means no admin rights. Session equality builds on the profile comparison
 * defined here.
 */
#include "services/signin/user_profile.h"


namespace fc {

namespace field = protocol::field;

namespace {

std::string profileText(const protocol::Json& json, std::string_view key)
{
    return field::requiredText(json, key);
}

// Only the JSON value true counts; a text "true", a number or anything else reads as false.
bool literalTrue(const protocol::Json& json, std::string_view key)
{
    // An absent flag falls to value_or() and a wrongly typed one to the catch, so an odd value
    // costs the admin right but does not fail the whole profile.
    try {
        return field::optionalFlag(json, key).value_or(false);
    } catch (const protocol::DecodeError&) {
        return false;
    }
}

} // namespace

UserProfile UserProfile::fromJson(const protocol::Json& json)
{
    field::requireObject(json, "UserProfile");
    return UserProfile({
        .id = profileText(json, "id"),
        .email = profileText(json, "email"),
        .displayName = profileText(json, "displayName"),
        .oauthProvider = profileText(json, "oauthProvider"),
        .pictureUrl = field::optionalText(json, "pictureUrl"),
        .colorSeed = field::optionalInt(json, "colorSeed"),
        .isAdmin = literalTrue(json, "isAdmin"),
    });
}

protocol::Json UserProfile::toJson() const
{
    protocol::Json json = protocol::Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "email", m_fields.email);
    field::put(json, "displayName", m_fields.displayName);
    field::put(json, "oauthProvider", m_fields.oauthProvider);
    field::put(json, "pictureUrl", m_fields.pictureUrl);
    // Leaving out a false flag loses nothing, since fromJson() reads an absent one as false.
    if (m_fields.isAdmin)
        field::put(json, "isAdmin", true);
    field::put(json, "colorSeed", m_fields.colorSeed);
    return json;
}

// Compares field by field, so a field added to Fields must be added here too, or profiles
// differing only in it count as equal.
bool operator==(const UserProfile& a, const UserProfile& b)
{
    const auto& x = a.m_fields;
    const auto& y = b.m_fields;
    return x.id == y.id && x.email == y.email && x.displayName == y.displayName && x.oauthProvider == y.oauthProvider
        && x.pictureUrl == y.pictureUrl && x.colorSeed == y.colorSeed && x.isAdmin == y.isAdmin;
}

Session Session::dev(const QString& displayName)
{
    const QString name = displayName.trimmed();
    const QString id = name.toLower();
    return Session(UserProfile({
                       .id = id.toStdString(),
                       .email = (id + QLatin1Char('@') + QLatin1String(kDevEmailDomain)).toStdString(),
                       .displayName = name.toStdString(),
                       .oauthProvider = "dev",
                   }),
                   std::nullopt);
}

bool Session::belongsTo(const QString& address) const
{
    if (!m_sessionToken)
        return true;
    // A token with no recorded issuer matches no server.
    if (!m_serverBase)
        return false;
    const QString issuer = comparableServerBase(*m_serverBase);
    // Both sides are normalised the same way before comparing. The empty check keeps two addresses
    // that both normalise to nothing from counting as the same server.
    return !issuer.isEmpty() && issuer == comparableServerBase(address);
}

} // namespace fc
