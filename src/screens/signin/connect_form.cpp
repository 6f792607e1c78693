#include "screens/signin/connect_form.h"

#include "ui/components/access/component_accessibility.h"
#include "screens/signin/connect_form_parts.h"
#include "screens/signin/sign_in_failures.h"

#include "l10n/app_localizations.h"
#include "services/rest/api_client.h"
#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "services/signin/auth_service.h"
#include "services/update/app_version.h"
#include "session/connection_controller.h"
#include "state/server_url_notifier.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/server_address.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <utility>

namespace fc::screens {

namespace {
using Text = l10n::AppLocalizations;
} // namespace

// ---- the form ---------------------------------------------------------------------------------------

ConnectForm::ConnectForm(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("connectForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("signInScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* pageLayout = new QVBoxLayout(page);
    // The card keeps 24 from the window's edges; its shadow is painted inside that margin.
    const int pageMargin = kCardMargin - signin_parts::kShadowReach;
    pageLayout->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    pageLayout->addStretch(1);
    auto* card = new signin_parts::FormCard(page);
    pageLayout->addWidget(card, 0, Qt::AlignHCenter);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    // The card is as wide as the window allows, up to 440.
    class WidthFollower final : public QObject {
    public:
        WidthFollower(QWidget* card, QObject* parent) : QObject(parent), m_card(card) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                const int available = static_cast<QWidget*>(watched)->width() - 2 * kCardMargin;
                m_card->setFixedWidth(std::clamp(available, 0, kMaxCardWidth) + 2 * signin_parts::kShadowReach);
            }
            return false;
        }

    private:
        QWidget* m_card;
    };
    scroll->viewport()->installEventFilter(new WidthFollower(card, scroll));
    card->setFixedWidth(kMaxCardWidth + 2 * signin_parts::kShadowReach);
    // Wrapped lines make the card's height depend on its width, which a layout only honours while
    // there is room: a card taller than the window (a banner and two field messages on a phone)
    // would have its header squeezed. It keeps the height its width needs; the page scrolls.
    class HeightKeeper final : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
                auto* card = static_cast<QWidget*>(watched);
                if (QLayout* layout = card->layout(); layout && layout->hasHeightForWidth()) {
                    const int needed = layout->totalHeightForWidth(card->width());
                    if (card->minimumHeight() != needed)
                        card->setMinimumHeight(needed);
                }
            }
            return false;
        }
    };
    card->installEventFilter(new HeightKeeper(card));

    auto* column = new QVBoxLayout(card);
    using signin_parts::kCardPadding;
    using signin_parts::kShadowReach;
    column->setContentsMargins(kShadowReach + kCardPadding, kShadowReach / 2 + kCardPadding, kShadowReach + kCardPadding,
                               kShadowReach * 3 / 2 + kCardPadding - 8);
    column->setSpacing(12);

    auto* header = new signin_parts::Header(card);
    column->addWidget(header);
    column->addSpacing(12);

    m_google = new signin_parts::BrandedSignInButton(Text::googleSignInButton(), signin_parts::paintGoogleG, 20, 0xFF1F1F1F,
                                                     0xFF747775, card);
    m_google->setObjectName(QStringLiteral("googleSignIn"));
    m_apple = new signin_parts::BrandedSignInButton(Text::appleSignInButton(), signin_parts::paintAppleLogo, 22, 0xFF000000,
                                                    0xFFFFFFFF, card);
    m_apple->setObjectName(QStringLiteral("appleSignIn"));
    column->addWidget(m_google);
    column->addWidget(m_apple);

    auto* banner = new signin_parts::ErrorBanner(card, [this] { setError(std::nullopt); });
    m_banner = banner;
    m_bannerText = banner->text;
    column->addWidget(m_banner);

    auto* toggle = new signin_parts::DevModeToggle(card);
    toggle->setObjectName(QStringLiteral("devModeToggle"));
    m_toggle = toggle;
    column->addWidget(m_toggle, 0, Qt::AlignHCenter);

    m_advancedSection = new QWidget(card);
    m_advancedSection->setObjectName(QStringLiteral("advancedSection"));
    auto* advanced = new QVBoxLayout(m_advancedSection);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->setSpacing(6);
    // Each field: its caption, the field, the field's own error line (shown only while it has one)
    // and its note.
    const auto field = [&](const QString& label, const QString& note, char16_t glyph, const char* name, QLabel** labelOut,
                           QLabel** noteOut, QLabel** errorOut) {
        auto* caption = signin_parts::plainLabel(label, m_advancedSection);
        auto* edit = new QLineEdit(m_advancedSection);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(label);
        edit->setAccessibleDescription(note);
        caption->setBuddy(edit);
        QAction* icon = ui::addLeadingIcon(edit, QIcon());
        ui::followTheme(edit, [edit, icon, glyph] {
            icon->setIcon(signin_parts::glyphIcon(glyph, 20, signin_parts::theme(edit).colors.onSurfaceVariant));
        });
        auto* error = signin_parts::plainLabel(QString(), m_advancedSection);
        error->setVisible(false);
        auto* hint = signin_parts::plainLabel(note, m_advancedSection);
        advanced->addWidget(caption);
        advanced->addWidget(edit);
        advanced->addWidget(error);
        advanced->addWidget(hint);
        *labelOut = caption;
        *noteOut = hint;
        *errorOut = error;
        return edit;
    };
    QLabel* serverCaption = nullptr;
    QLabel* serverNote = nullptr;
    QLabel* nameCaption = nullptr;
    QLabel* nameNote = nullptr;
    m_serverField = field(Text::serverUrlLabel(), Text::serverUrlNote(), ui::icons::kDns, "serverField", &serverCaption,
                          &serverNote, &m_serverError);
    advanced->addSpacing(8);
    m_nameField = field(Text::devDisplayNameLabel(), Text::devDisplayNameNote(), ui::icons::kPerson, "displayNameField",
                        &nameCaption, &nameNote, &m_nameError);
    m_serverError->setObjectName(QStringLiteral("serverFieldError"));
    m_nameError->setObjectName(QStringLiteral("displayNameError"));
    advanced->addSpacing(10);
    m_devButton = new QPushButton(Text::devUserButton(), m_advancedSection);
    m_devButton->setObjectName(QStringLiteral("devSignIn"));
    m_devButton->setProperty("variant", QStringLiteral("outlined"));
    advanced->addWidget(m_devButton);
    column->addWidget(m_advancedSection);

    auto* version = new QLabel(card);
    version->setObjectName(QStringLiteral("appVersion"));
    version->setTextFormat(Qt::PlainText);
    version->setAlignment(Qt::AlignHCenter);
    if (const auto current = AppVersion::current())
        version->setText(Text::appVersionLabel(*current));
    else
        version->setVisible(false); // no version: the line takes no space
    column->addWidget(version);

    // Colours and fonts of the theme in scope, again whenever the user picks another theme colour.
    ui::followTheme(this, [this, header, serverCaption, nameCaption, serverNote, nameNote, version, toggle, banner] {
        const ui::AppTheme& t = signin_parts::theme(this);
        signin_parts::styleText(header->title, t.text.titleLarge, t.colors.onSurface);
        signin_parts::styleText(header->subtitle, t.text.bodySmall, t.colors.onSurfaceVariant);
        for (QLabel* caption : {serverCaption, nameCaption})
            signin_parts::styleText(caption, t.text.labelMedium, t.colors.onSurfaceVariant);
        for (QLabel* note : {serverNote, nameNote})
            signin_parts::styleText(note, t.text.bodySmall, t.colors.onSurfaceVariant);
        for (QLabel* error : {m_serverError, m_nameError})
            signin_parts::styleText(error, t.text.bodySmall, t.colors.error);
        signin_parts::styleText(version, t.text.bodySmall, t.colors.onSurfaceVariant);
        toggle->setFont(t.text.labelLarge.font(ui::textScaleOf(this)));
        banner->applyTheme();
        m_devButton->setIcon(signin_parts::glyphIcon(ui::icons::kFlashOn, 18, t.accent.accentText));
    });

    // Keys and actions.
    connect(m_google, &QAbstractButton::clicked, this, [this] { startDetached(signInGoogle(), QStringLiteral("google sign-in")); });
    connect(m_apple, &QAbstractButton::clicked, this, [this] { startDetached(signInApple(), QStringLiteral("apple sign-in")); });
    connect(m_devButton, &QPushButton::clicked, this, [this] { startDetached(signInDev(), QStringLiteral("development sign-in")); });
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] { startDetached(signInDev(), QStringLiteral("development sign-in")); });
    connect(m_serverField, &QLineEdit::returnPressed, this, [this] { persistServerUrl(); });
    // A field's message holds until its text is edited.
    connect(m_nameField, &QLineEdit::textEdited, this, [this] { setFieldError(m_nameField, m_nameError, std::nullopt); });
    connect(m_serverField, &QLineEdit::textEdited, this, [this] { setFieldError(m_serverField, m_serverError, std::nullopt); });
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { setAdvancedShown(!m_advanced); });

    // The server field follows the stored address; the name field the saved development session.
    m_serverField->setText(m_in.serverUrl.value());
    connect(&m_in.serverUrl, &StateHolder::changed, this, [this] {
        if (m_in.serverUrl.value() != m_serverField->text())
            m_serverField->setText(m_in.serverUrl.value());
    });
    followSavedSession();

    setTabOrder(m_google, m_apple);
    // The failure banner's "Dismiss" sits between the brand buttons and "Advanced" on screen.
    if (QWidget* dismiss = m_banner->findChild<QWidget*>(QStringLiteral("dismissError"))) {
        setTabOrder(m_apple, dismiss);
        setTabOrder(dismiss, m_toggle);
    } else {
        setTabOrder(m_apple, m_toggle);
    }
    setTabOrder(m_toggle, m_serverField);
    setTabOrder(m_serverField, m_nameField);
    setTabOrder(m_nameField, m_devButton);
    refresh();
}

ConnectForm::~ConnectForm() = default;

void ConnectForm::setAdvancedShown(bool shown)
{
    if (m_advanced == shown)
        return;
    m_advanced = shown;
    refresh();
}

QString ConnectForm::errorFilePath() const
{
    const QString folder = m_in.errorFileFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                                          : m_in.errorFileFolder;
    return QDir(folder).filePath(QString::fromLatin1(kErrorFileName));
}

void ConnectForm::followSavedSession()
{
    auto apply = [this] {
        const AsyncValue<std::optional<Session>>& saved = m_in.initialSession;
        if (saved.isLoading() || !saved.value() || !*saved.value())
            return;
        const Session& session = **saved.value();
        if (session.sessionToken() || !m_nameField->text().isEmpty())
            return;
        m_nameField->setText(QString::fromStdString(session.user().displayName()));
    };
    connect(&m_in.initialSession, &StateHolder::changed, this, apply);
    apply();
    if (!m_in.initialSession.hasStarted()) {
        // Asking for it starts the read; its end is heard through changed().
        auto read = [](AsyncValue<std::optional<Session>>& saved) -> QCoro::Task<> {
            try {
                co_await saved.future();
            } catch (...) {
                // A saved session that cannot be read fills nothing in.
            }
        };
        startDetached(read(m_in.initialSession), QStringLiteral("saved session"));
    }
}

std::optional<QString> webSocketAddressOf(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return text; // the default server
    // ws, wss, http or https with a host; the same server's REST and WebSocket share its address,
    // so http(s) is taken as the WebSocket address it stands for.
    if (comparableServerBase(text).isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    url.setScheme(scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url.toString();
}

bool ConnectForm::persistServerUrl()
{
    const std::optional<QString> address = webSocketAddressOf(m_serverField->text());
    if (!address) {
        setFieldError(m_serverField, m_serverError, Text::serverUrlInvalid());
        return false;
    }
    setFieldError(m_serverField, m_serverError, std::nullopt);
    m_in.serverUrl.update(*address);
    return true;
}

void ConnectForm::setFieldError(QLineEdit* field, QLabel* label, std::optional<QString> text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
    // A screen reader hears the message with the field; without one, the note again.
    field->setAccessibleDescription(text ? *text : field == m_serverField ? Text::serverUrlNote() : Text::devDisplayNameNote());
    if (text) {
        setAdvancedShown(true);
        field->setFocus(Qt::OtherFocusReason);
    }
}

QString ConnectForm::httpBase() const
{
    // The field was just stored (an empty one as the default address): sign in there.
    return wsUrlToHttpBase(m_in.serverUrl.value());
}

void ConnectForm::beginFlow()
{
    m_busy = true;
    m_error.reset();
    refresh();
}

void ConnectForm::setError(std::optional<QString> text)
{
    m_error = std::move(text);
    refresh();
}

void ConnectForm::refresh()
{
    m_google->setEnabled(!m_busy);
    m_apple->setEnabled(!m_busy);
    m_devButton->setEnabled(!m_busy);
    m_bannerText->setText(m_error.value_or(QString()));
    m_banner->setVisible(m_error.has_value());
    static_cast<signin_parts::DevModeToggle*>(m_toggle)->setOpen(m_advanced);
    m_advancedSection->setVisible(m_advanced);
}

void ConnectForm::noteIfNotRemembered()
{
    // Said on the window, not the form: the form gives way to the lobby while the notice shows.
    if (!m_in.auth.remembersSignIn())
        ui::showAppSnackBar(this, Text::signInNotRemembered(), {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
}

QCoro::Task<> ConnectForm::signInGoogle()
{
    return signInBrand(Provider::google);
}

QCoro::Task<> ConnectForm::signInApple()
{
    return signInBrand(Provider::apple);
}

QCoro::Task<> ConnectForm::signInBrand(Provider provider)
{
    if (m_busy || !persistServerUrl())
        co_return;
    const QString base = httpBase();
    beginFlow();
    // From here on the form may go at every wait; only the guard and copies are used.
    const QPointer<ConnectForm> self(this);
    AuthService& auth = m_in.auth;
    ConnectionController& connection = m_in.connection;
    const QString errorPath = errorFilePath();
    const QString word = provider == Provider::google ? QStringLiteral("google") : QStringLiteral("apple");
    std::optional<QString> failure;
    try {
        // Two statements, not a conditional expression: the co_await rule in the code map.
        std::optional<Session> session;
        if (provider == Provider::google)
            session.emplace(co_await auth.signInWithGoogle(base));
        else
            session.emplace(co_await auth.signInWithApple(base));
        if (self)
            self->noteIfNotRemembered();
        co_await connection.connect(std::move(*session));
    } catch (const SignInCancelledException&) {
        // Declined in the browser: the form simply becomes usable again.
    } catch (...) {
        recordSignInFailure(errorPath, word, errorTextOf(std::current_exception()), currentErrorType());
        failure = humanizeError(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_busy = false;
    if (failure)
        self->m_error = failure;
    self->refresh();
}

QCoro::Task<> ConnectForm::signInDev()
{
    // One sign-in at a time: a development session must not overwrite a browser sign-in that is
    // still under way (the later of the two would be the one the next start uses).
    if (m_busy)
        co_return;
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        // Nothing is stored or started; the field says why.
        setFieldError(m_nameField, m_nameError, Text::displayNameRequired());
        co_return;
    }
    if (!persistServerUrl())
        co_return;
    setFieldError(m_nameField, m_nameError, std::nullopt);
    beginFlow();
    const QPointer<ConnectForm> self(this);
    AuthService& auth = m_in.auth;
    ConnectionController& connection = m_in.connection;
    const QString errorPath = errorFilePath();
    std::optional<QString> failure;
    try {
        Session session = co_await auth.signInDev(name);
        if (self)
            self->noteIfNotRemembered();
        co_await connection.connect(std::move(session));
    } catch (...) {
        recordSignInFailure(errorPath, QStringLiteral("dev"), errorTextOf(std::current_exception()), currentErrorType());
        failure = humanizeError(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_busy = false;
    if (failure)
        self->m_error = failure;
    self->refresh();
}

} // namespace fc::screens
