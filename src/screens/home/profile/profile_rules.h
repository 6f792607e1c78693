#pragma once
// The rules of the profile sheet, plain functions tested from tables: its rows, the question before
// signing out, the delete prompt's answer, the admin panel's and legal pages' addresses, and
// writing the account export.

#include "protocol/room.h"

#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// The theme colours offered, in their order (ARGB); the first is also the colour of a user without one.
inline constexpr std::array<std::uint32_t, 13> kThemePalette{
    0xFF4C1D95, 0xFF7C3AED, 0xFFA855F7, 0xFFEC4899, 0xFFEF4444, 0xFFF97316, 0xFFF59E0B,
    0xFF84CC16, 0xFF10B981, 0xFF14B8A6, 0xFF06B6D4, 0xFF3B82F6, 0xFF6366F1};
// The names of the palette's colours (keys of AppLocalizations::colorName), in its order.
inline constexpr std::array<const char*, kThemePalette.size()> kThemePaletteNames{
    "deepViolet", "violet", "purple", "pink", "red", "orange", "amber", "lime", "emerald", "teal", "cyan", "blue", "indigo"};
// What a screen reader calls the palette's swatch at `index`: "Deep violet, 1 of 13".
QString themeSwatchName(std::size_t index);

enum class ProfileItem { update, voice, sharing, shortcuts, accounts, admin, exportData, signOutEverywhere, signOut, deleteAccount };

struct ProfileFacts {
    bool updateAvailable = false;
    bool narrow = false; // the window is narrower than 600 px
    bool voiceAvailable = false;
    bool admin = false;
    bool operator==(const ProfileFacts&) const = default;
};

// The sheet's rows in their order: the first group (update, voice, sharing, shortcuts, accounts,
// admin) and the account group.
std::vector<ProfileItem> profileSheetItems(const ProfileFacts& facts);
// The question before signing out: none outside a room; the audio text on the device that plays it.
std::optional<QString> signOutQuestion(const protocol::Room* room, const std::optional<std::string>& ownConnId);
// The delete prompt's answer confirms when, trimmed and upper-cased, it is "DELETE".
bool deleteConfirmed(const std::optional<QString>& answer);
// <http base>/admin#token=<token> with a bearer token, else #dev=<user id>; each percent-encoded.
QUrl adminPanelUrl(const QString& serverUrl, const std::optional<QString>& bearerToken,
                   const std::optional<std::string>& userId);
// <http base>/<page>, or none when that is no valid address.
std::optional<QUrl> legalPageUrl(const QString& serverUrl, const QString& page);
// Writes the export as "floorcast-account-export.json" in `folder` (made when missing), replacing an
// earlier one only once the new text is complete on disk. The file's path, or none on any failure.
std::optional<QString> writeAccountExport(const QString& folder, const QString& text);
inline constexpr auto kAccountExportFileName = "floorcast-account-export.json";

} // namespace fc::screens
