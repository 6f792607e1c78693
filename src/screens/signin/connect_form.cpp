#include "screens/signin/connect_form.h"

#include "l10n/app_localizations.h"
#include "services/rest/api_client.h"
#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "services/signin/auth_service.h"
#include "services/update/app_version.h"
#include "session/connection_controller.h"
#include "state/server_url_notifier.h"
#include "ui/components/app_mark.h"
#include "ui/components/theme_scope.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/server_address.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

#ifdef __GNUG__
#include <cxxabi.h>
#include <cstdlib>
#endif

#include <algorithm>
#include <functional>
#include <utility>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;

// Glyphs of the Material Icons font used here.
constexpr char16_t kExpandMore = 0xE5CF;
constexpr char16_t kExpandLess = 0xE5CE;
constexpr char16_t kServer = 0xE875;   // dns
constexpr char16_t kPerson = 0xE7FD;
constexpr char16_t kBolt = 0xE3E7;     // flash_on
constexpr char16_t kClose = 0xE5CD;

constexpr int kHeaderSideBySide = 320; // narrower headers put the mark above the title
constexpr int kCardPadding = 24;
constexpr int kCardRadius = 20;
constexpr int kShadowReach = 14;

const ui::AppTheme& theme(const QWidget* w)
{
    return ui::themeOf(w);
}

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

QIcon glyphIcon(char16_t glyph, int size, quint32 color)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ui::paintIcon(painter, QRectF(0, 0, size, size), glyph, size, color);
    painter.end();
    return QIcon(pixmap);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // server messages and names are never markup
    label->setWordWrap(true);
    return label;
}

void styleText(QLabel* label, const ui::TextStyle& style, quint32 color)
{
    label->setFont(style.font());
    // The application's style sheet colours every label; a sheet of the label's own wins over it.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(argb(color).name(QColor::HexArgb)));
}

// ---- the brand logos ----------------------------------------------------------------------------

// The four-colour G in its 48-unit design box.
void paintGoogleG(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 48.0, box.height() / 48.0);
    painter.setPen(Qt::NoPen);

    QPainterPath red;
    red.moveTo(24, 9.5);
    red.cubicTo(27.54, 9.5, 30.71, 10.72, 33.21, 13.1);
    red.lineTo(40.06, 6.25);
    red.cubicTo(35.9, 2.38, 30.47, 0, 24, 0);
    red.cubicTo(14.62, 0, 6.51, 5.38, 2.56, 13.22);
    red.lineTo(10.54, 19.41);
    red.cubicTo(12.43, 13.72, 17.74, 9.5, 24, 9.5);
    red.closeSubpath();
    painter.fillPath(red, argb(0xFFEA4335));

    QPainterPath blue;
    blue.moveTo(46.98, 24.55);
    blue.cubicTo(46.98, 22.98, 46.83, 21.46, 46.6, 20);
    blue.lineTo(24, 20);
    blue.lineTo(24, 29.02);
    blue.lineTo(36.94, 29.02);
    blue.cubicTo(36.36, 31.98, 34.68, 34.5, 32.16, 36.2);
    blue.lineTo(39.89, 42.2);
    blue.cubicTo(44.4, 38.02, 46.98, 31.84, 46.98, 24.55);
    blue.closeSubpath();
    painter.fillPath(blue, argb(0xFF4285F4));

    QPainterPath yellow;
    yellow.moveTo(10.53, 28.59);
    yellow.cubicTo(10.05, 27.14, 9.77, 25.6, 9.77, 24);
    yellow.cubicTo(9.77, 22.4, 10.04, 20.86, 10.53, 19.41);
    yellow.lineTo(2.55, 13.22);
    yellow.cubicTo(0.92, 16.46, 0, 20.12, 0, 24);
    yellow.cubicTo(0, 27.88, 0.92, 31.54, 2.56, 34.78);
    yellow.lineTo(10.53, 28.59);
    yellow.closeSubpath();
    painter.fillPath(yellow, argb(0xFFFBBC05));

    QPainterPath green;
    green.moveTo(24, 48);
    green.cubicTo(30.48, 48, 35.93, 45.87, 39.89, 42.19);
    green.lineTo(32.16, 36.19);
    green.cubicTo(30.01, 37.64, 27.24, 38.49, 24, 38.49);
    green.cubicTo(17.74, 38.49, 12.43, 34.27, 10.53, 28.58);
    green.lineTo(2.55, 34.77);
    green.cubicTo(6.51, 42.62, 14.62, 48, 24, 48);
    green.closeSubpath();
    painter.fillPath(green, argb(0xFF34A853));
    painter.restore();
}

// The apple with its leaf, black, in a 24-unit box.
void paintAppleLogo(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPainterPath apple;
    apple.moveTo(12, 7.2);
    apple.cubicTo(13.4, 6.2, 15.6, 5.8, 17.2, 7.0);
    apple.cubicTo(18.1, 7.6, 18.7, 8.4, 19.0, 9.1);
    apple.cubicTo(17.4, 10.1, 16.7, 11.8, 16.9, 13.5);
    apple.cubicTo(17.1, 15.2, 18.1, 16.4, 19.5, 16.9);
    apple.cubicTo(19.0, 18.4, 18.2, 19.9, 17.2, 21.0);
    apple.cubicTo(16.3, 22.0, 15.3, 22.6, 14.2, 22.4);
    apple.cubicTo(13.3, 22.2, 12.8, 21.8, 12.0, 21.8);
    apple.cubicTo(11.2, 21.8, 10.7, 22.2, 9.8, 22.4);
    apple.cubicTo(8.7, 22.6, 7.7, 22.0, 6.8, 21.0);
    apple.cubicTo(4.9, 18.9, 3.9, 15.6, 4.3, 12.6);
    apple.cubicTo(4.6, 10.1, 6.1, 7.4, 8.6, 7.0);
    apple.cubicTo(9.9, 6.8, 11.0, 7.5, 12.0, 7.2);
    apple.closeSubpath();
    QPainterPath leaf;
    leaf.moveTo(12.2, 6.2);
    leaf.cubicTo(12.1, 4.3, 13.6, 2.4, 15.6, 2.0);
    leaf.cubicTo(15.8, 4.0, 14.2, 6.0, 12.2, 6.2);
    leaf.closeSubpath();
    painter.fillPath(apple, Qt::black);
    painter.fillPath(leaf, Qt::black);
    painter.restore();
}

// ---- parts of the form ----------------------------------------------------------------------------

// The brand buttons' common look: a white pill with a thin outline, logo and label centred; 58 %
// opacity while it has no action.
class BrandedSignInButton final : public QAbstractButton {
public:
    using PaintLogo = void (*)(QPainter&, const QRectF&);

    BrandedSignInButton(const QString& label, PaintLogo logo, int logoSize, quint32 labelColor, quint32 outline, QWidget* parent)
        : QAbstractButton(parent)
        , m_logo(logo)
        , m_logoSize(logoSize)
        , m_labelColor(labelColor)
        , m_outline(outline)
    {
        setText(label);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont font = this->font();
        font.setPixelSize(15);
        font.setWeight(QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
        setFont(font);
    }

    QSize sizeHint() const override
    {
        const int textWidth = fontMetrics().horizontalAdvance(text());
        return {m_logoSize + 12 + textWidth + 48, kHeight};
    }
    QSize minimumSizeHint() const override { return {m_logoSize + 48, kHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.58);
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = pill.height() / 2;
        painter.setPen(QPen(argb(m_outline), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(pill, radius, radius);
        if (isDown() || (underMouse() && isEnabled())) {
            QColor overlay = argb(m_labelColor);
            overlay.setAlphaF(isDown() ? 0.08 : 0.04);
            painter.setPen(Qt::NoPen);
            painter.setBrush(overlay);
            painter.drawRoundedRect(pill, radius, radius);
        }
        if (hasFocus()) {
            painter.setPen(QPen(argb(theme(this).colors.primary), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(pill.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
        }

        const int gap = 12;
        const int room = width() - 48 - m_logoSize - gap;
        const QString label = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
        const int textWidth = fontMetrics().horizontalAdvance(label);
        const double left = (width() - (m_logoSize + gap + textWidth)) / 2.0;
        m_logo(painter, QRectF(left, (height() - m_logoSize) / 2.0, m_logoSize, m_logoSize));
        painter.setPen(argb(m_labelColor));
        painter.setFont(font());
        painter.drawText(QRectF(left + m_logoSize + gap, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void enterEvent(QEnterEvent* event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    static constexpr int kHeight = 48;
    PaintLogo m_logo;
    int m_logoSize;
    quint32 m_labelColor;
    quint32 m_outline;
};

// The small centred "Advanced" link with its chevron.
class DevModeToggle final : public QAbstractButton {
public:
    explicit DevModeToggle(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setOpen(bool open)
    {
        m_open = open;
        setText(open ? Text::hideAdvanced() : Text::showAdvanced());
        updateGeometry();
        update();
    }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 18 + 4 + 16, 36}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ui::AppTheme& t = theme(this);
        const quint32 color = t.accent.accentText;
        if (hasFocus() || isDown()) {
            QColor ring = argb(color);
            ring.setAlphaF(hasFocus() ? 0.18 : 0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ring);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        ui::paintIcon(painter, QRectF(8, 0, 18, height()), m_open ? kExpandLess : kExpandMore, 18, color);
        painter.setPen(argb(color));
        painter.setFont(font());
        painter.drawText(QRectF(8 + 18 + 4, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    bool m_open = false;
};

// The header: the mark beside the two lines, or above them on a narrow card.
class Header final : public QWidget {
public:
    explicit Header(QWidget* parent) : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_mark = new ui::AppMark(44, false, ui::AppMarkStyle::studio, this);
        auto* lines = new QWidget(this);
        auto* column = new QVBoxLayout(lines);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        title = plainLabel(Text::signInTitle(), lines);
        title->setObjectName(QStringLiteral("signInTitle"));
        subtitle = plainLabel(Text::signInSubtitle(), lines);
        column->addWidget(title);
        column->addWidget(subtitle);
        m_layout->addWidget(m_mark, 0, Qt::AlignVCenter | Qt::AlignLeft);
        m_layout->addWidget(lines, 1);
        arrange(width());
    }

    QLabel* title;
    QLabel* subtitle;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        arrange(width());
        QWidget::resizeEvent(event);
    }

private:
    void arrange(int available)
    {
        const bool sideBySide = available >= kHeaderSideBySide;
        m_layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(sideBySide ? 14 : 12);
        m_layout->setAlignment(m_mark, sideBySide ? (Qt::AlignVCenter | Qt::AlignLeft) : (Qt::AlignTop | Qt::AlignLeft));
    }

    QBoxLayout* m_layout;
    ui::AppMark* m_mark;
};

// The failure banner in the error tone: icon, the text (plain) and a dismiss action.
class ErrorBanner final : public QWidget {
public:
    ErrorBanner(QWidget* parent, std::function<void()> onDismiss) : QWidget(parent)
    {
        setObjectName(QStringLiteral("errorBanner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 6, 8);
        row->setSpacing(10);
        m_icon = new QLabel(this);
        m_icon->setFixedSize(20, 20);
        text = plainLabel(QString(), this);
        text->setObjectName(QStringLiteral("errorText"));
        m_dismiss = new QToolButton(this);
        m_dismiss->setObjectName(QStringLiteral("dismissError"));
        m_dismiss->setAccessibleName(Text::dismissButton());
        m_dismiss->setToolTip(Text::dismissButton());
        m_dismiss->setIconSize(QSize(18, 18));
        row->addWidget(m_icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        row->addWidget(m_dismiss, 0, Qt::AlignTop);
        connect(m_dismiss, &QToolButton::clicked, this, std::move(onDismiss));
    }

    void applyTheme()
    {
        const ui::AppTheme& t = theme(this);
        styleText(text, t.text.bodyMedium, t.colors.onErrorContainer);
        QPixmap icon(40, 40);
        icon.setDevicePixelRatio(2.0);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        ui::paintIcon(painter, QRectF(0, 0, 20, 20), ui::icons::kErrorOutline, 20, t.colors.onErrorContainer);
        painter.end();
        m_icon->setPixmap(icon);
        m_dismiss->setIcon(glyphIcon(kClose, 18, t.colors.onErrorContainer));
    }

    QLabel* text;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(argb(theme(this).colors.errorContainer));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QLabel* m_icon;
    QToolButton* m_dismiss;
};

// The card: a rounded surface with a soft shadow, painted in the margin kShadowReach around it.
class FormCard final : public QWidget {
public:
    explicit FormCard(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("signInCard"));
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(kShadowReach, kShadowReach / 2.0, -kShadowReach, -kShadowReach * 1.5);
        // A soft shadow: rings of falling opacity, a little lower than the card.
        painter.setPen(Qt::NoPen);
        constexpr int kRings = 7;
        for (int i = kRings; i >= 1; --i) {
            const double grow = kShadowReach * i / double(kRings);
            painter.setBrush(QColor(0, 0, 0, 10));
            painter.drawRoundedRect(card.adjusted(-grow, -grow / 2, grow, grow * 1.2), kCardRadius + grow, kCardRadius + grow);
        }
        const ui::AppTheme& t = theme(this);
        painter.setBrush(argb(t.colors.surfaceContainer));
        painter.setPen(QPen(argb(t.colors.outlineVariant), 1));
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }
};

QString errorTextOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SignInException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// What the failure was, as far as it can be told after it was caught: its type. (C++ keeps no
// trace of where an exception was raised.)
QString currentErrorType()
{
#ifdef __GNUG__
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        const QString text = QString::fromLatin1(status == 0 && name ? name : type->name());
        std::free(name);
        return text;
    }
#endif
    return QStringLiteral("unknown exception type");
}

// Logs the failure and replaces the error file with it; a file that cannot be written is ignored.
void recordSignInFailure(const QString& path, const QString& provider, const QString& error, const QString& detail)
{
    log::line(QStringLiteral("[signin] %1 failed: %2").arg(provider, error));
    writeSignInFailure(path, provider, error, detail);
}

} // namespace

bool writeSignInFailure(const QString& path, const QString& provider, const QString& error, const QString& detail)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const QString record = stamp + QStringLiteral(" provider=") + provider + QLatin1Char('\n') + error + QLatin1Char('\n') + detail + QLatin1Char('\n');
    file.write(record.toUtf8());
    return file.commit();
}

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
    pageLayout->setContentsMargins(kCardMargin - kShadowReach, kCardMargin - kShadowReach, kCardMargin - kShadowReach,
                                   kCardMargin - kShadowReach);
    pageLayout->addStretch(1);
    auto* card = new FormCard(page);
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
                m_card->setFixedWidth(std::clamp(available, 0, kMaxCardWidth) + 2 * kShadowReach);
            }
            return false;
        }

    private:
        QWidget* m_card;
    };
    scroll->viewport()->installEventFilter(new WidthFollower(card, scroll));
    card->setFixedWidth(kMaxCardWidth + 2 * kShadowReach);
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
    column->setContentsMargins(kShadowReach + kCardPadding, kShadowReach / 2 + kCardPadding, kShadowReach + kCardPadding,
                               kShadowReach * 3 / 2 + kCardPadding - 8);
    column->setSpacing(12);

    auto* header = new Header(card);
    column->addWidget(header);
    column->addSpacing(12);

    m_google = new BrandedSignInButton(Text::googleSignInButton(), paintGoogleG, 20, 0xFF1F1F1F, 0xFF747775, card);
    m_google->setObjectName(QStringLiteral("googleSignIn"));
    m_apple = new BrandedSignInButton(Text::appleSignInButton(), paintAppleLogo, 22, 0xFF000000, 0xFFFFFFFF, card);
    m_apple->setObjectName(QStringLiteral("appleSignIn"));
    column->addWidget(m_google);
    column->addWidget(m_apple);

    auto* banner = new ErrorBanner(card, [this] { setError(std::nullopt); });
    m_banner = banner;
    m_bannerText = banner->text;
    column->addWidget(m_banner);

    auto* toggle = new DevModeToggle(card);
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
        auto* caption = plainLabel(label, m_advancedSection);
        auto* edit = new QLineEdit(m_advancedSection);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(label);
        edit->setAccessibleDescription(note);
        caption->setBuddy(edit);
        edit->addAction(glyphIcon(glyph, 20, theme(this).colors.onSurfaceVariant), QLineEdit::LeadingPosition);
        auto* error = plainLabel(QString(), m_advancedSection);
        error->setVisible(false);
        auto* hint = plainLabel(note, m_advancedSection);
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
    m_serverField = field(Text::serverUrlLabel(), Text::serverUrlNote(), kServer, "serverField", &serverCaption, &serverNote,
                          &m_serverError);
    advanced->addSpacing(8);
    m_nameField = field(Text::devDisplayNameLabel(), Text::devDisplayNameNote(), kPerson, "displayNameField", &nameCaption, &nameNote,
                        &m_nameError);
    m_serverError->setObjectName(QStringLiteral("serverFieldError"));
    m_nameError->setObjectName(QStringLiteral("displayNameError"));
    advanced->addSpacing(10);
    m_devButton = new QPushButton(glyphIcon(kBolt, 18, theme(this).accent.accentText), Text::devUserButton(), m_advancedSection);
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

    // Colours and fonts of the theme in scope.
    const ui::AppTheme& t = theme(this);
    styleText(header->title, t.text.titleLarge, t.colors.onSurface);
    styleText(header->subtitle, t.text.bodySmall, t.colors.onSurfaceVariant);
    for (QLabel* caption : {serverCaption, nameCaption})
        styleText(caption, t.text.labelMedium, t.colors.onSurfaceVariant);
    for (QLabel* note : {serverNote, nameNote})
        styleText(note, t.text.bodySmall, t.colors.onSurfaceVariant);
    for (QLabel* error : {m_serverError, m_nameError})
        styleText(error, t.text.bodySmall, t.colors.error);
    styleText(version, t.text.bodySmall, t.colors.onSurfaceVariant);
    toggle->setFont(t.text.labelLarge.font());
    banner->applyTheme();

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
    static_cast<DevModeToggle*>(m_toggle)->setOpen(m_advanced);
    m_advancedSection->setVisible(m_advanced);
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
        // Two statements: g++ 12 mis-builds a co_await in each arm of a conditional expression.
        std::optional<Session> session;
        if (provider == Provider::google)
            session.emplace(co_await auth.signInWithGoogle(base));
        else
            session.emplace(co_await auth.signInWithApple(base));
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
