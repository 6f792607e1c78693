/*
 * Brings files dropped from the system or chosen in a file dialog into the queue's uploads, and
 * shows how those uploads stand. A drop with a position gets placeholders in the list at once;
 * handleDrop then runs detached and adjusts or clears them through hooks as the upload proceeds.
 * The generation number read at its start ties the hooks to that drop, so the placeholders must be
 * registered before it is called. Picked files go to the panel's actions without placeholders. The
 * chip and the error line are independent widgets that both refresh from the same upload status.
 */
#include "screens/queue/queue_drop.h"

#include "l10n/app_localizations.h"
#include "screens/queue/queue_drop_rules.h"
#include "screens/queue/queue_panel.h"
#include "ui/components/icons.h"
#include "ui/components/loading/progress_spinner.h"
#include "ui/components/theme_scope.h"
#include "ui/pickers/file_picker.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr double kChipRadius = 20;
constexpr double kSpinnerSize = 14;
constexpr double kSpinnerStroke = 2;

// Both pickers use this request and differ only in the title.
ui::FilePickRequest queuePick(const QString& title)
{
    return {.title = title, .extensions = queuePickerExtensions(), .filterName = AppLocalizations::queuePickerFilter(), .allowMultiple = true};
}

// A dropped or picked file's name as a placeholder shows it: without its extension.
QString placeholderName(const QString& fileName)
{
    // Cuts at the last dot only, so "01. Song.live.mp3" becomes "01. Song.live".
    return QFileInfo(fileName).completeBaseName();
}

} // namespace

QueueFileDrops::QueueFileDrops(QueuePanel& panel)
    : QObject(&panel)
    , m_panel(panel)
{
}

// Turns a height on the screen into a queue position, using the rectangles registered for the rows
// that are laid out. Without a room the queue counts as empty.
int QueueFileDrops::insertIndexForGlobalY(double y) const
{
    // Kept in a local because queue below refers into it.
    const auto data = m_panel.data();
    const QueueList empty;
    const QueueList& queue = data && data->room() ? data->room()->queue() : empty;
    const ui::RowGeometryRegistry& geometry = m_panel.rowGeometry();
    const std::vector<ui::DropRow> rows = queueDropRows(queue, m_panel.collapsed(), [&geometry](const std::string& id) {
        return geometry.rectFor(QString::fromStdString(id));
    });
    return ui::resolveDropInsertIndex(int(queue.size()), rows, y);
}

void QueueFileDrops::onOsDrop(const ui::OsDropRelease& release, const QList<DropItem>& paths)
{
    log::line(QStringLiteral("[queue-drop] released at insertAt=%1 files=%2")
                  .arg(release.insertIndex ? QString::number(*release.insertIndex) : QStringLiteral("null"))
                  .arg(paths.size()));
    // A release without a position still uploads its files, but puts no placeholders into the
    // list.
    if (release.insertIndex)
        m_panel.dropController().beginPending(*release.insertIndex, release.items);
    startDetached(handleDrop(paths, release.insertIndex), QStringLiteral("queue drop"));
}

QCoro::Task<> QueueFileDrops::handleDrop(QList<DropItem> paths, std::optional<int> insertIndex)
{
    // Everything used after the co_await or inside the hooks goes through guarded pointers,
    // because the panel can be closed while the upload is running.
    QPointer<QueueFileDrops> self(this);
    ui::OsDropController& drops = m_panel.dropController();
    // Read before anything is awaited, while the placeholders registered last are still this
    // drop's own.
    const int generation = drops.generation();
    QPointer<ui::OsDropController> controller(&drops);
    // Each hook acts only on this drop's own placeholders: a drop without a position has none, and
    // a later drop's are not this one's to clear.
    const auto ours = [self, controller, generation, insertIndex] {
        return self && controller && insertIndex && controller->generation() == generation;
    };
    QueueDropHooks hooks{
        .onNothingToUpload =
            [ours, controller, generation] {
                if (ours())
                    controller->clearPending(generation);
            },
        .onExpanded =
            [ours, controller, insertIndex](const QList<DroppedFile>& files) {
                if (!ours())
                    return;
                // The placeholders set at the release stand for what was dropped. Once that is
                // expanded into files they are rebuilt with one per file, so a single dropped item
                // that yields three files then shows three.
                ui::OsDropItems items;
                for (const DroppedFile& file : files)
                    items.append({false, placeholderName(file.name)});
                controller->reshapePending(*insertIndex, items);
            },
        .onUploadFailed =
            [ours, controller, generation] {
                // Each failed upload takes away one placeholder and leaves the others waiting.
                if (ours())
                    controller->dropOnePending(generation);
            },
    };
    QCoro::Task<bool> upload = m_panel.actions().uploadDrop(std::move(paths), insertIndex, std::move(hooks));
    const bool attempted = co_await std::move(upload);
    // No timer is needed when nothing was attempted or when the drop had no position and so no
    // placeholders. self has to be tested first, as the code below reaches the panel through it.
    if (!self || !attempted || !insertIndex)
        co_return;
    // Whatever did not arrive by then stops standing in the list.
    self->m_clears.push_back(self->m_panel.services().actions.scheduler.singleShot(kPlaceholderClear, [controller, generation] {
        if (controller)
            controller->clearPending(generation);
    }));
}

QCoro::Task<> QueueFileDrops::pickFilesAndUpload()
{
    ui::FilePicker* picker = m_panel.services().filePicker;
    if (!picker)
        co_return;
    QPointer<QueueFileDrops> self(this);
    QCoro::Task<std::optional<QList<DropItem>>> pick = picker->pickFiles(&m_panel, queuePick(AppLocalizations::queuePickPlayTitle()));
    const std::optional<QList<DropItem>> files = co_await std::move(pick);
    // A cancelled dialog and an empty selection end the same way. The dialog can outlast the
    // panel, so self is tested before the panel is used again.
    if (!self || !files || files->isEmpty())
        co_return;
    QCoro::Task<> upload = self->m_panel.actions().uploadPicked(*files);
    co_await std::move(upload);
}

QCoro::Task<> QueueFileDrops::pickFilesIntoLibrary()
{
    ui::FilePicker* picker = m_panel.services().filePicker;
    if (!picker)
        co_return;
    QPointer<QueueFileDrops> self(this);
    QCoro::Task<std::optional<QList<DropItem>>> pick = picker->pickFiles(&m_panel, queuePick(AppLocalizations::queuePickLibraryTitle()));
    const std::optional<QList<DropItem>> files = co_await std::move(pick);
    if (!self || !files || files->isEmpty())
        co_return;
    // Unlike the upload to the queue, this call is not awaited, so the task ends as soon as the
    // files are handed over.
    self->m_panel.actions().uploadPickedToLibrary(*files);
}

// ---- the upload chip ----------------------------------------------------------------------------

QueueUploadChip::QueueUploadChip(QueueActions& actions, ui::AnimationDriver& animations, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_animations(animations)
{
    setObjectName(QStringLiteral("queueUploadChip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&actions.uploadStatus(), &StateHolder::changed, this, &QueueUploadChip::refresh);
    refresh();
}

// Shows the chip from the first upload on and hides it after the last. The frame clock exists only
// in between, so no ticks arrive while the chip is hidden.
void QueueUploadChip::refresh()
{
    const int uploading = m_actions.uploadStatus().value().uploading;
    setVisible(uploading >= 1);
    setAccessibleName(uploading >= 1 ? AppLocalizations::queueUploadingCount(uploading) : QString());
    // A running clock is kept when the count changes, say from 1 to 2; a new one would restart the
    // elapsed time and make the spinner jump. With reduced motion no clock is made and the arc
    // stands still.
    if (uploading >= 1 && !m_spin && !ui::reduceMotionOf(this)) {
        QPointer<QueueUploadChip> self(this);
        m_spin = m_animations.frameClock([self](Millis elapsed) {
            if (!self)
                return;
            self->m_angle = ui::spinnerAngle(elapsed);
            self->QWidget::update();
        });
    } else if (uploading < 1) {
        m_spin.reset();
    }
    // The count is part of the text, so the preferred width can change with it.
    updateGeometry();
    QWidget::update();
}

QSize QueueUploadChip::sizeHint() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const QFontMetricsF metrics(theme.text.labelMedium.font());
    // At least one upload is assumed, so the hint stays sensible while the chip is hidden.
    const QString text = AppLocalizations::queueUploadingCount(std::max(1, m_actions.uploadStatus().value().uploading));
    // 6 px of shadow room around a chip 12 px in at the sides, 8 px above and below.
    const double width = 12 + kSpinnerSize + 8 + metrics.horizontalAdvance(text) + 14 + 12;
    const double height = std::max(kSpinnerSize, metrics.height()) + 16 + 12;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void QueueUploadChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 12 px of spare height are split 4 above and 8 below, because the shadow falls downwards.
    // A hint of 160 x 44 leaves a chip of 148 x 32.
    const QRectF chip = QRectF(rect()).adjusted(6, 4, -6, -8);
    // Elevation 3: a soft shadow under the chip.
    for (int i = 3; i >= 1; --i) {
        // Three faint layers, largest first, imitate a blur: where all overlap the coverage is
        // about 0.22, at the rim only 0.08. The largest reaches 6 px below the chip, within the 8
        // px left there.
        QColor shadow = QColor::fromRgba(theme.colors.shadow | 0xFF000000u);
        shadow.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(chip.translated(0, i).adjusted(-i, -i / 2.0, i, i), kChipRadius + i, kChipRadius + i);
    }
    painter.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHigh));
    painter.drawRoundedRect(chip, kChipRadius, kChipRadius);
    const QRectF spinner(chip.left() + 12, chip.center().y() - kSpinnerSize / 2, kSpinnerSize, kSpinnerSize);
    ui::paintSpinnerArc(painter, spinner, m_angle, theme.colors.primary, kSpinnerStroke);
    painter.setFont(theme.text.labelMedium.font());
    painter.setPen(QColor::fromRgba(theme.colors.onSurface));
    // These offsets repeat the ones in sizeHint: for a chip 148 px wide the text starts 34 px in
    // and has 114 px, its 100 plus the right margin of 14. Change both together.
    const QRectF text(spinner.right() + 8, chip.top(), chip.right() - spinner.right() - 8, chip.height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, AppLocalizations::queueUploadingCount(m_actions.uploadStatus().value().uploading));
}

// ---- the error line -----------------------------------------------------------------------------

QueueUploadErrorLine::QueueUploadErrorLine(QueueActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
{
    setObjectName(QStringLiteral("queueUploadErrorLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(4);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("queueUploadErrorText"));
    // Plain text keeps Qt from reading markup in an error message, which may contain file names
    // with such characters.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("queueUploadErrorDismiss"));
    close->setAutoRaise(true);
    // Font, error colour and close icon are all set in this one callback, so running it again
    // restyles the whole line. It uses m_text and close, which therefore have to exist first.
    ui::followTheme(this, [this, close] {
        const ui::AppTheme& theme = ui::themeOf(this);
        m_text->setFont(theme.text.bodySmall.font(ui::textScaleOf(this)));
        // The application's style sheet colours labels; the error colour goes the same way.
        m_text->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.error).name(QColor::HexArgb)));
        close->setIcon(ui::glyphIcon(ui::icons::kClose, 16, theme.colors.onSurfaceVariant));
    });
    close->setIconSize(QSize(16, 16));
    close->setFixedSize(32, 32);
    close->setToolTip(AppLocalizations::dismissButton());
    close->setAccessibleName(AppLocalizations::dismissButton());
    close->setCursor(Qt::PointingHandCursor);
    // The click only clears the error in the actions; the line disappears when the changed status
    // reaches refresh().
    connect(close, &QToolButton::clicked, this, [this] { m_actions.dismissUploadError(); });
    row->addWidget(close, 0, Qt::AlignVCenter);
    connect(&actions.uploadStatus(), &StateHolder::changed, this, &QueueUploadErrorLine::refresh);
    // The signal reports later changes only, so an error that is already there is picked up here.
    refresh();
}

void QueueUploadErrorLine::refresh()
{
    const std::optional<QString>& error = m_actions.uploadStatus().value().error;
    m_text->setText(error.value_or(QString()));
    // Visibility follows the presence of an error and not its text, so an error with an empty
    // message still shows the line and its button.
    setVisible(error.has_value());
}

} // namespace fc::screens
