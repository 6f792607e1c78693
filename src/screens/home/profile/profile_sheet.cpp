// The profile button of the app bar and the profile sheet it opens: the user, the theme colour, the
// devices and settings rows, and the links to the account's actions.
#include "screens/home/profile/home_profile.h"

#include "l10n/app_localizations.h"
#include "screens/home/app_update_prompt.h"
#include "screens/home/audio_handoff.h"
#include "screens/home/voice/home_voice.h"
#include "services/rest/humanize_error.h"
#include "ui/art/cover_image.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/overlays/app_sheet.h"
#include "ui/playback/shortcuts_sheet.h"
#include "ui/theme/color_tokens.h"
#include "util/color_seed.h"
#include "util/detached_task.h"
#include "util/url_opener.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace fc::screens {

using l10n::AppLocalizations;
using Text = l10n::AppLocalizations;

namespace {

constexpr int kProfileSheetWidth = 440;
// The comparison is strict: a window 599 px wide is narrow, one of 600 px is not.
constexpr int kProfileNarrowWidth = 600;
constexpr int kProfileSwatch = 40;

// A null widget counts as wide. The button uses this to drop the name, the sheet to decide on the
// voice row.
bool isWindowNarrow(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    return window && window->width() < kProfileNarrowWidth;
}

} // namespace

// ---- profile button ---------------------------------------------------------------------------------

ProfileMenu::ProfileMenu(const ProfileInputs& inputs, QWidget* parent)
    : QAbstractButton(parent)
    , m_in(inputs)
    , m_avatar(new UserAvatar(nullptr, 20, this))
{
    setObjectName(QStringLiteral("profileMenu"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { startDetached(showProfileSheet(), QStringLiteral("profile")); });
    connect(&m_in.connection, &StateHolder::changed, this, [this] { sync(); });
    sync();
}

// Brings the button in line with the signed-in user: hidden without one, otherwise with their
// avatar and name. The constructor calls it once, later the connection's changes do.
void ProfileMenu::sync()
{
    const auto& user = m_in.connection.value().user();
    setVisible(user != nullptr);
    m_avatar->setUser(user);
    const QString name = user ? QString::fromStdString(user->displayName()) : QString();
    setToolTip(Text::profileTooltip(name));
    setAccessibleName(Text::profileTooltip(name));
    // The preferred width depends on the name, so the layout must ask sizeHint() again; update()
    // alone would only repaint at the old size.
    updateGeometry();
    update();
}

void ProfileMenu::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    // The name shows from 600 px of window width up: follow the window's size.
    if (window() != m_window) {
        // A button moved to another window must stop listening to the old one. The QPointer is
        // null when that window no longer exists.
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
}

bool ProfileMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event goes on to the base class and is not consumed. Crossing 600 px
    // changes both the preferred width and what is painted.
    if (watched == m_window && event->type() == QEvent::Resize) {
        updateGeometry();
        update();
    }
    return QAbstractButton::eventFilter(watched, event);
}

QSize ProfileMenu::sizeHint() const
{
    // Margin, avatar, gap, arrow, margin: 54 px without a name. A name adds a gap of 8 and at most
    // 140, so the widest button is 202 px. The paint code must use the same numbers.
    int width = 8 + 20 + 4 + 14 + 8;
    const auto& user = m_in.connection.value().user();
    if (user && !isWindowNarrow(this)) {
        const QFontMetrics metrics(ui::themeOf(this).text.labelLarge.font());
        // Measured through layoutLine(), as in paintEvent(), so that the reserved width and the
        // painted width agree.
        width += 8 + std::min(140, metrics.horizontalAdvance(ui::layoutLine(QString::fromStdString(user->displayName()))));
    }
    return {width, 36};
}

void ProfileMenu::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // Centres the 20 px avatar: at the preferred height of 36 it stands at y = 8.
    m_avatar->move(8, (height() - 20) / 2);
}

void ProfileMenu::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0, 0, 0, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHigh));
    // A radius of half the height makes the ends fully round at whatever height the layout gives.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    if (isDown() || underMouse()) {
        p.setBrush(QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(pill.adjusted(1, 1, -1, -1), pill.height() / 2 - 1, pill.height() / 2 - 1);
    }
    // x walks from the avatar's right edge at 28. Without a name the arrow covers 32 to 46, and
    // the last 8 px of the 54 are margin. With a name of 140 px the text starts at 36 and the
    // arrow covers 180 to 194 of 202.
    double x = 8 + 20;
    const auto& user = m_in.connection.value().user();
    if (user && !isWindowNarrow(this)) {
        x += 8;
        const QFont font = theme.text.labelLarge.font();
        p.setFont(font);
        p.setPen(QColor::fromRgba(theme.colors.onSurface));
        const QFontMetrics metrics(font);
        const QString name = ui::elidedLine(metrics, QString::fromStdString(user->displayName()), 140);
        const int w = std::min(140, metrics.horizontalAdvance(ui::layoutLine(name)));
        p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        x += w;
    }
    x += 4;
    ui::paintIcon(p, QRectF(x, (height() - 14) / 2.0, 14, 14), ui::icons::kExpandMore, 14, theme.colors.onSurfaceVariant);
}

QCoro::Task<> ProfileMenu::showProfileSheet()
{
    // The qualifier is needed: inside the class the plain name finds this member function, which
    // hides the free one.
    co_await screens::showProfileSheet(this, m_in);
}

QCoro::Task<> showProfileSheet(QWidget* context, const ProfileInputs& inputs)
{
    // The sheet keeps a reference to `inputs`, not a copy, so the inputs must live as long as the
    // sheet does.
    co_await ui::showAppSheetValue(
        context, [&inputs](ui::SheetRoute& route) -> QWidget* { return new ProfileSheet(inputs, route); }, kProfileSheetWidth);
}

// ---- sheet ----------------------------------------------------------------------------------------

namespace {

// One colour of the palette: to a screen reader a radio button named by its colour and place, checked
// while it is the theme's (and then offering nothing to press: it is chosen already).
class Swatch final : public QAbstractButton {
public:
    Swatch(std::uint32_t color, const QString& name, bool selected, QWidget* parent)
        : QAbstractButton(parent)
        , m_color(opaqueSeed(color))
        , m_selected(selected)
    {
        setFixedSize(kProfileSwatch, kProfileSwatch);
        // Checked tells a screen reader which colour is the theme's; a click never unchecks it.
        setCheckable(true);
        setChecked(selected);
        ui::setAccessibleRole(this, QAccessible::RadioButton);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // QColor::name() gives the colour without its alpha, as "#7c3aed". In upper case it is the
        // tooltip, and without the "#" it ends the object name: "themeSwatch-7C3AED".
        const QString hex = QColor::fromRgba(m_color).name().toUpper();
        setObjectName(QStringLiteral("themeSwatch-") + hex.mid(1));
        setAccessibleName(name);
        setToolTip(hex);
    }

protected:
    // The base class would toggle the check mark on a click. Left empty, the mark moves only
    // through setSelected(), once the theme colour itself has changed.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(m_color));
        const QRectF circle(0, 0, kProfileSwatch, kProfileSwatch);
        // The chosen swatch is two discs: a 40 px one in the text colour and a 34 px one in the
        // swatch's colour on top, which leaves a 3 px ring. The check mark fills the middle 20 px.
        if (m_selected) {
            p.setBrush(QColor::fromRgba(theme.colors.onSurface));
            p.drawEllipse(circle);
            p.setBrush(QColor::fromRgba(m_color));
            p.drawEllipse(circle.adjusted(3, 3, -3, -3));
            ui::paintIcon(p, circle.adjusted(10, 10, -10, -10), ui::icons::kCheck, 20, 0xFFFFFFFF);
        } else {
            p.drawEllipse(circle);
        }
        if (hasFocus()) {
            p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
    }

public:
    std::uint32_t color() const { return m_color; }
    // Keeps the painted ring and the checked state that a screen reader hears in step, so change
    // the selection here and not through setChecked().
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        setChecked(selected);
        update();
    }

private:
    std::uint32_t m_color;
    bool m_selected;
};

// One clickable row of the sheet, painted by hand: icon, label and, unless it is destructive, an
// arrow at the end. What a click does is connected by ProfileSheet::itemRow().
class ItemRow final : public QAbstractButton {
public:
    ItemRow(char16_t icon, const QString& label, bool destructive, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_destructive(destructive)
    {
        setText(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {240, 48}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(4, 2, -4, -2);
        // Keyboard focus gets the same tint as hovering, and a pressed row a stronger one.
        if (isDown() || underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
            p.drawRoundedRect(area, 12, 12);
        }
        const quint32 tint = m_destructive ? theme.colors.error : theme.colors.onSurfaceVariant;
        ui::paintIcon(p, QRectF(16, (height() - 20) / 2.0, 20, 20), m_icon, 20, tint);
        QFont font = theme.text.bodyLarge.font();
        font.setWeight(QFont::Medium);
        p.setFont(font);
        p.setPen(QColor::fromRgba(m_destructive ? theme.colors.error : theme.colors.onSurface));
        // The label starts at 52, 16 px after the icon, and leaves 40 px at the end for the arrow.
        // In a row 408 px wide it spans 52 to 368, and the arrow covers 372 to 392.
        p.drawText(QRectF(52, 0, width() - 52 - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        // Signing out and deleting act on the account instead of leading to a page, so these red
        // rows have no arrow.
        if (!m_destructive)
            ui::paintIcon(p, QRectF(width() - 36, (height() - 20) / 2.0, 20, 20), ui::icons::kChevronRight, 20,
                          ui::withOpacity(theme.colors.onSurfaceVariant, 0.5));
    }

private:
    char16_t m_icon;
    bool m_destructive;
};

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(QColor::fromRgba(ui::themeOf(parent).colors.outlineVariant).name()));
    return line;
}

} // namespace

// Connects the holders the content is drawn from, then builds it once. The room and the account
// service are not among them: the actions read those at the moment they run.
ProfileSheet::ProfileSheet(const ProfileInputs& inputs, ui::ModalOverlay& route, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_route(&route)
{
    setObjectName(QStringLiteral("ProfileSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // A window shorter than the sheet scrolls its content (the overlay keeps the sheet inside it).
    m_scroll = new ui::FittedScrollArea(this);
    column->addWidget(m_scroll);
    // The list holds pointers because `voice` may be null, and a null entry is skipped.
    for (const StateHolder* input : std::initializer_list<const StateHolder*>{
             &m_in.connection, &m_in.themeColor, &m_in.appUpdate, m_in.voice})
        if (input)
            connect(input, &StateHolder::changed, this, [this] { rebuild(); });
    rebuild();
}

// A route that is destroyed and one that is closed but still exists both count as gone. The
// coroutines ask this before they show a dialog on the sheet.
bool ProfileSheet::mounted() const
{
    return m_route && !m_route->isClosed();
}

// Calling it again after the sheet has closed does nothing, so callers need not check first.
void ProfileSheet::closeSheet()
{
    if (mounted())
        m_route->dismiss();
}

void ProfileSheet::closeThenOpen(const std::function<void(QWidget*)>& open)
{
    // Window and function are taken before the sheet closes, because neither may be read through
    // it afterwards. The page gets the window as its context, since the sheet is on its way out.
    QWidget* window = this->window();
    const auto page = open;
    closeSheet();
    if (page)
        page(window);
}

// Makes the button for one row and connects its action. The object names must stay unique among
// the rows: refresh() uses them to find the row that had the keyboard.
QWidget* ProfileSheet::itemRow(ProfileItem item, QWidget* parent)
{
    QPointer<ProfileSheet> self(this);
    const auto row = [&](char16_t icon, const QString& label, bool destructive, const char* name, auto action) {
        auto* button = new ItemRow(icon, label, destructive, parent);
        button->setObjectName(QString::fromLatin1(name));
        // With the sheet as the context object, the connection ends when the sheet is destroyed,
        // so the captured `this` is valid whenever an action runs.
        connect(button, &QAbstractButton::clicked, this, action);
        return button;
    };
    switch (item) {
    case ProfileItem::update: {
        const auto controller = m_in.appUpdate.value();
        const QString version = controller && controller->state().available()
            ? controller->state().available()->version : QString();
        return row(ui::icons::kSystemUpdate, Text::profileUpdateTo(version), false, "profileUpdate", [this] {
            // Read again at the click: the holder may have another controller, or none, by then.
            if (const auto current = m_in.appUpdate.value())
                startDetached(startAppUpdate(this, *current), QStringLiteral("update"));
        });
    }
    case ProfileItem::voice:
        return row(ui::icons::kAutoAwesome, Text::profileVoice(), false, "profileVoice", [this] {
            QWidget* window = this->window();
            // Copied before closing, for the same reason as in closeThenOpen().
            const auto open = m_in.openVoice;
            closeSheet();
            if (open)
                open(window);
        });
    case ProfileItem::shortcuts:
        return row(ui::icons::kKeyboard, Text::profileShortcuts(), false, "profileShortcuts", [this] {
            // The shortcuts open over the window and not over the sheet, which is closed first.
            QWidget* window = this->window();
            closeSheet();
            startDetached(ui::showShortcutsSheet(window), QStringLiteral("shortcuts"));
        });
    case ProfileItem::sharing:
        return row(ui::icons::kFolderShared, Text::profileLibrarySharing(), false, "profileSharing",
                   [this] { closeThenOpen(m_in.openLibrarySharing); });
    case ProfileItem::accounts:
        return row(ui::icons::kLink, Text::profileLinkedAccounts(), false, "profileAccounts",
                   [this] { closeThenOpen(m_in.openLinkedAccounts); });
    case ProfileItem::admin:
        return row(ui::icons::kAdminPanelSettings, Text::profileAdminPanel(), false, "profileAdmin", [this] {
            // The address is built from the sheet's inputs, so the browser is called before the
            // sheet closes.
            openAdminPanel();
            closeSheet();
        });
    case ProfileItem::exportData:
        // The sheet stays open during the export, because downloadMyData() shows its result on it.
        return row(ui::icons::kDownload, Text::profileDownloadData(), false, "profileExport",
                   [this] { startDetached(downloadMyData(), QStringLiteral("export")); });
    case ProfileItem::signOutEverywhere:
        return row(ui::icons::kDevices, Text::profileSignOutAll(), false, "profileSignOutAll",
                   [this] { startDetached(signOutEverywhere(), QStringLiteral("sign out everywhere")); });
    case ProfileItem::signOut:
        return row(ui::icons::kLogout, Text::profileSignOut(), true, "profileSignOut",
                   [this] { startDetached(signOut(), QStringLiteral("sign out")); });
    case ProfileItem::deleteAccount:
        return row(ui::icons::kDeleteForever, Text::profileDeleteAccount(), true, "profileDelete",
                   [this] { startDetached(deleteAccount(), QStringLiteral("delete account")); });
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
}

// Chooses between three cases: no user empties the sheet, the same user is only refreshed, and
// another user gets new content. The user's id decides, so a changed name or admin right does not
// count as another user.
void ProfileSheet::rebuild()
{
    const auto& user = m_in.connection.value().user();
    if (!user) {
        // Nobody signed in: the sheet is empty.
        delete m_content;
        // The avatar, the labels and the rows went with the content, and their pointers are stale
        // now. refresh() returns on a null m_content and so does not touch them.
        m_content = nullptr;
        m_builtFor.clear();
        updateGeometry();
        return;
    }
    // The same user: what changed is updated where it stands, so an opened row keeps the keyboard
    // and a screen reader keeps its place.
    if (m_content && m_builtFor == user->id()) {
        refresh();
        return;
    }
    // On the first build this is null, and deleting null does nothing.
    delete m_content;
    m_builtFor = user->id();
    const ui::AppTheme& theme = ui::themeOf(this);
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_avatar = new UserAvatar(user, 40, m_content);
    header->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = new QLabel(m_content);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setTextFormat(Qt::PlainText);
    QFont bold = theme.text.titleMedium.font();
    bold.setBold(true);
    m_name->setFont(bold);
    names->addWidget(m_name);
    m_signedIn = new QLabel(m_content);
    m_signedIn->setObjectName(QStringLiteral("profileSignedIn"));
    m_signedIn->setProperty("tone", QStringLiteral("muted"));
    names->addWidget(m_signedIn);
    header->addLayout(names, 1);
    column->addLayout(header);

    column->addSpacing(8);
    column->addWidget(new QLabel(Text::profileThemeColor(), m_content));
    auto* swatches = new QWidget(m_content);
    swatches->setObjectName(QStringLiteral("themeSwatches"));
    auto* wrap = new ui::WrapRowLayout(12, swatches);
    wrap->setLineAlignment(Qt::AlignLeading);
    // The old pointers led to swatches deleted with the previous content.
    m_swatches.clear();
    for (std::size_t i = 0; i < kThemePalette.size(); ++i) {
        const std::uint32_t color = kThemePalette[i];
        // Made unselected; the refresh() at the end marks the current colour.
        auto* swatch = new Swatch(color, themeSwatchName(i), false, swatches);
        connect(swatch, &QAbstractButton::clicked, this, [this, color] {
            // A click only asks the connection to set the colour. The mark moves when the theme
            // colour's holder reports the change and refresh() compares again.
            startDetached(m_in.connection.setThemeColor(static_cast<std::int64_t>(color)), QStringLiteral("theme color"));
        });
        wrap->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    // Narrow sheets wrap the swatches onto more lines: the row's height follows its width.
    QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layout would not ask the wrapped rows for their height at a given
    // width.
    wrapping.setHeightForWidth(true);
    swatches->setSizePolicy(wrapping);
    column->addWidget(swatches);

    column->addWidget(divider(m_content));
    m_items = new QWidget(m_content);
    m_items->setObjectName(QStringLiteral("profileItems"));
    auto* items = new QVBoxLayout(m_items);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(8);
    // The new row container is empty. Forgetting the old facts makes refresh() fill it even when
    // they are equal to the current ones.
    m_itemFacts.reset();
    column->addWidget(m_items);

    auto* links = new QHBoxLayout;
    links->addStretch(1);
    const auto link = [&](const QString& label, const QString& page, const char* objectName) {
        auto* button = new QPushButton(label, m_content);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setProperty("variant", QStringLiteral("text"));
        // `page` is captured by value, because the parameter is gone long before the click.
        connect(button, &QPushButton::clicked, this, [this, page] { openLegal(page); });
        links->addWidget(button);
    };
    const auto dot = [&] {
        auto* label = new QLabel(QStringLiteral("\u00b7"), m_content);
        label->setProperty("tone", QStringLiteral("muted"));
        links->addWidget(label);
    };
    link(Text::profilePrivacy(), QStringLiteral("privacy"), "legalPrivacy");
    dot();
    link(Text::profileTerms(), QStringLiteral("terms"), "legalTerms");
    dot();
    link(Text::profileLicensing(), QStringLiteral("licensing"), "legalLicensing");
    links->addStretch(1);
    column->addLayout(links);

    m_scroll->setContent(m_content);
    // The name, the marked swatch and the rows are filled in by the same code that later updates
    // them.
    refresh();
}

// Updates the standing content from the holders. Avatar, texts and swatches are set on each run;
// the rows are replaced only when their facts or the update's version differ.
void ProfileSheet::refresh()
{
    const auto& user = m_in.connection.value().user();
    if (!user || !m_content)
        return;
    m_avatar->setUser(user);
    m_name->setText(ui::elidedLine(QFontMetrics(m_name->font()), QString::fromStdString(user->displayName()), 320));
    m_name->setAccessibleName(QString::fromStdString(user->displayName())); // whole, however it is cut on screen
    // An admin flag that is not set counts as no admin.
    m_signedIn->setText(user->isAdmin().value_or(false) ? Text::profileSignedInAdmin() : Text::profileSignedIn());
    // A seed stored without its alpha byte still names its swatch.
    const std::uint32_t current = opaqueSeed(m_in.themeColor.value().value_or(kThemePalette.front()));
    for (QAbstractButton* button : m_swatches) {
        // The cast holds because rebuild() puts only Swatch objects in this list. The header
        // stores them as plain buttons, since Swatch is local to this source.
        auto* swatch = static_cast<Swatch*>(button);
        // Without a stored colour the palette's first, 0xFF4C1D95, is marked. A colour outside the
        // palette leaves the swatches unmarked.
        swatch->setSelected(swatch->color() == current);
    }

    // The rows are made again only when which rows stand changes; the one that had the keyboard
    // has it again.
    const auto controller = m_in.appUpdate.value();
    const ProfileFacts facts{.updateAvailable = controller && controller->state().available().has_value(),
                             .narrow = isWindowNarrow(this),
                             .voiceAvailable = m_in.voice && m_in.voice->available(),
                             .admin = user->isAdmin().value_or(false)};
    // updateAvailable is true only with a controller and an available update, so both can be
    // dereferenced here.
    const QString version = facts.updateAvailable ? controller->state().available()->version : QString();
    // The version is compared as well because it stands in the update row's label: going from one
    // available version to the next leaves the facts equal.
    if (m_itemFacts && *m_itemFacts == facts && m_itemVersion == version) {
        updateGeometry();
        return;
    }
    m_itemFacts = facts;
    m_itemVersion = version;
    QString refocus;
    // Remembers the name and not the pointer, because the focused row is about to be deleted.
    if (QWidget* focused = QApplication::focusWidget(); focused && m_items->isAncestorOf(focused))
        refocus = focused->objectName();
    auto* items = static_cast<QVBoxLayout*>(m_items->layout());
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are deleted. The divider goes the same way.
    while (QLayoutItem* item = items->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ProfileItem item : profileSheetItems(facts)) {
        // The export row is the first of the account group, so the line before it separates the
        // two groups.
        if (item == ProfileItem::exportData)
            items->addWidget(divider(m_items));
        items->addWidget(itemRow(item, m_items));
    }
    updateGeometry();
    // If the row that had the keyboard no longer stands, for example the update row, the search
    // finds nothing and the focus is not set.
    if (QWidget* again = refocus.isEmpty() ? nullptr : m_items->findChild<QWidget*>(refocus))
        again->setFocus(Qt::OtherFocusReason);
}

} // namespace fc::screens
