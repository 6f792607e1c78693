#pragma once
// Recognising a pasted streaming link before anything is sent: which service it belongs to and
// whether it names a song, a playlist or an album. The import sheet asks at every keystroke, so the
// answer is a handful of string and pattern tests, never I/O, and malformed text is simply not a
// link. The server imports from the link as typed; what is recognised here is never sent.

#include <QtGlobal>
#include <QString>

#include <optional>

namespace fc {

// The services, in the order they are named to the user.
enum class ImportPlatform { spotify, youtube, appleMusic, deezer };
// What a link points to.
enum class ImportKind { song, playlist, album };

QString importPlatformName(ImportPlatform platform);
// The opaque colour (0xAARRGGBB) of the small dot before the service's name.
quint32 importPlatformDotColor(ImportPlatform platform);
QString importKindWord(ImportKind kind);
// The service's display name for its name on the wire ("spotify", "youtube", "appleMusic",
// "deezer"); another name as it stands.
QString importPlatformDisplayName(const QString& wireName);

struct ImportLink {
    ImportKind kind;
    ImportPlatform platform;
    friend bool operator==(const ImportLink&, const ImportLink&) = default;
};

// What `text` (surrounding white space ignored) links to, or none. Only the hosts each service
// publishes for its web player, site or short links count, compared exactly after lower-casing;
// path segments are compared after percent-decoding each one on its own, so an encoded slash
// never splits an identifier; a link typed without its scheme is not recognised.
std::optional<ImportLink> parseImportUrl(const QString& text);

} // namespace fc
