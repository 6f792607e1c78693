#pragma once
// SharingApi: how far the user shares the music library with the members of the rooms they join.
// A profile default (nothing, everything or chosen folders, with a default write permission) with
// per-folder grants, and per room an override of that default with the room's own folder grants.
//
// Every call has the 25 s limit and accepts exactly one status (200, or 204 for deletions); any
// other status raises SharingApiException. Answers that do not decode raise protocol::DecodeError.
// Folder and room ids travel as single, percent-encoded path segments.

#include "services/rest/api_errors.h"
#include "services/rest/rest_service.h"

#include "protocol/json_fields.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <vector>

namespace fc {

enum class ShareScope { none, all, specific };
enum class ShareMode { useProfile, none, all, specific };

// Wire names: "none", "all", "specific"; "use_profile" for ShareMode::useProfile.
const char* shareScopeWireName(ShareScope scope);
const char* shareModeWireName(ShareMode mode);
// Lenient readers: "all" and "specific" name those values; a scope reads every other text as none,
// a mode reads "none" as none and every other text as useProfile.
ShareScope shareScopeFromWire(const std::string& text);
ShareMode shareModeFromWire(const std::string& text);

struct ShareDefault {
    ShareScope scope = ShareScope::none;
    bool writeDefault = false; // the default write permission of what is shared

    // "scope" is required; "writeDefault" is true only for JSON true.
    static ShareDefault fromJson(const protocol::Json& json);
    protocol::Json toJson() const;
    friend bool operator==(const ShareDefault&, const ShareDefault&) = default;
};

struct ShareOverride {
    ShareMode mode = ShareMode::useProfile;
    bool write = false;

    static ShareOverride fromJson(const protocol::Json& json);
    protocol::Json toJson() const;
    friend bool operator==(const ShareOverride&, const ShareOverride&) = default;
};

struct FolderShareGrant {
    std::string folderId;
    bool write = false;

    static FolderShareGrant fromJson(const protocol::Json& json);
    friend bool operator==(const FolderShareGrant&, const FolderShareGrant&) = default;
};

struct ProfileShareSettings {
    ShareDefault defaults;
    std::vector<FolderShareGrant> folderGrants;

    // "default" and "folderGrants" are required.
    static ProfileShareSettings fromJson(const protocol::Json& json);
};

struct RoomShareSettings {
    ShareOverride roomOverride;
    std::vector<FolderShareGrant> folderGrants;

    // "override" and "folderGrants" are required.
    static RoomShareSettings fromJson(const protocol::Json& json);
};

// A sharing call answered with a status it does not accept; the body is the answer's whole body.
class SharingApiException : public RefusedCallException {
public:
    using RefusedCallException::RefusedCallException;

    const QString& body() const { return text(); }
};

class SharingApi : public RestService {
public:
    using RestService::RestService;

    QCoro::Task<ProfileShareSettings> fetchProfile() const;
    // The default as the server stored it.
    QCoro::Task<ShareDefault> setProfileDefault(ShareDefault value) const;
    QCoro::Task<> setProfileFolderShare(QString folderId, bool write) const;
    QCoro::Task<> deleteProfileFolderShare(QString folderId) const;

    QCoro::Task<RoomShareSettings> fetchRoom(QString roomId) const;
    // The override as the server stored it.
    QCoro::Task<ShareOverride> setRoomOverride(QString roomId, ShareOverride value) const;
    QCoro::Task<> setRoomFolderShare(QString folderId, QString roomId, bool write) const;
    QCoro::Task<> deleteRoomFolderShare(QString folderId, QString roomId) const;
};

} // namespace fc
