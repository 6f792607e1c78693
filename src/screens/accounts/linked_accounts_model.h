#pragma once
// What the linked accounts page does, without widgets: which service tiles it shows, the account
// each tile reads, and linking and unlinking with one service's request in flight at a time.
//
// The linked state itself is the server's: the page never changes it and follows the user's linked
// accounts holder, which the server keeps current over the room session.

#include "protocol/track.h"
#include "services/library/library_api.h"
#include "session/session_values.h"
#include "state/async_value.h"
#include "state/topic_holders.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace fc {
class UrlOpener;
}

namespace fc::screens {

inline const QString kSpotifyKey = QStringLiteral("spotify");
inline const QString kAppleMusicKey = QStringLiteral("appleMusic");

// The first account of `platform` in list order, or none.
protocol::Ptr<protocol::LinkedAccount> accountFor(const protocol::PtrList<protocol::LinkedAccount>& accounts,
                                                  protocol::LinkedAccountPlatform platform);
// A record that exists with its linked flag set.
bool isLinked(const protocol::Ptr<protocol::LinkedAccount>& account);
// Apple Music's tile is shown only once the server answered that it offers Apple Music.
bool showsAppleMusic(const AsyncValue<bool>& configured);

struct LinkedAccountsInputs {
    const ServiceHolder<LibraryApi>& libraryApi;
    UrlOpener& urlOpener;
    const LinkedAccountsNotifier& accounts;
    AsyncValue<bool>& appleMusicConfigured;
    // Opens the server's Apple Music player page (its own failures stay in the driver's state).
    std::function<void()> openAppleMusicPlayer;
    // Asks for the video site's sign-in window on this device.
    std::function<void()> showYouTubeSignIn;
};

class LinkedAccountsFlow final : public QObject {
    Q_OBJECT
public:
    // Asks "Unlink <key>?"; true when the user confirmed.
    using Confirm = std::function<QCoro::Task<bool>(const QString& title)>;
    using Notify = std::function<void(const QString& text)>;

    LinkedAccountsFlow(const LinkedAccountsInputs& inputs, Confirm confirm, Notify notify, QObject* parent = nullptr);

    // The key ("spotify", "appleMusic") whose link or unlink is in flight.
    const std::optional<QString>& inFlight() const { return m_inFlight; }

    // Spotify: the consent address from the server, opened in the browser. Nothing without a user.
    QCoro::Task<> link();
    // After the confirmation: the server unlinks `key`; the tile follows the server's push.
    QCoro::Task<> unlink(QString key);

signals:
    void changed();

private:
    void setInFlight(std::optional<QString> key);

    const LinkedAccountsInputs& m_in;
    Confirm m_confirm;
    Notify m_notify;
    std::optional<QString> m_inFlight;
};

} // namespace fc::screens
