/*
 * Turns an HTTP request into checked values for the handlers. A JSON body is parsed and held to
 * the field limits once, when the PeerBody is made; the readers then fetch single fields by key,
 * check their types and refuse what does not fit by throwing a PeerRefusal. The required readers
 * build on the optional ones and add a refusal for a missing key, while the clearable ones keep an
 * absent key apart from null. The free functions at the end do the same for multipart uploads,
 * judging files by their bytes.
 */
#include "peer/input/request_body.h"

#include "peer/store/blob_store.h"

#include <algorithm>

namespace fc::test {

namespace {

using protocol::Json;

// Declared noreturn, so a reader can use the value right after its type check.
[[noreturn]] void refuseType(std::string_view key, const char* expected)
{
    peerRefuse(400, std::string(key), peerQuoted(key) + " must be " + expected + ".");
}

[[noreturn]] void refuseMissing(std::string_view key)
{
    peerRefuse(400, std::string(key), peerQuoted(key) + " is required.");
}

} // namespace

PeerBody PeerBody::of(const PeerHttpRequest& request)
{
    // An empty or blank body counts as {}, so a request with only optional fields can be sent
    // without one.
    if (request.body.trimmed().isEmpty())
        return PeerBody(Json::object());
    Json parsed;
    try {
        parsed = protocol::field::parse(request.body.toStdString());
    } catch (const protocol::DecodeError&) {
        // The field stays empty because the fault lies in the whole body, not in one key.
        peerRefuse(400, {}, "The body is not valid JSON.");
    }
    // Valid JSON such as [1] or "x" stops here, since the readers look fields up by key.
    if (!parsed.is_object())
        peerRefuse(400, {}, "The body must be a JSON object.");
    // Runs before any reader, so a limit also holds for nested fields that no handler reads.
    peerCheckFields(parsed);
    return PeerBody(std::move(parsed));
}

PeerBody::PeerBody(Json object)
    : m_object(std::move(object))
{
}

// Looks at the top level only; keys inside nested objects are not compared. The first unknown key
// is the one named.
void PeerBody::allowOnly(std::initializer_list<std::string_view> keys) const
{
    for (const auto& [key, value] : m_object.items()) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            peerRefuse(400, key, peerQuoted(key) + " is not a field this request can set.");
    }
}

// Returns a pointer into the body, valid while the PeerBody lives. A key set to null gives a
// pointer to that null; nullptr means the key is absent.
const Json* PeerBody::value(std::string_view key) const
{
    const auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

// Null counts as not given here, unlike in value().
bool PeerBody::has(std::string_view key) const
{
    const Json* found = value(key);
    return found && !found->is_null();
}

// An absent key is "required", but an explicit null is refused earlier, by optionalText, as not
// being a text.
std::string PeerBody::text(std::string_view key) const
{
    if (auto given = optionalText(key))
        return std::move(*given);
    refuseMissing(key);
}

std::optional<std::string> PeerBody::optionalText(std::string_view key) const
{
    const Json* found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_string())
        refuseType(key, "a text");
    return found->get<std::string>();
}

// Three outcomes: nullopt for an absent key (leave as is), an empty inner optional for null (clear
// it), or the text.
PeerBody::Clearable<std::string> PeerBody::clearableText(std::string_view key) const
{
    const Json* found = value(key);
    if (!found)
        return std::nullopt;
    // Must come before optionalText, which would refuse null as a wrong type.
    if (found->is_null())
        return std::optional<std::string>();
    return optionalText(key);
}

std::string PeerBody::name(std::string_view key) const
{
    if (auto given = optionalName(key))
        return std::move(*given);
    refuseMissing(key);
}

std::optional<std::string> PeerBody::optionalName(std::string_view key) const
{
    auto given = optionalText(key);
    if (!given)
        return std::nullopt;
    const QString text = QString::fromStdString(*given);
    // Trimming serves this test alone: "   " is refused, while " Waltz " is returned with its
    // blanks.
    if (text.trimmed().isEmpty())
        peerRefuse(400, std::string(key), peerQuoted(key) + " must not be empty.");
    // Holds the length for any key read as a name, also one that the limit table does not declare.
    if (text.size() > kPeerMaxNameLength)
        peerRefuse(400, std::string(key),
                   peerQuoted(key) + " must be at most " + std::to_string(kPeerMaxNameLength) + " characters long.");
    return given;
}

double PeerBody::number(std::string_view key) const
{
    if (const auto given = optionalNumber(key))
        return *given;
    refuseMissing(key);
}

std::optional<double> PeerBody::optionalNumber(std::string_view key) const
{
    const Json* found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_number())
        refuseType(key, "a number");
    peerCheckRange(key, *found);
    return found->get<double>();
}

PeerBody::Clearable<double> PeerBody::clearableNumber(std::string_view key) const
{
    const Json* found = value(key);
    if (!found)
        return std::nullopt;
    if (found->is_null())
        return std::optional<double>();
    return optionalNumber(key);
}

// A number written with a fraction, even 3.0, is parsed as a floating value and refused.
std::optional<std::int64_t> PeerBody::optionalInteger(std::string_view key) const
{
    const Json* found = value(key);
    if (!found)
        return std::nullopt;
    // Large positive numbers are stored unsigned. 9223372036854775808 is one above INT64_MAX and
    // would turn negative in the conversion below, so it is refused first.
    if (!found->is_number_integer()
        || (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        refuseType(key, "a whole number");
    peerCheckRange(key, *found);
    return found->get<std::int64_t>();
}

PeerBody::Clearable<std::int64_t> PeerBody::clearableInteger(std::string_view key) const
{
    const Json* found = value(key);
    if (!found)
        return std::nullopt;
    if (found->is_null())
        return std::optional<std::int64_t>();
    return optionalInteger(key);
}

bool PeerBody::flag(std::string_view key) const
{
    if (const auto given = optionalFlag(key))
        return *given;
    refuseMissing(key);
}

std::optional<bool> PeerBody::optionalFlag(std::string_view key) const
{
    const Json* found = value(key);
    if (!found)
        return std::nullopt;
    if (!found->is_boolean())
        refuseType(key, "true or false");
    return found->get<bool>();
}

// Null counts as missing here, and an empty list passes. The entries' types are left to the
// caller, and the reference is valid only as long as the body.
const Json& PeerBody::array(std::string_view key) const
{
    const Json* found = value(key);
    if (!found || found->is_null())
        refuseMissing(key);
    if (!found->is_array())
        refuseType(key, "a list");
    return *found;
}

// The first part of that name wins. A part that is present but empty gives an empty array, not
// nullopt.
std::optional<QByteArray> peerPart(const PeerHttpRequest& request, const QString& name)
{
    for (const PeerMultipartPart& part : request.parts) {
        if (part.name == name)
            return part.data;
    }
    return std::nullopt;
}

// Returns a reference into request.parts, so the request must outlive its use.
const PeerMultipartPart& peerAudioPart(const PeerHttpRequest& request, const QString& name)
{
    const auto file = std::find_if(request.parts.begin(), request.parts.end(),
                                   [&](const PeerMultipartPart& part) { return part.name == name; });
    const std::string field = name.toStdString();
    if (file == request.parts.end())
        peerRefuse(400, field, "An audio file is required (" + peerQuoted(field) + ").");
    if (file->data.isEmpty())
        peerRefuse(400, field, "The file " + peerQuoted(field) + " is empty.");
    // What the file holds decides, never its name: the decks play these containers.
    const QByteArray type = PeerBlobStore::mediaType(file->data.left(16));
    // The type was judged from at most the first 16 bytes; this is the answer for content that is
    // no known kind.
    if (type == "application/octet-stream")
        peerRefuse(415, field, "The file " + peerQuoted(field) + " is not audio the server can play.");
    // A WAV file is a song only when its header reads: the length of every song comes from it.
    if (type == "audio/wav" && !PeerBlobStore::wavDurationMs(file->data))
        peerRefuse(415, field, "The file " + peerQuoted(field) + " is a WAV file whose header does not read (channels, rate, a length within the file).");
    return *file;
}

// Takes the first part that carries a file name, whatever the part itself is called, so refusals
// after the first name the part the client sent.
const PeerMultipartPart& peerImagePart(const PeerHttpRequest& request)
{
    const auto file = std::find_if(request.parts.begin(), request.parts.end(),
                                   [](const PeerMultipartPart& part) { return part.fileName.has_value(); });
    if (file == request.parts.end())
        peerRefuse(400, "file", "A picture is required (\"file\").");
    const std::string field = file->name.toStdString();
    if (file->data.isEmpty())
        peerRefuse(400, field, "The picture " + peerQuoted(field) + " is empty.");
    // The kind is tested before the size: a huge file that is no picture gets 415, not 413.
    if (!peerPictureType(file->data))
        peerRefuse(415, field, "The file " + peerQuoted(field) + " is not a PNG, JPEG, GIF or WebP picture.");
    if (file->data.size() > kPeerMaxPictureBytes)
        peerRefuse(413, field, "The picture " + peerQuoted(field) + " is larger than " + std::to_string(kPeerMaxPictureBytes / (1024 * 1024)) + " MB.");
    return *file;
}

// Compares signatures within the first 12 bytes, so the start of a file is enough. Shorter data
// matches nothing and gives nullopt.
std::optional<QByteArray> peerPictureType(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArray("image/png");
    if (head.startsWith("\xff\xd8\xff"))
        return QByteArray("image/jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArray("image/gif");
    // RIFF is a container that WAV files use too, so the form name at bytes 8 to 11 must also
    // match; bytes 4 to 7 hold a size and are skipped.
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QByteArray("image/webp");
    return std::nullopt;
}

} // namespace fc::test
