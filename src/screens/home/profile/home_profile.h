#pragma once
// The signed-in user's profile: the avatar button in the app bar, the sheet it opens (who is signed
// in, the theme colour, the ways on to other pages, the data export, the two ways of signing out,
// deleting the account, the legal pages) and the account actions behind its rows.
//
// The decisions are plain functions, tested from tables (profile_rules.h); the widgets only show
// them.

#include "protocol/room.h"
#include "protocol/track.h"
#include "screens/home/profile/profile_rules.h"
#include "services/account/account_api.h"
#include "services/update/app_update_controller.h"
#include "session/connection_controller.h"
#include "session/session_values.h"
#include "state/value_holder.h"

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace fc {
class UrlOpener;
}
namespace fc::ui {
class CoverImagePipeline;
class CoverPicture;
class ModalOverlay;
class FittedScrollArea;
} // namespace fc::ui

namespace fc::screens {

class VoiceCommandAvailability;

// ---- inputs ---------------------------------------------------------------------------------------

struct ProfileInputs {
    ConnectionController& connection;
    const ValueHolder<protocol::Ptr<protocol::Room>>& room;
    const ServiceHolder<AccountApi>& accountApi;
    const ValueHolder<std::optional<std::int64_t>>& themeColor;
    const ValueHolder<QString>& serverUrl;
    UrlOpener& urlOpener;
    const ValueHolder<std::shared_ptr<AppUpdateController>>& appUpdate;
    // Voice commands: whether the server offers them, and opening their dialog.
    const VoiceCommandAvailability* voice = nullptr;
    std::function<void(QWidget* context)> openVoice = {};
    // Push the library sharing and the linked accounts pages over `context`'s window.
    std::function<void(QWidget* context)> openLibrarySharing = {};
    std::function<void(QWidget* context)> openLinkedAccounts = {};
    // The folder the export goes to; the user's documents folder when not given.
    std::function<std::optional<QString>()> exportFolder = {};
};

// ---- widgets --------------------------------------------------------------------------------------

// The user's round picture, or a person outline on a neutral circle without one, while it loads
// and when it fails. A null `pipeline` means the process's.
class UserAvatar final : public QWidget {
    Q_OBJECT
public:
    UserAvatar(protocol::Ptr<protocol::User> user, int size, QWidget* parent = nullptr,
               ui::CoverImagePipeline* pipeline = nullptr);
    ~UserAvatar() override;
    void setUser(protocol::Ptr<protocol::User> user);
    // Whether the picture (not the placeholder) is on screen.
    bool showsPicture() const;
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    protocol::Ptr<protocol::User> m_user;
    int m_size;
    std::unique_ptr<ui::CoverPicture> m_picture;
};

// The app bar's profile button: avatar, the name from 600 px up, an arrow. Opens the profile sheet.
class ProfileMenu final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProfileMenu(const ProfileInputs& inputs, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Opens the sheet; completes when it closes.
    QCoro::Task<> showProfileSheet();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    const ProfileInputs& m_in;
    UserAvatar* m_avatar;
    QPointer<QWidget> m_window;
};

// The sheet's content; rebuilt from the holders whenever one of them changes.
class ProfileSheet final : public QWidget {
    Q_OBJECT
public:
    ProfileSheet(const ProfileInputs& inputs, ui::ModalOverlay& route, QWidget* parent = nullptr);

    // The account actions, as the rows run them.
    QCoro::Task<> signOut();
    QCoro::Task<> signOutEverywhere();
    QCoro::Task<> deleteAccount();
    // Runs an account call that ends every session: on success the sheet closes and this session
    // ends; a failure is shown and the user stays signed in.
    QCoro::Task<> endSessionAfter(QCoro::Task<> call, QString failedTitle);
    QCoro::Task<> downloadMyData();
    void openAdminPanel();
    void openLegal(const QString& page);

private:
    // Builds the content for the signed-in user, or updates it in place for the same one.
    void rebuild();
    void refresh();
    void closeSheet();
    // Closes the sheet, then runs `open` with the window (a page pushed over it).
    void closeThenOpen(const std::function<void(QWidget*)>& open);
    bool mounted() const;
    QWidget* itemRow(ProfileItem item, QWidget* parent);

    const ProfileInputs& m_in;
    QPointer<ui::ModalOverlay> m_route;
    QWidget* m_content = nullptr;
    ui::FittedScrollArea* m_scroll = nullptr;
    std::string m_builtFor; // the user the content shows
    UserAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_signedIn = nullptr;
    std::vector<QAbstractButton*> m_swatches; // the theme colours' swatches
    QWidget* m_items = nullptr;
    std::optional<ProfileFacts> m_itemFacts; // which rows stand
    QString m_itemVersion;                   // the update row's version
};

QCoro::Task<> showProfileSheet(QWidget* context, const ProfileInputs& inputs);

} // namespace fc::screens
