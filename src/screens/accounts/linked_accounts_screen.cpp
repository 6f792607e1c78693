/*
 * Builds the page's tiles from three sources: the accounts list, the Apple Music answer and the
 * flow's key in flight. A change in one of them calls refresh(), which makes the tiles anew from
 * the current values instead of updating them, so nothing may be kept in a tile. platformTile
 * turns a TileSpec into a text line, a button or spinner and an avatar, and tileCard lays these
 * out. A click starts a coroutine of the flow or calls one of the inputs' callbacks.
 */
#include "screens/accounts/linked_accounts_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/settings_texts.h"
#include "ui/components/app_card.h"
#include "ui/components/icons.h"
#include "ui/components/loading/progress_spinner.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/app_routes.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace fc::screens {

namespace {

using Text = l10n::SettingsTexts;

// Colours are written as 0xAARRGGBB: 0xFF1DB954 is opaque, with red 0x1D, green 0xB9 and blue
// 0x54.
constexpr quint32 kSpotifyBrand = 0xFF1DB954;
constexpr quint32 kAppleMusicBrand = 0xFFFA243C;
constexpr int kAvatarRadius = 22;

// The alpha comes first in the text as well, a form that Qt style sheets accept: 0xFF1DB954 gives
// "#ff1db954".
QString css(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

// The round avatar: white on the brand colour while linked, else on the neutral surface.
class ServiceAvatar final : public QWidget {
public:
    ServiceAvatar(char16_t glyph, std::optional<quint32> brand, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_brand(brand)
    {
        // A fixed square of 44 by 44, so the ellipse drawn into rect() is a circle whatever room
        // the layout has.
        setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // m_brand doubles as the linked flag: without a value, the fill and the glyph both take
        // theme colours, which are looked up at each paint.
        painter.setBrush(QColor::fromRgba(m_brand ? *m_brand : theme.colors.surfaceContainerHighest));
        painter.drawEllipse(rect());
        ui::paintIcon(painter, QRectF(rect()), m_glyph, 22, m_brand ? 0xFFFFFFFF : theme.colors.onSurface);
    }

private:
    char16_t m_glyph;
    std::optional<quint32> m_brand;
};

// What platformTile needs to draw one service. A null account means not linked, and busy outranks
// the linked state. Both handlers must be set, because the buttons call them without a test.
struct TileSpec {
    QString name;
    QString description;
    char16_t glyph;
    quint32 brand;
    protocol::Ptr<protocol::LinkedAccount> account;
    bool busy;
    std::function<void()> link;
    std::function<void()> unlink;
};

// Lays out one tile: avatar, two lines of text, trailing widget. The avatar and the trailing
// widget may come without a parent, since adding them to the row of content makes them its
// children.
QWidget* tileCard(QWidget* avatar, const QString& title, const QString& line, QWidget* trailing, const QString& objectName,
                  QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(title, content);
    name->setTextFormat(Qt::PlainText);
    // On a phone the name wraps beside the button rather than pushing the tile past the window.
    name->setWordWrap(true);
    name->setFont(theme.text.titleMedium.font());
    name->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurface)));
    texts->addWidget(name);
    auto* small = new QLabel(line, content);
    small->setObjectName(QStringLiteral("tileLine"));
    // The line can hold a display name sent by the server; as plain text, a name such as
    // "<b>DJ</b>" shows as typed instead of turning bold.
    small->setTextFormat(Qt::PlainText);
    small->setWordWrap(true);
    small->setFont(theme.text.bodySmall.font());
    small->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
    texts->addWidget(small);
    // Only the texts have a stretch factor, so they take the spare width and the trailing widget
    // stays at the far edge.
    row->addLayout(texts, 1);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
    auto* card = new ui::AppCard(content, {}, parent);
    card->setObjectName(objectName);
    card->setAccessibleName(title);
    return card;
}

QWidget* platformTile(const TileSpec& spec, const QString& objectName, QWidget* parent)
{
    const bool linked = isLinked(spec.account);
    // A linked account without a display name keeps the service's description; the button and the
    // avatar's colour then show that it is linked.
    const QString line = linked && spec.account->externalDisplayName()
        ? Text::linkedAs(QString::fromStdString(*spec.account->externalDisplayName()))
        : spec.description;
    QWidget* trailing = nullptr;
    // Tested before linked, so a tile whose request is running has no button to press again. The
    // other tile keeps its button, but the flow ignores link and unlink calls until the key is
    // cleared.
    if (spec.busy) {
        auto* spinner = new ui::ProgressSpinner(20);
        spinner->setObjectName(QStringLiteral("tileSpinner"));
        trailing = spinner;
    } else if (linked) {
        auto* unlink = new QPushButton(Text::linkedUnlink());
        unlink->setObjectName(QStringLiteral("tileUnlink"));
        unlink->setAccessibleName(Text::linkedUnlinkName(spec.name));
        unlink->setProperty("variant", QStringLiteral("outlined"));
        // The button is also the connection's context, so the handler goes away together with the
        // button when the tiles are replaced.
        QObject::connect(unlink, &QPushButton::clicked, unlink, spec.unlink);
        trailing = unlink;
    } else {
        auto* link = new QPushButton(Text::linkedLink());
        link->setObjectName(QStringLiteral("tileLink"));
        link->setAccessibleName(Text::linkedLinkName(spec.name));
        QObject::connect(link, &QPushButton::clicked, link, spec.link);
        trailing = link;
    }
    auto* avatar = new ServiceAvatar(spec.glyph, linked ? std::optional(spec.brand) : std::nullopt, nullptr);
    return tileCard(avatar, spec.name, line, trailing, objectName, parent);
}

// Its own coroutine with its inputs by value: the page (and the flow holding the caller) may go
// while the question is open.
QCoro::Task<bool> confirmUnlink(QPointer<QWidget> page, QString title)
{
    // A page that is already gone counts as a refusal, and no question is opened.
    if (!page)
        co_return false;
    co_return co_await ui::confirmAppAlert(page, title, Text::linkedAccountsUnlinkBody(), Text::linkedCancel(),
                                           Text::linkedUnlink(), ui::AlertAction::Style::tonal);
}

} // namespace

// The inputs are copied, but the holders and the URL opener inside them are references, so those
// must outlive the page.
LinkedAccountsScreen::LinkedAccountsScreen(const LinkedAccountsInputs& inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
{
    setObjectName(QStringLiteral("linkedAccounts"));
    setAccessibleName(l10n::AppLocalizations::profileLinkedAccounts());
    const QPointer<QWidget> self(this);
    // The flow stores a reference to its inputs. It therefore gets the member m_in, which stays
    // valid after the constructor returns, and not the argument, which may be a temporary.
    m_flow = new LinkedAccountsFlow(
        m_in, [self](const QString& title) { return confirmUnlink(self, title); },
        [self](const QString& text) {
            ui::SnackBarOptions options;
            options.tone = ui::AppToast::error;
            if (self)
                ui::showAppSnackBar(self, text, options);
        },
        this);

    // Needed before the connections below, because refresh() inserts the tiles into m_column.
    m_column = ui::scrollingPage(this, l10n::AppLocalizations::profileLinkedAccounts(), QMargins(16, 16, 16, 16));

    connect(m_flow, &LinkedAccountsFlow::changed, this, &LinkedAccountsScreen::refresh);
    connect(&m_in.accounts, &StateHolder::changed, this, &LinkedAccountsScreen::refresh);
    connect(&m_in.appleMusicConfigured, &StateHolder::changed, this, &LinkedAccountsScreen::refresh);
    // The answer is asked for once here; the page shows Apple Music when it arrives true.
    startDetached([](AsyncValue<bool>& configured) -> QCoro::Task<> { co_await configured.future(); }(m_in.appleMusicConfigured),
                  QStringLiteral("apple music configured"));
    // The signals report only changes, so the first set of tiles is made by a direct call.
    refresh();
}

void LinkedAccountsScreen::refresh()
{
    // The call leaves the new container in m_tiles, which is why the pointer is read only
    // afterwards. Inserting it at index 0 keeps the tiles above anything else in the column.
    QVBoxLayout* column = ui::replacePart(m_tiles, this, 0);
    QWidget* tiles = m_tiles;
    m_column->insertWidget(0, tiles);

    const auto& accounts = m_in.accounts.list();
    const std::optional<QString>& inFlight = m_flow->inFlight();
    QPointer<LinkedAccountsFlow> flow(m_flow);
    // Makes the click handler for one key. The key is copied into it, as the handler runs long
    // after refresh() has returned, and the guarded pointer turns a click without a flow into
    // nothing.
    const auto unlink = [flow](const QString& key) {
        return [flow, key] {
            if (flow)
                startDetached(flow->unlink(key), QStringLiteral("unlink"));
        };
    };
    column->addWidget(platformTile({.name = Text::linkedSpotify(),
                                    .description = Text::linkedSpotifyHint(),
                                    .glyph = ui::icons::kGraphicEq,
                                    .brand = kSpotifyBrand,
                                    .account = accountFor(accounts, protocol::LinkedAccountPlatform::spotify),
                                    .busy = inFlight == kSpotifyKey,
                                    .link = [flow] {
                                        if (flow)
                                            startDetached(flow->link(), QStringLiteral("link"));
                                    },
                                    .unlink = unlink(kSpotifyKey)},
                                   QStringLiteral("spotifyTile"), tiles));
    // The gap belongs to the condition too: without Apple Music, a single gap of 12 separates the
    // Spotify and YouTube tiles.
    if (showsAppleMusic(m_in.appleMusicConfigured)) {
        column->addSpacing(12);
        column->addWidget(platformTile({.name = Text::linkedAppleMusic(),
                                        .description = Text::linkedAppleMusicHint(),
                                        .glyph = ui::icons::kMusicNote,
                                        .brand = kAppleMusicBrand,
                                        .account = accountFor(accounts, protocol::LinkedAccountPlatform::appleMusic),
                                        .busy = inFlight == kAppleMusicKey,
                                        .link = [open = m_in.openAppleMusicPlayer] {
                                            // Linking here bypasses the flow, so no key is set and
                                            // no spinner appears; only unlinking Apple Music makes
                                            // this tile busy.
                                            if (open)
                                                open();
                                        },
                                        .unlink = unlink(kAppleMusicKey)},
                                       QStringLiteral("appleMusicTile"), tiles));
    }
    column->addSpacing(12);
    auto* signIn = new QPushButton(Text::linkedSignIn());
    signIn->setObjectName(QStringLiteral("youtubeSignIn"));
    signIn->setAccessibleName(Text::linkedSignInName(Text::linkedYouTubeSignIn()));
    connect(signIn, &QPushButton::clicked, signIn, [show = m_in.showYouTubeSignIn] {
        if (show)
            show();
    });
    // This tile skips platformTile because it has no account to read: the avatar stays neutral and
    // the button is the same at each rebuild.
    column->addWidget(tileCard(new ServiceAvatar(ui::icons::kSmartDisplay, std::nullopt, nullptr), Text::linkedYouTubeSignIn(),
                               Text::linkedYouTubeSignInHint(), signIn, QStringLiteral("youtubeTile"), tiles));
    column->addSpacing(24);
    const ui::AppTheme& theme = ui::themeOf(this);
    // The footer is part of the replaced container, so it is made again with the tiles and takes
    // the theme's current font and colour.
    auto* footer = new QLabel(Text::linkedAccountsFooter(), tiles);
    footer->setTextFormat(Qt::PlainText);
    footer->setWordWrap(true);
    footer->setFont(theme.text.bodySmall.font());
    footer->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
    column->addWidget(footer);
}

} // namespace fc::screens
