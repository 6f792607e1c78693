#pragma once
// Reading what a request sends, field by field, as a server that never trusts its clients does.
//
// Every check that fails throws a PeerRefusal naming the field (field_limits.h), which the HTTP half
// answers with its status. A route reads and checks everything it needs before it changes anything,
// so nothing it refuses is stored.
//
// Null is a value of its own: the "clearable" readers take it (a route that clears a value with it),
// every other reader refuses it as a value of the wrong type. Numbers are read with their field's
// range (peerFieldLimit), so one table says what a tempo, a hue, a length or a volume may be
// wherever it is sent.

#include "peer/http/http_server.h"
#include "peer/input/field_limits.h"

#include "protocol/json_fields.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace fc::test {

class PeerBody {
public:
    // A value that may also be cleared: none when the key is absent, a held none for null.
    template <class T>
    using Clearable = std::optional<std::optional<T>>;

    // The request's body as a JSON object; an empty body reads as an empty object. Malformed JSON,
    // any other value, or a field anywhere in it that breaks its limit (peerCheckFields) refuses
    // the request.
    static PeerBody of(const PeerHttpRequest& request);
    explicit PeerBody(protocol::Json object);

    const protocol::Json& json() const { return m_object; }
    // Refuses the first key not in `keys`: ids, owners and what the server keeps are not written by
    // clients, and a key a route does not know is not silently dropped.
    void allowOnly(std::initializer_list<std::string_view> keys) const;
    // Present and not null.
    bool has(std::string_view key) const;

    std::string text(std::string_view key) const;
    std::optional<std::string> optionalText(std::string_view key) const;
    Clearable<std::string> clearableText(std::string_view key) const;
    // A name or a title: text that is not blank, at most kPeerMaxNameLength characters.
    std::string name(std::string_view key) const;
    std::optional<std::string> optionalName(std::string_view key) const;

    // Numbers within the key's range (peerFieldLimit), when it has one.
    double number(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    Clearable<double> clearableNumber(std::string_view key) const;
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    Clearable<std::int64_t> clearableInteger(std::string_view key) const;

    bool flag(std::string_view key) const;
    std::optional<bool> optionalFlag(std::string_view key) const;

    // The array under `key` (required).
    const protocol::Json& array(std::string_view key) const;

private:
    const protocol::Json* value(std::string_view key) const;

    protocol::Json m_object;
};

// The text of a multipart part; none when the request has no part of that name.
std::optional<QByteArray> peerPart(const PeerHttpRequest& request, const QString& name);
// The file part `name` of an upload: present, not empty and audio the server can play (its content
// is checked, never its name; a WAV file's header must read, see PeerBlobStore::wavDurationMs),
// else refused (400, or 415 for another kind of file).
const PeerMultipartPart& peerAudioPart(const PeerHttpRequest& request, const QString& name);
// The largest picture the server keeps.
inline constexpr qsizetype kPeerMaxPictureBytes = 10 * 1024 * 1024;
// The same for a picture: PNG, JPEG, GIF or WebP by its content (413 over kPeerMaxPictureBytes).
const PeerMultipartPart& peerImagePart(const PeerHttpRequest& request);
// The media type of a picture from its first bytes ("image/png", "image/jpeg", "image/gif",
// "image/webp"); none for anything else.
std::optional<QByteArray> peerPictureType(const QByteArray& head);

} // namespace fc::test
