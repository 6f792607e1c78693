#pragma once
// The client's own version text, read once at start-up: the version, "+" and the build number
// ("1.4.2+37"), or the version alone when the build number is empty or the version already holds
// a "+". Everything that reports the version (hello, client info, crash batches) reads it here and
// uses "0.0.1" while it is absent.

#include <QString>

#include <functional>
#include <optional>

namespace fc {

class AppVersion {
public:
    static constexpr auto kFallback = "0.0.1";

    struct PlatformVersion {
        QString version;
        QString buildNumber;
    };
    // Asks the platform for the version and build number; throws when it cannot tell.
    using Lookup = std::function<PlatformVersion()>;

    // Sets current() from the lookup; on failure logs "[app-version] lookup failed: …" and leaves it
    // absent. Never throws.
    static void init(const Lookup& lookup = platformLookup);
    // The application's version (QCoreApplication::applicationVersion) and the build number the
    // build was configured with (FC_BUILD_NUMBER, empty when none).
    static PlatformVersion platformLookup();

    static std::optional<QString> current();
    // current() with every "+" replaced by ".".
    static std::optional<QString> dotted();
    // current(), or "0.0.1" while it is absent.
    static QString currentOrFallback();

    // Tests only: replaces the process-wide value.
    static void setCurrentForTesting(std::optional<QString> version);
};

// True when `candidate` is a later version than `current`: both split at "." and "+", parts read as
// decimal numbers (a part that is no number counts 0, a missing part counts 0), and the first
// differing part decides.
bool isNewerVersion(const QString& candidate, const QString& current);

} // namespace fc
