#pragma once
// The update check: asks the server for the latest release of this platform at start and every six
// hours, offers a newer version than the running one until the user dismisses that version (kept in
// the secure store across runs), and opens the download page in the browser on request. Nothing is
// installed by the client itself.
//
// One controller lives per server address; the composition root builds a new one when the address
// changes. The controller is its own state holder: state() and changed().

#include "util/time/clock.h"
#include "util/store/secure_store.h"
#include "util/url_opener.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace fc {

struct UpdateInfo {
    QString version; // as the server sends it
    QString url;     // a path on the server ("/downloads/…")

    bool operator==(const UpdateInfo&) const = default;
};

enum class UpdatePhase { idle };

class AppUpdateState {
public:
    AppUpdateState() = default;
    AppUpdateState(std::optional<UpdateInfo> available, std::optional<QString> dismissedVersion, UpdatePhase phase)
        : m_available(std::move(available)), m_dismissedVersion(std::move(dismissedVersion)), m_phase(phase)
    {
    }

    const std::optional<UpdateInfo>& available() const { return m_available; }
    const std::optional<QString>& dismissedVersion() const { return m_dismissedVersion; }
    UpdatePhase phase() const { return m_phase; }

    // Replaces the values given, keeps the others, and sets the phase to idle.
    AppUpdateState copyWith(std::optional<UpdateInfo> available = std::nullopt,
                            std::optional<QString> dismissedVersion = std::nullopt) const;
    // An update is available and its version is not the dismissed one.
    bool showBanner() const;

    bool operator==(const AppUpdateState&) const = default;

private:
    std::optional<UpdateInfo> m_available;
    std::optional<QString> m_dismissedVersion;
    UpdatePhase m_phase = UpdatePhase::idle;
};

class AppUpdateController : public QObject {
    Q_OBJECT
public:
    static constexpr auto kDismissedKey = "dismissed_update_version";
    static constexpr std::chrono::milliseconds kCheckInterval{21'600'000};
    static constexpr std::chrono::milliseconds kCheckTimeout{10'000};
    // Redirects one check follows.
    static constexpr int kMaxRedirects = 2;

    // Starts at once: loads the dismissed version, then checks, and checks again every six hours.
    // The store, scheduler and opener must outlive the controller; a null `network` means the
    // process-wide HTTP client.
    AppUpdateController(QString serverUrl, SecureStore& store, Scheduler& scheduler, UrlOpener& urlOpener,
                        QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~AppUpdateController() override;

    const AppUpdateState& state() const { return m_state; }
    // The server's HTTP base address.
    const QString& httpBase() const { return m_httpBase; }
    // The key of this platform in the release answer: "macos" on macOS, "linux" otherwise.
    static QString platformKey();

    // Asks the server for the latest release; an offer newer than the running version becomes the
    // available update. Never throws; without a known own version nothing is asked.
    QCoro::Task<> check();
    // Hides the banner for the available version, also in later runs. Never throws.
    QCoro::Task<> dismiss();
    // Opens the available update's download page in the browser: none when it opened (or nothing
    // is available), otherwise the text to show the user.
    QCoro::Task<std::optional<QString>> run();

signals:
    void changed();
    // A check has ended, whatever its outcome.
    void checked();

private:
    QCoro::Task<> start();
    QCoro::Task<> loadDismissed();
    void setState(AppUpdateState state);
    // Takes a release offer: only one newer than the running version and with a usable address.
    void apply(const std::optional<UpdateInfo>& offer, const QString& current);
    // The download address of a release "url": only a path on this server ("/…") is accepted.
    std::optional<QUrl> downloadUrl(const QString& path) const;

    QString m_httpBase;
    SecureStore& m_store;
    Scheduler& m_scheduler;
    UrlOpener& m_urlOpener;
    QPointer<QNetworkAccessManager> m_network;
    AppUpdateState m_state;
    std::unique_ptr<Timer> m_timer;
};

} // namespace fc
