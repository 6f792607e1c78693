/*
 * Turns the shared libmpv into a table of typed function pointers. open() makes one attempt and
 * load() keeps its Outcome in g_outcome, which isLoaded() reads without starting a load. No lock
 * guards g_outcome, so calls must stay on one thread.
 */
#include "audio/decks/mpv_library.h"

#include "util/log.h"

#include <QLibrary>

#include <clocale>
#include <memory>

namespace fc::audio {

namespace {

// Either library is set and error is empty, or library is null and error says why.
struct Outcome {
    std::unique_ptr<MpvLibrary> library;
    QString error;
};

Outcome open()
{
    // The library is never unloaded: decks may live until the process ends.
    QLibrary file(QStringLiteral("mpv"), 2);
    // QLibrary's destructor does not unload, so the resolved pointers outlive this local object.
    if (!file.load())
        return {nullptr, QStringLiteral("libmpv could not be loaded: ") + file.errorString()};
    auto library = std::make_unique<MpvLibrary>();
// Returns from open() at the first missing symbol, so a published table has no null entry.
#define FC_MPV_RESOLVE(name)                                                                                           \
    library->name = reinterpret_cast<decltype(&::name)>(file.resolve(#name));                                         \
    if (!library->name)                                                                                                \
        return {nullptr, QStringLiteral("libmpv has no " #name)};
    FC_MPV_FUNCTIONS(FC_MPV_RESOLVE)
#undef FC_MPV_RESOLVE

    const unsigned long api = library->mpv_client_api_version();
    // The major version is above the low 16 bits: 0x20003 is 2.3. A different minor passes.
    if ((api >> 16) != (MPV_CLIENT_API_VERSION >> 16))
        return {nullptr, QStringLiteral("libmpv client API %1.%2 is not the %3.x this build uses")
                             .arg(api >> 16)
                             .arg(api & 0xffff)
                             .arg(MPV_CLIENT_API_VERSION >> 16)};
    // libmpv parses numbers with the C library; a locale with decimal commas breaks it.
    std::setlocale(LC_NUMERIC, "C");
    log::line(QStringLiteral("[audio] libmpv client API %1.%2").arg(api >> 16).arg(api & 0xffff));
    return {std::move(library), QString()};
}

Outcome* g_outcome = nullptr;

} // namespace

const MpvLibrary* MpvLibrary::load(QString* error)
{
    if (!g_outcome) {
        g_outcome = new Outcome(open()); // kept for the whole run
        if (!g_outcome->library)
            log::line(QStringLiteral("[audio] ") + g_outcome->error);
    }
    if (error)
        *error = g_outcome->error;
    // g_outcome keeps ownership; callers must not delete the result.
    return g_outcome->library.get();
}

bool MpvLibrary::isLoaded()
{
    return g_outcome && g_outcome->library;
}

} // namespace fc::audio
