/*
 * Draws two floating pills that mirror state held elsewhere: the upload queue and the library's
 * running operation. Each constructor builds the row of child widgets, subscribes to its source's
 * change signal and calls refresh once for the state already there. refresh turns the source's
 * value into a small view struct and sets texts, visibility and size from it; paintEvent then
 * draws only the pill behind the children. The button handlers act on the queue alone, and the
 * pill follows through the change signal.
 */
#include "screens/library/browse/upload_chips.h"

#include "l10n/library_upload_texts.h"
#include "l10n/message_format.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/loading/progress_spinner.h"
#include "ui/components/theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace fc::screens {

using l10n::LibraryUploadTexts;

namespace {

// Has to stay in step with the margins: the layouts and both paintEvent functions repeat the same
// outer space of 6 left and right, 4 above and 8 below for the shadow.
constexpr double kUploadChipRadius = 24;
constexpr int kUploadTextWidth = 360;
constexpr int kBusyTextWidth = 320;
constexpr int kChipMarkSize = 18;

// A raised pill: a soft shadow under a rounded fill.
void paintPill(QPainter& painter, const QRectF& pill, const QColor& fill, const ui::AppTheme& theme)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Drawn from the widest layer to the narrowest, so the overlap darkens towards the pill; where
    // all three lie on each other the shadow reaches about 22 % opacity. The widest layer ends 3
    // px beyond the sides and 6 px below the pill, which the outer space of 6 and 8 px holds.
    for (int i = 3; i >= 1; --i) {
        QColor shadow = QColor::fromRgba(theme.colors.shadow | 0xFF000000u);
        shadow.setAlphaF(0.08);
        painter.setBrush(shadow);
        painter.drawRoundedRect(pill.translated(0, i).adjusted(-i, -i / 2.0, i, i), kUploadChipRadius + i, kUploadChipRadius + i);
    }
    // Comes last so that it covers the part of the shadow lying under the pill.
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, kUploadChipRadius, kUploadChipRadius);
}

QToolButton* chipButton(const QString& name, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolTip(name);
    button->setAccessibleName(l10n::oneLine(name));
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    // A tool button takes focus by Tab only by default; this lets a click focus it as well.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void colourLabel(QLabel* label, quint32 argb)
{
    // The application's style sheet colours labels; the chip's colour goes the same way.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(argb).name(QColor::HexArgb)));
}

} // namespace

// ---- the upload chip ----------------------------------------------------------------------------

UploadQueueChip::UploadQueueChip(UploadQueueController& queue, QWidget* parent)
    : QWidget(parent)
    , m_queue(queue)
{
    setObjectName(QStringLiteral("libraryUploadChip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // Room for the shadow around a pill 14 px in at the sides.
    row->setContentsMargins(6 + 14, 4 + 6, 6 + 8, 8 + 6);
    row->setSpacing(8);
    m_spinner = new ui::ProgressSpinner(kChipMarkSize, this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_mark = new QLabel(this);
    m_mark->setFixedSize(kChipMarkSize, kChipMarkSize);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("libraryUploadChipText"));
    // Keeps text that happens to look like markup from being rendered as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMaximumWidth(kUploadTextWidth);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    m_retry = chipButton(LibraryUploadTexts::retryFailed(), QStringLiteral("libraryUploadRetry"), this);
    // m_queue is a plain reference, so the queue must outlive the chip.
    connect(m_retry, &QToolButton::clicked, this, [this] { m_queue.retryFailed(); });
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    m_dismiss = chipButton(LibraryUploadTexts::dismiss(), QStringLiteral("libraryUploadDismiss"), this);
    connect(m_dismiss, &QToolButton::clicked, this, [this] {
        m_queue.clearError();
        m_queue.reset();
    });
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    // Registered once all children exist, because applyTheme dereferences them.
    ui::followTheme(this, [this] { applyTheme(); });
    connect(&m_queue, &StateHolder::changed, this, &UploadQueueChip::refresh);
    // The signal reports only later changes, so the current state is fetched by hand.
    refresh();
}

void UploadQueueChip::refresh()
{
    m_view = uploadChipView(m_queue.value());
    const bool shown = m_view.look != UploadChipLook::hidden;
    // The spinner and the mark share one place in the row, and exactly one of them is visible.
    m_spinner->setVisible(m_view.mark == UploadChipMark::spinner);
    m_mark->setVisible(m_view.mark != UploadChipMark::spinner);
    m_retry->setVisible(m_view.retry);
    m_dismiss->setVisible(m_view.dismiss);
    // Must run before the text is measured, since it sets the font the measurement uses.
    applyTheme();
    // Asks for the width of the whole line plus 2 px, up to the limit: a line of 200 px gets 202,
    // one of 500 px gets 360 and has to be shortened.
    m_text->setMinimumWidth(std::min(kUploadTextWidth, m_text->fontMetrics().horizontalAdvance(ui::layoutLine(m_view.text)) + 2));
    ui::elideLabelTo(m_text, m_view.text);
    setAccessibleName(l10n::oneLine(m_view.text));
    setVisible(shown);
    // The chip has a fixed size policy and no one else resizes it to its new text, so it takes its
    // new size hint itself.
    adjustSize();
    updateGeometry();
}

// Runs on a theme change and from refresh, because the colours depend on the theme and on whether
// m_view shows an error.
void UploadQueueChip::applyTheme()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const bool error = m_view.look == UploadChipLook::error;
    const quint32 ink = error ? theme.colors.onErrorContainer : theme.colors.onSurface;
    m_text->setFont(theme.text.labelLarge.font(ui::textScaleOf(this)));
    colourLabel(m_text, ink);
    const char16_t glyph = m_view.mark == UploadChipMark::error ? ui::icons::kErrorOutline : ui::icons::kCheckCircle;
    const quint32 markColour = error ? theme.colors.error : theme.accent.accentText;
    // Glyph icons are rendered in a given colour, so they are made anew each time instead of being
    // recoloured.
    m_mark->setPixmap(ui::glyphIcon(glyph, kChipMarkSize, markColour).pixmap(kChipMarkSize, kChipMarkSize));
    m_retry->setIcon(ui::glyphIcon(ui::icons::kRefresh, 18, ink));
    m_dismiss->setIcon(ui::glyphIcon(ui::icons::kClose, 18, ink));
    update();
}

void UploadQueueChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    const bool error = m_view.look == UploadChipLook::error;
    paintPill(painter, QRectF(rect()).adjusted(6, 4, -6, -8), QColor::fromRgba(error ? theme.colors.errorContainer : theme.colors.surfaceContainerHigh),
              theme);
}

// ---- the busy chip ------------------------------------------------------------------------------

LibraryBusyChip::LibraryBusyChip(LibraryActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(&actions)
{
    setObjectName(QStringLiteral("libraryBusyChip"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The pill has nothing to press, so clicks pass through to the view below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6 + 14, 4 + 10, 6 + 14, 8 + 10);
    row->setSpacing(8);
    m_spinner = new ui::ProgressSpinner(kChipMarkSize, this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("libraryBusyChipText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMaximumWidth(kBusyTextWidth);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    ui::followTheme(this, [this] {
        const ui::AppTheme& theme = ui::themeOf(this);
        m_text->setFont(theme.text.labelLarge.font(ui::textScaleOf(this)));
        colourLabel(m_text, theme.colors.onSurface);
        update();
    });
    connect(&actions.status(), &StateHolder::changed, this, &LibraryBusyChip::refresh);
    refresh();
}

void LibraryBusyChip::refresh()
{
    // The actions are held by a QPointer and may go before the chip; it then keeps its last view.
    if (!m_actions)
        return;
    m_view = busyChipView(m_actions->status().value());
    // A hidden label takes neither width nor spacing, so without a text the pill shrinks around
    // the spinner.
    m_text->setVisible(!m_view.text.isEmpty());
    m_text->setMinimumWidth(std::min(kBusyTextWidth, m_text->fontMetrics().horizontalAdvance(ui::layoutLine(m_view.text)) + 2));
    ui::elideLabelTo(m_text, m_view.text);
    // With no visible text a screen reader still needs a name, so a general one stands in.
    setAccessibleName(m_view.text.isEmpty() ? LibraryUploadTexts::working() : m_view.text);
    setVisible(m_view.shown);
    adjustSize();
}

void LibraryBusyChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    paintPill(painter, QRectF(rect()).adjusted(6, 4, -6, -8), QColor::fromRgba(theme.colors.surfaceContainerHigh), theme);
}

} // namespace fc::screens
