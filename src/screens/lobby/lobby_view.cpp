#include "screens/lobby/lobby_view.h"

#include "l10n/app_localizations.h"
#include "screens/lobby/lobby_rules.h"
#include "session/connection_controller.h"
#include "ui/components/app_card.h"
#include "ui/components/app_mark.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/theme_tokens.h"
#include "util/room/room_id_input.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <set>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;
using ui::themeOf;

namespace glyph {
constexpr char16_t kMeetingRoom = 0xEB4F;
constexpr char16_t kAddRoom = 0xE729; // add_business
constexpr char16_t kLogin = 0xEA77;
constexpr char16_t kTag = 0xE9EF;
constexpr char16_t kAdd = 0xE145;
constexpr char16_t kChevronRight = 0xE5CC;
constexpr char16_t kWifiOff = 0xE648;
constexpr char16_t kClose = 0xE5CD;
} // namespace glyph

// The room cards' live dot.
constexpr quint32 kLiveGreen = 0xFF34D399;

constexpr int kActionRowWideWidth = 460;
constexpr int kCardGap = 8;
constexpr int kColumnGap = 16;
constexpr int kActionGap = 12;

QIcon glyphIcon(char16_t glyph, quint32 argb, int size = 20)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ui::paintIcon(painter, QRectF(0, 0, size, size), glyph, size, argb);
    return QIcon(pixmap);
}

// Room names and notices come from the server and other users: never read as rich text.
QLabel* plainLabel(QWidget* parent, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A wrapped line may be as narrow as a phone needs; its height follows its width.
    label->setMinimumWidth(1);
    return label;
}

void styleLabel(QLabel* label, const ui::TextStyle& style, quint32 argb, bool bold = false)
{
    QFont font = style.font();
    if (bold)
        font.setWeight(QFont::Bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
    label->setPalette(palette);
}

// A rounded tile holding one icon.
class GlyphTile final : public QWidget {
public:
    GlyphTile(char16_t glyph, int size, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(shape, QColor::fromRgba(theme.colors.primaryContainer));
        ui::paintIcon(p, QRectF(rect()), m_glyph, width() * 0.5, theme.colors.onPrimaryContainer);
    }

private:
    char16_t m_glyph;
};

// The inside of a room card, painted in one pass: the tile, the name cut with an ellipsis, the dot
// with the member line, and the chevron.
class RoomCardBody final : public QWidget {
public:
    static constexpr int kTile = 40;

    explicit RoomCardBody(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(kTile);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const std::string& roomId() const { return m_id; }
    QString name() const { return m_name; }
    QString line() const { return m_line; }

    // True when what the card shows changed. The texts are made only for a room that changed.
    bool setRoom(const protocol::RoomSummary& room)
    {
        if (m_shown && room.id() == m_shown->id() && room.name() == m_shown->name() && room.joinCode() == m_shown->joinCode()
            && room.memberCount() == m_shown->memberCount())
            return false;
        m_shown = room;
        m_id = room.id();
        m_name = QString::fromStdString(room.name());
        m_line = roomCardLine(room);
        m_live = roomIsLive(room);
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(0, 0, kTile, kTile), 10, 10);
        p.fillPath(tile, QColor::fromRgba(theme.colors.primaryContainer));
        ui::paintIcon(p, QRectF(0, 0, kTile, kTile), glyph::kMeetingRoom, 20, theme.colors.onPrimaryContainer);

        const double chevron = 24;
        const double left = kTile + 12;
        const double textWidth = std::max(0.0, width() - left - chevron - 8);
        ui::paintIcon(p, QRectF(width() - chevron, (kTile - chevron) / 2, chevron, chevron), glyph::kChevronRight, chevron,
                      theme.colors.onSurfaceVariant);

        QFont nameFont = theme.text.titleSmall.font();
        nameFont.setWeight(QFont::DemiBold);
        const QFontMetricsF nameMetrics(nameFont);
        p.setFont(nameFont);
        p.setPen(QColor::fromRgba(theme.colors.onSurface));
        p.drawText(QRectF(left, 0, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   nameMetrics.elidedText(m_name, Qt::ElideRight, textWidth));

        const QFont lineFont = theme.text.bodySmall.font();
        const QFontMetricsF lineMetrics(lineFont);
        const double lineTop = kTile - lineMetrics.height();
        const double dot = 6;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(m_live ? kLiveGreen : ui::withOpacity(theme.colors.onSurfaceVariant, 0.5)));
        p.drawEllipse(QRectF(left, lineTop + (lineMetrics.height() - dot) / 2, dot, dot));
        p.setFont(lineFont);
        p.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
        const double lineLeft = left + dot + 6;
        const double lineWidth = std::max(0.0, textWidth - dot - 6);
        p.drawText(QRectF(lineLeft, lineTop, lineWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   lineMetrics.elidedText(m_line, Qt::ElideRight, lineWidth));
    }

private:
    std::optional<protocol::RoomSummary> m_shown;
    std::string m_id;
    QString m_name;
    QString m_line;
    bool m_live = false;
};

// The join field's input rule: a short text without link punctuation is upper-cased as typed; a
// pasted link stays as pasted.
class JoinCodeCapsValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        const JoinCodeCapsFormatter::Value formatted =
            JoinCodeCapsFormatter::formatEditUpdate({}, {.text = input, .selectionStart = pos, .selectionEnd = pos});
        input = formatted.text;
        return Acceptable;
    }
};

// A card's title block: a tile with the icon, the bold title and a small muted line under it.
QWidget* actionHeader(char16_t icon, const QString& title, const QString& line, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new GlyphTile(icon, 34, header), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = plainLabel(header, title);
    titleLabel->setObjectName(QStringLiteral("actionTitle"));
    auto* lineLabel = plainLabel(header, line);
    lineLabel->setObjectName(QStringLiteral("actionLine"));
    texts->addWidget(titleLabel);
    texts->addWidget(lineLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return header;
}

// A field (with its error under it) and its button: side by side from 460 px on, else the button
// under the field at full width. Its height follows its width, so it places its children itself.
class ActionRow final : public QWidget {
public:
    static constexpr int kGap = 12;
    static constexpr int kErrorGap = 4;

    ActionRow(QLineEdit* field, QLabel* error, QPushButton* button, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_field(field)
        , m_error(error)
        , m_button(button)
    {
        for (QWidget* child : std::initializer_list<QWidget*>{field, error, button})
            child->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Shows or hides the error under the field (none hides it).
    void setError(const std::optional<QString>& error)
    {
        m_error->setText(error.value_or(QString()));
        m_error->setVisible(error.has_value());
        updateGeometry();
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const Geometry g = geometryFor(width);
        return g.height;
    }
    QSize sizeHint() const override
    {
        const int width = m_field->sizeHint().width() + kGap + m_button->sizeHint().width();
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {m_button->sizeHint().width(), heightForWidth(m_button->sizeHint().width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    struct Geometry {
        QRect field, error, button;
        int height = 0;
    };

    Geometry geometryFor(int width) const
    {
        Geometry g;
        const bool wide = width >= kActionRowWideWidth;
        const QSize buttonHint = m_button->sizeHint().expandedTo(m_button->minimumSize());
        const int fieldWidth = wide ? std::max(0, width - kGap - buttonHint.width()) : width;
        const int fieldHeight = std::max(m_field->sizeHint().height(), m_field->minimumHeight());
        g.field = QRect(0, 0, fieldWidth, fieldHeight);
        int columnHeight = fieldHeight;
        if (!m_error->isHidden()) {
            const int errorHeight = std::max(m_error->heightForWidth(fieldWidth), m_error->sizeHint().height());
            g.error = QRect(0, fieldHeight + kErrorGap, fieldWidth, errorHeight);
            columnHeight += kErrorGap + errorHeight;
        }
        if (wide) {
            g.button = QRect(width - buttonHint.width(), 0, buttonHint.width(), buttonHint.height());
            g.height = std::max(columnHeight, buttonHint.height());
        } else {
            g.button = QRect(0, columnHeight + kGap, width, buttonHint.height());
            g.height = columnHeight + kGap + buttonHint.height();
        }
        return g;
    }

    void place()
    {
        const Geometry g = geometryFor(width());
        m_field->setGeometry(g.field);
        if (!m_error->isHidden())
            m_error->setGeometry(g.error);
        m_button->setGeometry(g.button);
    }

    QLineEdit* m_field;
    QLabel* m_error;
    QPushButton* m_button;
};

// A notice above the lobby's columns: a box tinted with the tone's colour, its icon, a bold title,
// the body, an optional action and a close button.
class NoticeCard final : public QWidget {
public:
    enum class Tone { info, warning };

    struct Config {
        Tone tone = Tone::info;
        char16_t icon = 0;
        QString body;
        QString actionLabel;
        std::function<void()> action;
        std::function<void()> dismiss;
    };

    NoticeCard(Config config, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_tone(config.tone)
        , m_icon(config.icon)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 8, 12);
        row->setSpacing(12);
        row->addSpacing(22 + 12); // the icon, painted, and its gap (a spacer item takes no layout spacing)
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        m_title = plainLabel(this);
        m_title->setObjectName(QStringLiteral("noticeTitle"));
        m_body = plainLabel(this, config.body);
        m_body->setObjectName(QStringLiteral("noticeBody"));
        column->addWidget(m_title);
        column->addWidget(m_body);
        if (!config.actionLabel.isEmpty() && config.action) {
            auto* action = new QPushButton(config.actionLabel, this);
            action->setObjectName(QStringLiteral("noticeAction"));
            action->setProperty("variant", QStringLiteral("outlined"));
            connect(action, &QPushButton::clicked, this, config.action);
            column->addWidget(action, 0, Qt::AlignLeft);
        }
        row->addLayout(column, 1);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("noticeDismiss"));
        close->setToolTip(Text::dismissButton());
        close->setAccessibleName(Text::dismissButton());
        close->setAutoRaise(true);
        close->setIcon(glyphIcon(glyph::kClose, 0xFFFFFFFF, 18));
        connect(close, &QToolButton::clicked, this, config.dismiss);
        row->addWidget(close, 0, Qt::AlignTop);
    }

    QLabel* title() const { return m_title; }

    void applyTheme()
    {
        const ui::AppTheme& theme = themeOf(this);
        styleLabel(m_title, theme.text.titleSmall, theme.colors.onSurface, true);
        styleLabel(m_body, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
        if (auto* close = findChild<QToolButton*>(QStringLiteral("noticeDismiss")))
            close->setIcon(glyphIcon(glyph::kClose, theme.colors.onSurfaceVariant, 18));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = themeOf(this);
        const quint32 tone = m_tone == Tone::warning ? theme.colors.error : theme.colors.onSurfaceVariant;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor::fromRgba(ui::withOpacity(tone, 0.35)), 1));
        p.setBrush(QColor::fromRgba(ui::withOpacity(tone, 0.08)));
        p.drawRoundedRect(box, ui::tokens::kCardRadius, ui::tokens::kCardRadius);
        ui::paintIcon(p, QRectF(14, 12, 22, 22), m_icon, 22, tone);
    }

private:
    Tone m_tone;
    char16_t m_icon;
    QLabel* m_title;
    QLabel* m_body;
};

QLineEdit* actionField(const QString& label, char16_t icon, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->addAction(glyphIcon(icon, 0xFFB0B0C0), QLineEdit::LeadingPosition);
    return field;
}

QLabel* errorLabel(QWidget* parent, const char* name)
{
    auto* label = plainLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->hide();
    return label;
}

QPushButton* filledButton(const QString& label, char16_t icon, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(glyphIcon(icon, 0xFFFFFFFF, 18));
    return button;
}

} // namespace

LobbyView::LobbyView(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_connection(inputs.connection)
    , m_roomList(inputs.roomList)
    , m_clock(inputs.clock)
{
    setObjectName(QStringLiteral("LobbyView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("lobbyScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    // The content: at most 1120 px wide, at the top centre, 20 px free at the bottom.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("lobbyPage"));
    page->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(16, 16, 16, 20);
    m_content = new QWidget(page);
    m_content->setObjectName(QStringLiteral("lobbyContent"));
    m_content->setMaximumWidth(kMaxContentWidth);
    // The content takes the window's width (up to its maximum); wrapped texts follow it, so what it
    // would like to be never widens the page past the window.
    m_content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    centring->addStretch(0);
    centring->addWidget(m_content, 1);
    centring->addStretch(0);
    m_scroll->setWidget(page);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    m_headline = plainLabel(m_content);
    m_headline->setObjectName(QStringLiteral("lobbyHeadline"));
    m_subtitle = plainLabel(m_content, Text::lobbySubtitle());
    m_subtitle->setObjectName(QStringLiteral("lobbySubtitle"));
    column->addWidget(m_headline);
    column->addSpacing(4);
    column->addWidget(m_subtitle);
    column->addSpacing(20);

    // The lost room's notice.
    auto* notice = new NoticeCard(
        {.tone = NoticeCard::Tone::info,
         .icon = glyph::kWifiOff,
         .body = Text::lobbyRoomEndedBody(),
         .actionLabel = Text::lobbyCreateAgain(),
         .action =
             [this] {
                 const auto lost = m_connection.value().lostRoomName();
                 if (!lost)
                     return;
                 m_connection.createRoom(lost->toStdString());
                 m_connection.clearLostRoom();
             },
         .dismiss = [this] { m_connection.clearLostRoom(); }},
        m_content);
    notice->setObjectName(QStringLiteral("lostRoomNotice"));
    m_lostNotice = notice;
    m_lostTitle = notice->title();
    column->addWidget(m_lostNotice);
    column->addSpacing(12);

    // Rooms and actions.
    auto* columnsHost = new QWidget(m_content);
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom, columnsHost);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(kColumnGap);
    column->addWidget(columnsHost);
    column->addStretch(1);

    // The rooms column.
    m_roomsColumn = new QWidget(columnsHost);
    m_roomsColumn->setObjectName(QStringLiteral("roomsColumn"));
    auto* rooms = new QVBoxLayout(m_roomsColumn);
    rooms->setContentsMargins(0, 0, 0, 0);
    rooms->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    m_roomsTitle = plainLabel(m_roomsColumn, Text::lobbyAvailableRooms());
    m_roomsTitle->setObjectName(QStringLiteral("roomsTitle"));
    m_liveCount = plainLabel(m_roomsColumn);
    m_liveCount->setObjectName(QStringLiteral("liveCount"));
    m_liveCount->setWordWrap(false);
    titleRow->addWidget(m_roomsTitle, 1);
    titleRow->addWidget(m_liveCount, 0, Qt::AlignRight | Qt::AlignVCenter);
    rooms->addLayout(titleRow);

    auto* emptyBody = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBody);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new ui::AppMark(64, false, ui::AppMarkStyle::studio, emptyBody), 0, Qt::AlignHCenter);
    auto* emptyTitle = plainLabel(emptyBody, Text::lobbyNoRooms());
    emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    emptyTitle->setAlignment(Qt::AlignHCenter);
    auto* emptyHint = plainLabel(emptyBody, Text::lobbyNoRoomsHint());
    emptyHint->setObjectName(QStringLiteral("emptyHint"));
    emptyHint->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(emptyHint);
    emptyColumn->addStretch(1);
    m_emptyCard = new ui::AppCard(emptyBody, {}, m_roomsColumn);
    m_emptyCard->setObjectName(QStringLiteral("emptyRoomsCard"));
    rooms->addWidget(m_emptyCard);

    m_cardList = new QWidget(m_roomsColumn);
    m_cardList->setObjectName(QStringLiteral("roomCards"));
    m_cardLayout = new QVBoxLayout(m_cardList);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(kCardGap);
    rooms->addWidget(m_cardList);
    rooms->addStretch(1);
    m_columns->addWidget(m_roomsColumn, 1);

    // The actions column: start a room, then join one.
    m_actionsColumn = new QWidget(columnsHost);
    m_actionsColumn->setObjectName(QStringLiteral("actionsColumn"));
    auto* actions = new QVBoxLayout(m_actionsColumn);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(kActionGap);

    auto* createBody = new QWidget;
    auto* createColumn = new QVBoxLayout(createBody);
    createColumn->setContentsMargins(0, 0, 0, 0);
    createColumn->setSpacing(16);
    createColumn->addWidget(actionHeader(glyph::kAddRoom, Text::lobbyStartRoom(), Text::lobbyStartRoomHint(), createBody));
    m_roomName = actionField(Text::roomNameLabel(), glyph::kMeetingRoom, createBody);
    m_roomName->setObjectName(QStringLiteral("roomName"));
    m_createError = errorLabel(createBody, "createError");
    m_createButton = filledButton(Text::lobbyCreateButton(), glyph::kAdd, "create", createBody);
    m_createRow = new ActionRow(m_roomName, m_createError, m_createButton, createBody);
    createColumn->addWidget(m_createRow);
    auto* createCard = new ui::AppCard(createBody, {}, m_actionsColumn);
    createCard->setObjectName(QStringLiteral("createRoomCard"));
    actions->addWidget(createCard);

    auto* joinBody = new QWidget;
    auto* joinColumn = new QVBoxLayout(joinBody);
    joinColumn->setContentsMargins(0, 0, 0, 0);
    joinColumn->setSpacing(16);
    joinColumn->addWidget(actionHeader(glyph::kLogin, Text::lobbyJoinTitle(), Text::lobbyJoinHint(), joinBody));
    m_joinField = actionField(Text::lobbyJoinFieldLabel(), glyph::kTag, joinBody);
    m_joinField->setObjectName(QStringLiteral("joinField"));
    m_joinField->setValidator(new JoinCodeCapsValidator(m_joinField));
    m_joinField->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_joinError = errorLabel(joinBody, "joinError");
    m_joinButton = filledButton(Text::joinRoomButton(), glyph::kLogin, "join", joinBody);
    m_joinRow = new ActionRow(m_joinField, m_joinError, m_joinButton, joinBody);
    joinColumn->addWidget(m_joinRow);
    auto* joinCard = new ui::AppCard(joinBody, {}, m_actionsColumn);
    joinCard->setObjectName(QStringLiteral("manualJoinCard"));
    actions->addWidget(joinCard);
    actions->addStretch(1);
    m_columns->addWidget(m_actionsColumn);

    connect(m_createButton, &QPushButton::clicked, this, &LobbyView::create);
    connect(m_roomName, &QLineEdit::returnPressed, this, &LobbyView::create);
    connect(m_roomName, &QLineEdit::textChanged, this, [this] { setCreateError(std::nullopt); });
    connect(m_joinButton, &QPushButton::clicked, this, &LobbyView::joinById);
    connect(m_joinField, &QLineEdit::returnPressed, this, &LobbyView::joinById);
    connect(m_joinField, &QLineEdit::textChanged, this, [this](const QString& text) {
        setJoinError(std::nullopt);
        // A typed code joins as soon as it is complete.
        if (isCompleteJoinCode(text))
            joinById();
    });

    connect(&m_connection, &StateHolder::changed, this, &LobbyView::refreshSession);
    connect(&m_roomList, &StateHolder::changed, this, &LobbyView::syncRooms);

    refreshSession();
    syncRooms();
    updateLayoutMode();
    updateTabOrder();
}

LobbyView::~LobbyView() = default;

QString LobbyView::headline() const
{
    return m_headline->text();
}

void LobbyView::refreshSession()
{
    refreshHeadline();
    const auto& lost = m_connection.value().lostRoomName();
    if (lost)
        m_lostTitle->setText(Text::lobbyRoomEndedTitle(*lost));
    m_lostNotice->setVisible(lost.has_value());
}

void LobbyView::refreshHeadline()
{
    const auto& user = m_connection.value().user();
    const std::optional<QString> name = user ? firstName(QString::fromStdString(user->displayName())) : std::nullopt;
    const int hour = QDateTime::fromMSecsSinceEpoch(m_clock.wallMs()).time().hour();
    const QString text = lobbyHeadline(name, hour);
    if (m_headline->text() != text)
        m_headline->setText(text);
}

void LobbyView::syncRooms()
{
    const protocol::PtrList<protocol::RoomSummary>& list = m_roomList.list();
    const bool any = !list.empty();
    m_emptyCard->setVisible(!any);
    m_cardList->setVisible(any);
    m_liveCount->setVisible(any);
    if (any)
        m_liveCount->setText(Text::lobbyLiveRooms(static_cast<qint64>(list.size())));

    // Cards are kept by room id (a repeated id gets a card of its own); cards of rooms that left go
    // first, so the cards that stay move only when the order itself changed.
    std::vector<std::string> keys;
    keys.reserve(list.size());
    std::set<std::string> wanted;
    for (const auto& room : list) {
        std::string key = room->id();
        for (int n = 1; wanted.count(key); ++n)
            key = room->id() + '\x1f' + std::to_string(n);
        wanted.insert(key);
        keys.push_back(std::move(key));
    }
    bool reordered = false;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_cards.erase(it);
        reordered = true;
    }
    for (std::size_t index = 0; index < list.size(); ++index) {
        QWidget*& card = m_cards[keys[index]];
        if (!card) {
            auto* body = new RoomCardBody;
            card = new ui::AppCard(body, {.padding = QMargins(14, 12, 12, 12), .onTap = [this, body] { m_connection.joinRoom(body->roomId()); }},
                                   m_cardList);
            card->setObjectName(QStringLiteral("roomCard"));
        }
        auto* body = static_cast<RoomCardBody*>(static_cast<ui::AppCard*>(card)->child());
        if (body->setRoom(*list[index]))
            card->setAccessibleName(body->name() + QStringLiteral(", ") + body->line());
        if (m_cardLayout->indexOf(card) != static_cast<int>(index)) {
            reordered = true;
            m_cardLayout->removeWidget(card);
            m_cardLayout->insertWidget(static_cast<int>(index), card);
        }
        card->setVisible(true);
    }
    if (reordered)
        updateTabOrder();
}

void LobbyView::updateTabOrder()
{
    // Reading order: the notice, the room cards as listed, then the two action cards.
    std::vector<QWidget*> chain;
    for (auto* button : m_lostNotice->findChildren<QAbstractButton*>())
        chain.push_back(button);
    for (int i = 0; i < m_cardLayout->count(); ++i) {
        if (QWidget* card = m_cardLayout->itemAt(i)->widget())
            chain.push_back(card);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{m_roomName, m_createButton, m_joinField, m_joinButton})
        chain.push_back(widget);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void LobbyView::updateLayoutMode()
{
    const bool wide = width() >= kSideBySideWidth;
    if (wide == m_sideBySide && m_columns->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_sideBySide = wide;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_columns->setContentsMargins(0, wide ? 12 : 0, 0, 0);
    if (wide) {
        m_actionsColumn->setFixedWidth(kActionsWidth);
    } else {
        m_actionsColumn->setMinimumWidth(0);
        m_actionsColumn->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_emptyCard->setMinimumHeight(wide ? 300 : 200);
}

void LobbyView::create()
{
    const std::optional<QString> name = roomNameToCreate(m_roomName->text());
    if (!name) {
        setCreateError(Text::lobbyNameRequired());
        m_roomName->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_connection.createRoom(name->toStdString());
}

void LobbyView::joinById()
{
    const JoinRequest request = joinRequestOf(m_joinField->text());
    if (!request.roomId) {
        setJoinError(request.error);
        m_joinField->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_connection.joinRoom(request.roomId->toStdString());
    m_joinField->clear();
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
}

// A field's error is its description to assistive technology, and is announced when it appears.
void LobbyView::announceFieldError(QWidget* field, const std::optional<QString>& error)
{
    field->setAccessibleDescription(error.value_or(QString()));
    if (error && field->isVisible()) {
        QAccessibleEvent event(field, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void LobbyView::setCreateError(const std::optional<QString>& error)
{
    if (!error && !m_hasCreateError)
        return;
    m_hasCreateError = error.has_value();
    static_cast<ActionRow*>(m_createRow)->setError(error);
    announceFieldError(m_roomName, error);
}

void LobbyView::setJoinError(const std::optional<QString>& error)
{
    if (!error && !m_hasJoinError)
        return;
    m_hasJoinError = error.has_value();
    static_cast<ActionRow*>(m_joinRow)->setError(error);
    announceFieldError(m_joinField, error);
}

void LobbyView::applyTheme()
{
    const ui::AppTheme& theme = themeOf(this);
    styleLabel(m_headline, theme.text.headlineMedium, theme.colors.onSurface, true);
    styleLabel(m_subtitle, theme.text.bodyLarge, theme.colors.onSurfaceVariant);
    styleLabel(m_roomsTitle, theme.text.titleMedium, theme.colors.onSurface, true);
    styleLabel(m_liveCount, theme.text.labelLarge, theme.colors.primary);
    styleLabel(m_createError, theme.text.bodySmall, theme.colors.error);
    styleLabel(m_joinError, theme.text.bodySmall, theme.colors.error);
    for (auto* label : findChildren<QLabel*>(QStringLiteral("actionTitle")))
        styleLabel(label, theme.text.titleSmall, theme.colors.onSurface, true);
    for (auto* label : findChildren<QLabel*>(QStringLiteral("actionLine")))
        styleLabel(label, theme.text.bodySmall, theme.colors.onSurfaceVariant);
    for (auto* label : findChildren<QLabel*>(QStringLiteral("emptyTitle")))
        styleLabel(label, theme.text.titleMedium, theme.colors.onSurface, true);
    for (auto* label : findChildren<QLabel*>(QStringLiteral("emptyHint")))
        styleLabel(label, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
    static_cast<NoticeCard*>(m_lostNotice)->applyTheme();
    // The style sheet's paddings are known once polished; a card never squeezes its controls below them.
    for (QWidget* control : std::initializer_list<QWidget*>{m_roomName, m_joinField, m_createButton, m_joinButton}) {
        control->ensurePolished();
        control->setMinimumHeight(control->sizeHint().height());
    }
    for (auto* field : {m_roomName, m_joinField}) {
        const QList<QAction*> fieldActions = field->actions();
        if (!fieldActions.isEmpty())
            fieldActions.first()->setIcon(
                glyphIcon(field == m_roomName ? glyph::kMeetingRoom : glyph::kTag, theme.colors.onSurfaceVariant));
    }
}

void LobbyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
}

void LobbyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyTheme();
    // The part of the day is read whenever the lobby comes into view; no timer refreshes it.
    refreshHeadline();
}

} // namespace fc::screens
