#pragma once
// ConnectForm: what a signed-out user sees. One centred card (at most 440 wide, 24 from the edges,
// scrolling when the window is short) with the header, "Continue with Google", "Continue with
// Apple", the last failure's banner, the "Advanced" section (server address, development display
// name, "Continue as dev user") and the version line.
//
// Every successful sign-in ends by handing its Session to ConnectionController::connect; the form
// never talks to the server itself and stays until whoever hosts it moves on with the session.
//
// One sign-in at a time: while a flow runs the three sign-in buttons are off, and a development
// sign-in asked for by Enter in the name field does nothing, so two flows never store two sessions.
// A failure other than the user's cancel is shown as one line (humanizeError) and written in full
// to "last_signin_error.txt" in the application's data folder, which holds only the last failure.
//
// The server field follows the stored address (a change made elsewhere shows in it); the name
// field is filled once from a saved development session while the user has typed nothing.
//
// A field the flow cannot use says so under itself and takes the focus: an empty display name, or
// a server address that is no ws, wss, http or https address (nothing is stored or started then).
// An http(s) address is stored as the WebSocket address of the same server (ws, wss).

#include "services/signin/user_profile.h"
#include "state/async_value.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fc {
class AuthService;
class ConnectionController;
class ServerUrlNotifier;
} // namespace fc

namespace fc::screens {

class ConnectForm final : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the form.
    struct Inputs {
        AuthService& auth;
        // The stored WebSocket address; the form reads it and stores the server field's text in it.
        ServerUrlNotifier& serverUrl;
        // The saved session (InitialSessionProvider in the application).
        AsyncValue<std::optional<Session>>& initialSession;
        ConnectionController& connection;
        // Folder of "last_signin_error.txt"; empty: the application's data folder.
        QString errorFileFolder{};
    };

    static constexpr auto kErrorFileName = "last_signin_error.txt";
    static constexpr int kMaxCardWidth = 440;
    static constexpr int kCardMargin = 24;

    explicit ConnectForm(Inputs inputs, QWidget* parent = nullptr);
    ~ConnectForm() override;

    bool isBusy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_error; }
    bool advancedShown() const { return m_advanced; }
    void setAdvancedShown(bool shown);

    // The three flows; each completes when it is over and never throws.
    QCoro::Task<> signInGoogle();
    QCoro::Task<> signInApple();
    QCoro::Task<> signInDev();

    // The file the last failure is written to.
    QString errorFilePath() const;

private:
    enum class Provider { google, apple };
    QCoro::Task<> signInBrand(Provider provider);
    // Stores the server field's address; false (and a message at the field) when it is no ws, wss,
    // http or https address, and then nothing is stored.
    bool persistServerUrl();
    void setFieldError(QLineEdit* field, QLabel* label, std::optional<QString> text);
    QString httpBase() const;
    void beginFlow();
    void setError(std::optional<QString> text);
    // A notice when the sign-in just made is kept for this run only.
    void noteIfNotRemembered();
    void refresh();
    void followSavedSession();

    Inputs m_in;
    bool m_busy = false;
    bool m_advanced = false;
    std::optional<QString> m_error;

    QAbstractButton* m_google;
    QAbstractButton* m_apple;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QAbstractButton* m_toggle;
    QWidget* m_advancedSection;
    QLineEdit* m_serverField;
    QLineEdit* m_nameField;
    QLabel* m_serverError = nullptr;
    QLabel* m_nameError = nullptr;
    QPushButton* m_devButton;
};

// The WebSocket address the server field's text stands for: none when it is no ws, wss, http or
// https address with a host; empty for an empty field (the default server).
std::optional<QString> webSocketAddressOf(const QString& typed);

} // namespace fc::screens
