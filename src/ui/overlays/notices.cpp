/*
 * Shows short messages in a rounded bar at the bottom of a window and fades them out again.
 * showAppSnackBar logs the message, asks noticeIsShown whether it belongs on screen and passes it
 * to the NoticeHost found by walking up from the asking widget. The host tracks a single current
 * bar: show() dismisses the old one before it makes the next, and the bar's signals come back to
 * the host, which decides what happens. A dismissed bar stops being current at once, but stays
 * visible until its fade ends and deletes it.
 */
#include "ui/overlays/notices.h"

#include "l10n/app_localizations.h"
#include "ui/components/component_rules.h"

#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/theme_tokens.h"
#include "util/log.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace fc::ui {

namespace {
constexpr int kIconSize = 18;
constexpr int kIconGap = 10;
constexpr int kSwipeDistance = 80;
constexpr Millis kExitDuration{150};

// HexArgb writes the alpha first, so 0x80FF0000 becomes "#80ff0000", the order Qt style sheets
// expect.
QString colorCss(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }
} // namespace

NoticeBar::NoticeBar(const QString& message, const SnackBarOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_tone(options.tone)
{
    setObjectName(QStringLiteral("notice"));
    const NoticeColors c = colors();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(0);
    if (m_tone == AppToast::error) {
        auto* icon = new QLabel(QString(QChar(icons::kErrorOutline)), this);
        icon->setObjectName(QStringLiteral("noticeIcon"));
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(kIconSize);
        icon->setFont(font);
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(c.foreground)));
        row->addWidget(icon);
        row->addSpacing(kIconGap);
    }
    // A message may carry a name or a server's text of any length: its head is what is laid out.
    auto* text = new QLabel(layoutText(message), this);
    text->setObjectName(QStringLiteral("noticeMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // With the row's margins of 6 above and below, a message of one line makes a bar at least 48
    // pixels high.
    text->setMinimumHeight(36);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(c.foreground)));
    row->addWidget(text, 1);
    if (options.actionLabel) {
        auto* action = new QPushButton(*options.actionLabel, this);
        action->setObjectName(QStringLiteral("noticeAction"));
        action->setProperty("variant", QStringLiteral("text"));
        action->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(c.action)));
        connect(action, &QPushButton::clicked, this, &NoticeBar::actionPressed);
        row->addWidget(action);
    } else {
        row->addSpacing(8);
    }
}

NoticeColors NoticeBar::colors() const
{
    return noticeColors(themeOf(this), m_tone);
}

void NoticeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colors().background));
    p.drawRoundedRect(QRectF(rect()), tokens::kNoticeRadius, tokens::kNoticeRadius);
}

void NoticeBar::mousePressEvent(QMouseEvent* event)
{
    m_pressX = event->position().x();
}

void NoticeBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the horizontal distance counts, in either direction: a press at 200 released at 120 or
    // at 280 is a swipe, one released at 121 is not.
    if (std::abs(event->position().x() - m_pressX) >= kSwipeDistance)
        emit swipedAway();
}

NoticeHost::NoticeHost(QWidget* root, Scheduler& scheduler, AnimationDriver& driver)
    : QObject(root)
    , m_root(root)
    , m_scheduler(scheduler)
    , m_driver(driver)
{
    setObjectName(QStringLiteral("noticeHost"));
    root->installEventFilter(this);
}

NoticeHost::~NoticeHost() = default;

NoticeHost* NoticeHost::of(const QWidget* context)
{
    // The host is a direct child of its root, so each ancestor is asked for direct children only
    // and the nearest host wins.
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* host = w->findChild<NoticeHost*>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    return nullptr;
}

void NoticeHost::show(const QString& message, const SnackBarOptions& options)
{
    // This also drops the old notice's timer, which would otherwise close the new notice early.
    dismiss();
    auto* bar = new NoticeBar(message, options, m_root);
    m_current = bar;
    // Copied because `options` is the caller's and may be gone by the time the button is pressed.
    const std::function<void()> onAction = options.onAction;
    connect(bar, &NoticeBar::actionPressed, this, [this, onAction] {
        // Dismissed before the action runs: a notice that the action shows itself would otherwise
        // be the one taken away.
        dismiss();
        if (onAction)
            onAction();
    });
    connect(bar, &NoticeBar::swipedAway, this, &NoticeHost::dismiss);
    place(bar);
    bar->show();
    bar->raise();
    if (!options.actionLabel)
        m_autoClose = m_scheduler.singleShot(kNoticeAutoClose, [this] { dismiss(); });
}

void NoticeHost::dismiss()
{
    m_autoClose.reset();
    NoticeBar* bar = m_current;
    // Cleared before the fade starts, so a second dismiss() or a resize leaves the fading bar
    // alone.
    m_current = nullptr;
    if (!bar)
        return;
    auto* effect = new QGraphicsOpacityEffect(bar);
    bar->setGraphicsEffect(effect);
    // The bar can be deleted with its root during the fade; the effect belongs to the bar, so the
    // guard is checked before either is touched.
    QPointer<NoticeBar> guard(bar);
    // Finished fades are dropped here, at the next dismissal, not from inside their own callback.
    std::erase_if(m_exits, [](const auto& a) { return !a->isRunning(); });
    m_exits.push_back(m_driver.animate(kExitDuration, Easing::easeInOutCubic, [guard, effect](double t) {
        if (!guard)
            return;
        effect->setOpacity(1 - t);
        if (t >= 1.0)
            guard->deleteLater();
    }));
}

void NoticeHost::place(NoticeBar* bar) const
{
    const NoticeMargins m = noticeMargins(m_root->width());
    const int width = qMax(0, m_root->width() - m.left - m.right);
    // heightForWidth gives -1 when the height does not depend on the width; the size hint stands
    // in then.
    const int height = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
    bar->setGeometry(m.left, m_root->height() - m.bottom - height, width, height);
}

bool NoticeHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_root && event->type() == QEvent::Resize && m_current)
        place(m_current);
    return QObject::eventFilter(watched, event);
}

void showAppSnackBar(const QWidget* context, const QString& message, const SnackBarOptions& options)
{
    log::line(noticeLogLine(options.tone, message));
    if (!noticeIsShown(options.tone, options.actionLabel.has_value()))
        return;
    if (NoticeHost* host = NoticeHost::of(context))
        host->show(message, options);
}

void showRoomChangeNotSaved(const QWidget* context)
{
    SnackBarOptions options;
    options.tone = AppToast::error;
    showAppSnackBar(context, l10n::AppLocalizations::roomChangeNotSaved(), options);
}

} // namespace fc::ui
