/*
 * Shows the sheet in which a folder's cover gets its text, colour and picture, and sends the
 * result through LibraryActions. customizeFolderArt gathers the inputs from the screen, and
 * showFolderArtSheet builds the sheet's body, its action buttons and the frame around both. Every
 * edit goes into one draft, and refresh derives the state of the widgets from that draft and the
 * stored folder. Nothing is sent before Save, which turns the draft into a list of calls and
 * awaits them in order. Both coroutines of the sheet hold it by a QPointer, since it can be closed
 * while they wait.
 */
#include "screens/library/dialogs/folder_art_sheet.h"

#include "actions/library_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/library_dialog_texts.h"
#include "screens/library/dialogs/library_dialog_parts.h"
#include "screens/library/dialogs/library_dialog_rules.h"
#include "screens/library/library_screen.h"
#include "services/rest/api_client.h"
#include "ui/art/cover_image.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/pickers/file_picker.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::LibraryDialogTexts;
using protocol::Folder;
using protocol::Ptr;

namespace {
constexpr int kPreviewSide = 152;
// Shared by the cover, the clip of a picked picture and the veil, so that their corners coincide.
constexpr double kPreviewRadius = 12;
constexpr int kSwatchSide = 36;
constexpr double kSwatchBorder = 2.5;
constexpr double kAiVeilOpacity = 0.55;
} // namespace

// ---- swatch ----

ArtSwatch::ArtSwatch(QList<quint32> colors, std::optional<QString> label, const QString& name, QWidget* parent)
    : QAbstractButton(parent)
    , m_colors(std::move(colors))
    , m_label(std::move(label))
{
    setObjectName(QStringLiteral("artSwatch"));
    // A click toggles the button by itself, even the selected one. The clicked handler then
    // changes the draft, and refresh sets the checks again from it, so exactly what the draft says
    // stays selected.
    setCheckable(true);
    // Announced as a radio button because the swatches are alternatives: picking one deselects the
    // others.
    ui::setAccessibleRole(this, QAccessible::RadioButton);
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    if (m_label)
        setText(*m_label);
}

void ArtSwatch::setSelected(bool selected) { setChecked(selected); }

// A plain swatch is a 36 px square, which the rounding in paintEvent turns into a circle. A
// labelled one grows with its text: 40 px of bold text gives 72 px, 16 spare on either side.
QSize ArtSwatch::sizeHint() const
{
    if (!m_label)
        return {kSwatchSide, kSwatchSide};
    QFont bold = font();
    bold.setBold(true);
    return {QFontMetrics(bold).horizontalAdvance(*m_label) + 32, kSwatchSide};
}

void ArtSwatch::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box is inset by half the border, 1.25 px; otherwise the
    // widget's edge would cut off the outer half of the ring.
    const QRectF box = QRectF(rect()).adjusted(kSwatchBorder / 2, kSwatchBorder / 2, -kSwatchBorder / 2, -kSwatchBorder / 2);
    QPainterPath shape;
    const double radius = box.height() / 2;
    shape.addRoundedRect(box, radius, radius);
    // A gradient needs two colours, as the stop positions divide by the count less one: three
    // colours land at 0, 0.5 and 1. A single colour is filled flat, and an empty list leaves the
    // shape unfilled.
    if (m_colors.size() >= 2) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        for (int i = 0; i < m_colors.size(); ++i)
            gradient.setColorAt(double(i) / double(m_colors.size() - 1), QColor::fromRgba(m_colors[i]));
        painter.fillPath(shape, gradient);
    } else if (!m_colors.isEmpty()) {
        painter.fillPath(shape, QColor::fromRgba(m_colors.front()));
    }
    const QColor ring = isChecked() ? QColor::fromRgba(theme.colors.onSurface) : QColor(Qt::transparent);
    painter.setPen(QPen(ring, kSwatchBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    // Focus gets its own dotted outline further out, so a swatch that is focused but not selected
    // can be told from a selected one.
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.5, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
    if (m_label) {
        QFont bold = theme.text.labelLarge.font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, *m_label);
    }
}

namespace {

// ---- preview ----

// The picked picture, else the folder cover drawn from the preview; while an AI picture is asked
// for, a black veil with a sparkle over it.
class ArtPreview final : public QWidget {
public:
    ArtPreview(const QString& name, std::optional<QString> httpBase, QWidget* parent)
        : QWidget(parent)
        , m_name(name)
        , m_httpBase(std::move(httpBase))
    {
        setObjectName(QStringLiteral("folderArtPreview"));
        setAccessibleName(LibraryDialogTexts::artPreview());
        setFixedSize(kPreviewSide, kPreviewSide);
        // Starts without a spec; the real one arrives with the first setArt call.
        m_cover = new ui::FolderCover({.name = name, .spec = std::nullopt, .httpBase = m_httpBase, .radius = kPreviewRadius}, this);
        // The cover is in no layout and is placed by hand, which works because setFixedSize has
        // already given the widget its final size.
        m_cover->setGeometry(rect());
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 90));
        // The effect applies to the widget with its children, so the shadow also follows the
        // cover, which is a child.
        setGraphicsEffect(shadow);
    }

    void setArt(const ui::FolderArtSpec& spec, const std::optional<PickedPicture>& picked, bool ai)
    {
        // Bytes that can't be decoded give a null image just as no pick does, and the folder cover
        // is then shown instead of an empty square.
        m_picture = picked ? QImage::fromData(picked->bytes) : QImage();
        m_cover->setVisible(m_picture.isNull());
        if (m_picture.isNull())
            m_cover->setFields({.name = m_name, .spec = spec, .httpBase = m_httpBase, .radius = kPreviewRadius});
        m_ai = ai;
        // The veil is a sibling of the cover, so the cover is kept at the bottom of the stack.
        m_cover->lower();
        update();
    }

    bool showsPicked() const { return !m_picture.isNull(); }
    bool veiled() const { return m_ai; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kPreviewRadius, kPreviewRadius);
        // Only a picked picture is painted here; otherwise the cover child draws itself over this
        // widget.
        if (!m_picture.isNull()) {
            painter.setClipPath(clip);
            // Fills the square and crops the overhang evenly: a picture of 400 by 200 becomes 304
            // by 152 and is drawn from x = -76, which loses 76 px on each side.
            const QImage scaled = m_picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawImage(QPointF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0), scaled);
        }
    }

private:
    QString m_name;
    std::optional<QString> m_httpBase;
    ui::FolderCover* m_cover;
    QImage m_picture;
    bool m_ai = false;
};

// The veil sits above the cover as its own child so it paints over it.
class AiVeil final : public QWidget {
public:
    explicit AiVeil(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("folderArtAiVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Taken once and not followed, which is enough because the preview's size is fixed.
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kPreviewRadius, kPreviewRadius);
        // 0.55 of 255 gives an alpha of 140.
        painter.fillPath(clip, QColor(0, 0, 0, int(255 * kAiVeilOpacity)));
        // The inset of 40 px leaves a square of 72 px around the 64 px sparkle.
        ui::paintIcon(painter, QRectF(rect()).adjusted(40, 40, -40, -40), ui::icons::kAutoAwesome, 64, 0xFFFFFFFF);
    }
};

QLabel* artSectionLabel(const QString& text, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.text.titleSmall.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurface)));
    return label;
}

QPushButton* pictureButton(char16_t glyph, const QString& label, const QString& objectName, QWidget* parent)
{
    auto* button = dialogButton(label, objectName, DialogButtonStyle::text, parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setIcon(ui::glyphIcon(glyph, 18, ui::themeOf(parent).accent.accentText));
    return button;
}

// The sheet's body. The constructor builds the fields, but they show the draft only after
// makeActions, which creates the buttons and runs the first refresh; it has to be called once
// before the sheet is shown. From then on a handler changes m_draft, mostly through change, and
// lets refresh update the widgets.
class FolderArtSheet final : public QWidget {
public:
    FolderArtSheet(ui::SheetRoute& route, FolderArtSheetInputs inputs)
        : m_route(route)
        , m_folder(inputs.folder)
        , m_automatic(inputs.automatic)
        , m_actions(&inputs.actions)
        , m_picker(inputs.picker)
        , m_draft(FolderArtDraft::start(*inputs.folder))
    {
        setObjectName(QStringLiteral("folderArtSheetBody"));
        const ui::AppTheme& theme = ui::themeOf(&route);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);

        m_preview = new ArtPreview(QString::fromStdString(m_folder->name()), inputs.httpBase, this);
        // Created after the cover and as a child of the same preview, so it lies above the cover.
        m_veil = new AiVeil(m_preview);
        column->addWidget(m_preview, 0, Qt::AlignHCenter);

        column->addWidget(artSectionLabel(LibraryDialogTexts::artText(), this));
        m_text = new QLineEdit(ui::editableText(m_draft.text), this);
        m_text->setObjectName(QStringLiteral("folderArtText"));
        m_text->setAccessibleName(LibraryDialogTexts::artText());
        m_text->setMaxLength(kArtTextMax);
        m_text->setPlaceholderText(AppLocalizations::folderArtTextHint(m_automatic.glyph));
        column->addWidget(m_text);
        // textEdited fires for the user's typing only, not for setText, so code that sets the
        // field has to update the draft itself.
        connect(m_text, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_draft.text = text;
            refresh();
        });

        column->addWidget(artSectionLabel(LibraryDialogTexts::artColour(), this));
        auto* swatches = new QWidget(this);
        swatches->setObjectName(QStringLiteral("folderArtSwatches"));
        auto* wrap = new ui::WrapRowLayout(4, swatches);
        wrap->setLineAlignment(Qt::AlignLeading);
        QList<quint32> autoColors;
        for (const double hue : m_automatic.hues)
            autoColors.append(artSwatchColor(hue));
        // Counts the automatic swatch too. It is announced as number 1, so the colour at index 0
        // becomes number 2.
        const qint64 swatchCount = qint64(std::size(kArtSwatchHues)) + 1;
        m_auto = new ArtSwatch(autoColors, LibraryDialogTexts::artAuto(),
                               AppLocalizations::colorSwatch(LibraryDialogTexts::artAuto(), 1, swatchCount), swatches);
        // No hue in the draft stands for the automatic colour.
        connect(m_auto, &QAbstractButton::clicked, this, [this] { change(m_draft.withHue(std::nullopt)); });
        // The swatch is drawn only 36 px high; the wrapper gives it the minimum area for a finger.
        wrap->addWidget(new ui::AppMinTapTarget(m_auto, ui::kMinTapTarget, swatches));
        for (std::size_t i = 0; i < std::size(kArtSwatchHues); ++i) {
            const int hue = kArtSwatchHues[i];
            const QString name = AppLocalizations::colorSwatch(AppLocalizations::colorName(QLatin1String(kArtSwatchNames[i])),
                                                               qint64(i) + 2, swatchCount);
            auto* swatch = new ArtSwatch({artSwatchColor(hue)}, std::nullopt, name, swatches);
            // refresh reads this property back to find the swatch of the draft's hue. The
            // automatic swatch has no such property and would read as hue 0, so it is kept out of
            // m_swatches.
            swatch->setProperty("hue", hue);
            connect(swatch, &QAbstractButton::clicked, this, [this, hue] { change(m_draft.withHue(hue)); });
            wrap->addWidget(new ui::AppMinTapTarget(swatch, ui::kMinTapTarget, swatches));
            m_swatches.append(swatch);
        }
        column->addWidget(swatches);

        column->addWidget(artSectionLabel(LibraryDialogTexts::artPicture(), this));
        auto* pictureRow = new QWidget(this);
        auto* pictures = new ui::WrapRowLayout(8, pictureRow);
        pictures->setLineAlignment(Qt::AlignLeading);
        m_choose = pictureButton(ui::icons::kImage, LibraryDialogTexts::choosePicture(), QStringLiteral("folderArtChoose"), pictureRow);
        // Needs both the flag and a stored picture, and a missing flag counts as false. It reads
        // the stored folder and not the draft, so the button keeps its label while the sheet is
        // open.
        const bool drawnByAi = m_folder->artImageAi().value_or(false) && m_folder->artImageUrl();
        m_aiButton = pictureButton(ui::icons::kAutoAwesome,
                                   drawnByAi ? LibraryDialogTexts::newAiPicture() : LibraryDialogTexts::generateWithAi(),
                                   QStringLiteral("folderArtAi"), pictureRow);
        m_remove = pictureButton(ui::icons::kDelete, LibraryDialogTexts::removePicture(), QStringLiteral("folderArtRemove"), pictureRow);
        pictures->addWidget(m_choose);
        pictures->addWidget(m_aiButton);
        pictures->addWidget(m_remove);
        column->addWidget(pictureRow);
        // The task isn't awaited and may outlast the sheet, so it is given a guarded pointer.
        connect(m_choose, &QPushButton::clicked, this, [this] { startDetached(choosePicture(this), QStringLiteral("folder art picture")); });
        // Only marks the draft; the picture is requested when the sheet is saved.
        connect(m_aiButton, &QPushButton::clicked, this, [this] { change(m_draft.withAi()); });
        connect(m_remove, &QPushButton::clicked, this, [this] { change(m_draft.withRemoved()); });

        m_aiBox = new QWidget(this);
        auto* aiColumn = new QVBoxLayout(m_aiBox);
        aiColumn->setContentsMargins(0, 0, 0, 0);
        aiColumn->setSpacing(4);
        auto* aiLabel = new QLabel(LibraryDialogTexts::textInPicture(), m_aiBox);
        aiLabel->setFont(theme.text.labelMedium.font());
        aiLabel->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurfaceVariant)));
        aiColumn->addWidget(aiLabel);
        // A stored text of any length is edited by its head; the draft keeps it whole until edited.
        const QString aiShown = ui::editableText(m_draft.aiText);
        m_aiText = new QLineEdit(aiShown, m_aiBox);
        m_aiText->setObjectName(QStringLiteral("folderArtAiText"));
        m_aiText->setAccessibleName(LibraryDialogTexts::textInPicture());
        // setMaxLength cuts a text that is already longer, so the limit grows to the length shown
        // and opening the sheet shortens nothing.
        m_aiText->setMaxLength(std::max(kArtAiTextMax, int(aiShown.size())));
        aiLabel->setBuddy(m_aiText);
        aiColumn->addWidget(m_aiText);
        auto* help = new QLabel(LibraryDialogTexts::textInPictureHelp(), m_aiBox);
        help->setFont(theme.text.bodySmall.font());
        help->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurfaceVariant)));
        aiColumn->addWidget(help);
        column->addWidget(m_aiBox);
        // Stored without a refresh, so typing here leaves the preview and the other rows as they
        // are.
        connect(m_aiText, &QLineEdit::textEdited, this, [this](const QString& text) { m_draft.aiText = text; });

        m_pending = new QWidget(this);
        m_pending->setObjectName(QStringLiteral("folderArtAiPending"));
        auto* pendingRow = new QHBoxLayout(m_pending);
        pendingRow->setContentsMargins(0, 0, 0, 0);
        auto* spinner = new QProgressBar(m_pending);
        // An empty range makes the bar a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(16, 4);
        pendingRow->addWidget(spinner);
        auto* pendingText = new QLabel(LibraryDialogTexts::aiDrawing(), m_pending);
        pendingText->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurfaceVariant)));
        pendingRow->addWidget(pendingText, 1);
        column->addWidget(m_pending);
        m_failed = new QWidget(this);
        m_failed->setObjectName(QStringLiteral("folderArtAiFailed"));
        auto* failedRow = new QHBoxLayout(m_failed);
        failedRow->setContentsMargins(0, 0, 0, 0);
        auto* failedIcon = new QLabel(m_failed);
        failedIcon->setPixmap(ui::glyphIcon(ui::icons::kErrorOutline, 18, theme.colors.error).pixmap(18, 18));
        failedRow->addWidget(failedIcon, 0, Qt::AlignTop);
        auto* failedText = new QLabel(LibraryDialogTexts::aiFailed(), m_failed);
        failedText->setWordWrap(true);
        failedText->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.error)));
        failedRow->addWidget(failedText, 1);
        column->addWidget(m_failed);

        m_footnote = new QLabel(this);
        m_footnote->setObjectName(QStringLiteral("folderArtFootnote"));
        m_footnote->setWordWrap(true);
        m_footnote->setFont(theme.text.bodySmall.font());
        m_footnote->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurfaceVariant)));
        column->addWidget(m_footnote);
    }

    // As tall as the wrapping rows need at the width given, so the sheet opens showing all it can.
    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        // Wrapped rows get taller as the sheet gets narrower, so the height is worked out for the
        // current width where there is one.
        const int forWidth = width() > 0 ? width() : hint.width();
        // The height is only ever raised, never set below the ordinary hint.
        if (layout() && layout()->hasHeightForWidth())
            hint.setHeight(std::max(hint.height(), layout()->heightForWidth(forWidth)));
        return hint;
    }

    // The actions, made before the frame takes them.
    QList<QWidget*> makeActions()
    {
        // The buttons belong to the body until the frame takes them.
        m_reset = dialogButton(LibraryDialogTexts::resetToAutomatic(), QStringLiteral("folderArtReset"), DialogButtonStyle::text, this);
        m_cancel = dialogButton(LibraryDialogTexts::cancel(), QStringLiteral("folderArtCancel"), DialogButtonStyle::text, this);
        m_save = dialogButton(LibraryDialogTexts::save(), QStringLiteral("folderArtSave"), DialogButtonStyle::filled, this);
        connect(m_reset, &QPushButton::clicked, this, [this] {
            // Clears the visible field only, as setText doesn't reach the textEdited handler; the
            // draft is replaced in the next step.
            m_text->setText(QString());
            change(m_draft.resetToAutomatic());
        });
        connect(m_cancel, &QPushButton::clicked, this, [this] { m_route.dismiss(); });
        connect(m_save, &QPushButton::clicked, this, [this] { startDetached(save(this), QStringLiteral("folder art save")); });
        // The first refresh, placed here because it also sets the state of the three buttons just
        // made.
        refresh();
        return {m_reset, m_cancel, m_save};
    }

private:
    // Replaces the whole draft and updates the widgets in one step, so that they don't drift
    // apart.
    void change(FolderArtDraft next)
    {
        m_draft = std::move(next);
        refresh();
    }

    // Works from the draft and the folder alone and changes neither, so it can be called at any
    // time after a change.
    void refresh()
    {
        const Folder& folder = *m_folder;
        m_preview->setArt(artPreview(m_draft, folder, m_automatic), m_draft.picked, m_draft.ai);
        m_veil->setVisible(m_draft.ai);
        m_veil->raise();
        m_auto->setSelected(!m_draft.hue);
        // A hue that matches none of the swatches leaves them all unchecked, the automatic one
        // included, since a hue is set.
        for (ArtSwatch* swatch : m_swatches)
            swatch->setSelected(m_draft.hue && *m_draft.hue == swatch->property("hue").toInt());
        // There is something to remove if a picture was picked, one is stored and still kept by
        // the draft, or an AI picture is asked for.
        m_remove->setVisible(m_draft.picked || artImageUrl(m_draft, folder) || m_draft.ai);
        m_aiBox->setVisible(m_draft.ai);
        // Without a state the optional equals neither value, and both rows stay hidden.
        const std::optional<protocol::FolderArtAi> ai = artAiState(m_draft, folder);
        m_pending->setVisible(ai == protocol::FolderArtAi::pending);
        m_failed->setVisible(ai == protocol::FolderArtAi::failed);
        m_footnote->setText(m_draft.ai ? LibraryDialogTexts::aiFootnote() : LibraryDialogTexts::pictureFootnote());
        // The picture buttons are locked during a save, because the calls were already fixed when
        // it began.
        for (QPushButton* button : {m_choose, m_aiButton, m_remove})
            button->setEnabled(!m_draft.saving);
        // The three action buttons are created together in makeActions, so testing one of them
        // covers a refresh that comes earlier.
        if (m_reset) {
            m_reset->setVisible(artIsCustom(m_draft, folder));
            for (QPushButton* button : {m_reset, m_cancel, m_save})
                button->setEnabled(!m_draft.saving);
        }
    }

    // Static with a guarded pointer instead of a member function: a coroutine that held `this`
    // would touch a deleted sheet if it were closed during a wait.
    static QCoro::Task<> choosePicture(QPointer<FolderArtSheet> self)
    {
        if (!self)
            co_return;
        ui::FilePickRequest request{.title = LibraryDialogTexts::choosePicture(),
                                    .extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")},
                                    .filterName = LibraryDialogTexts::pictureFiles(),
                                    .allowMultiple = false};
        ui::FilePicker& picker = self->m_picker;
        const std::optional<QList<DropItem>> files = co_await picker.pickFiles(self, std::move(request));
        // No result, an empty list and a sheet closed in the meantime all end here with the draft
        // unchanged.
        if (!files || files->isEmpty() || !self)
            co_return;
        const DropItem file = files->front();
        const QByteArray bytes = co_await file.readBytes();
        // Checked again after the second wait. A picture that arrives once a save has begun is
        // dropped, as the list of calls no longer takes it in.
        if (!self || self->m_draft.saving)
            co_return;
        self->change(self->m_draft.withPicked({bytes, file.name}));
    }

    // Sends the draft as a sequence of calls and closes the sheet with the value true.
    static QCoro::Task<> save(QPointer<FolderArtSheet> self)
    {
        if (!self || self->m_draft.saving)
            co_return;
        // Set before the first wait, so a second click on Save finds it and returns.
        self->m_draft.saving = true;
        self->refresh();
        // The calls, the folder's id and the actions are copied into the coroutine, so the loop
        // doesn't need the sheet any more. If the sheet goes during a save, the remaining calls
        // are still made.
        const std::vector<FolderArtCall> calls = folderArtSavePlan(self->m_draft, *self->m_folder);
        const std::string folderId = self->m_folder->id();
        QPointer<LibraryActions> actions = self->m_actions;
        for (const FolderArtCall& call : calls) {
            // Tested before every call, because the actions may be destroyed during the previous
            // wait; the rest of the list is then skipped.
            if (!actions)
                break;
            // Each call is awaited before the next starts, so they go out in the order of the
            // plan. The kind decides which fields of the call are used.
            switch (call.kind) {
            case FolderArtCall::Kind::setArt: co_await actions->setFolderArt(folderId, call.hue, call.text); break;
            case FolderArtCall::Kind::requestAi: co_await actions->requestFolderArtAi(folderId, call.text); break;
            case FolderArtCall::Kind::uploadImage: co_await actions->uploadFolderArtImage(folderId, call.bytes, call.fileName); break;
            case FolderArtCall::Kind::clearImage: co_await actions->clearFolderArtImage(folderId); break;
            }
        }
        // The sheet may have been closed while the calls ran, and its route is reached only
        // through it.
        if (self)
            self->m_route.close(QVariant(true));
    }

    ui::SheetRoute& m_route;
    Ptr<Folder> m_folder;
    // The art the folder has without any choice of its own: it gives the colours of the automatic
    // swatch, the hint in the text field and the fallback of the preview.
    ui::FolderArtSpec m_automatic;
    QPointer<LibraryActions> m_actions;
    ui::FilePicker& m_picker;
    // The one copy of the unsaved edits; cancelling simply drops it.
    FolderArtDraft m_draft;
    ArtPreview* m_preview;
    AiVeil* m_veil;
    QLineEdit* m_text;
    ArtSwatch* m_auto;
    // The fixed colours only; m_auto is handled apart.
    QList<ArtSwatch*> m_swatches;
    QPushButton* m_choose;
    QPushButton* m_aiButton;
    QPushButton* m_remove;
    QWidget* m_aiBox;
    QLineEdit* m_aiText;
    QWidget* m_pending;
    QWidget* m_failed;
    QLabel* m_footnote;
    // Null until makeActions, which refresh relies on.
    QPushButton* m_reset = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace

// Completes when the sheet has closed, and at once if there is no folder. The value the sheet
// closes with is not passed on.
QCoro::Task<> showFolderArtSheet(QWidget* context, FolderArtSheetInputs inputs)
{
    if (!inputs.folder)
        co_return;
    // Captures a copy of the inputs, so the builder doesn't depend on when it is run. The actions
    // and the file picker are still only referred to and must outlive their use.
    std::function<QWidget*(ui::SheetRoute&)> build = [inputs](ui::SheetRoute& route) -> QWidget* {
        auto* body = new FolderArtSheet(route, inputs);
        // Called before the frame is made, because the frame takes the buttons in its constructor.
        QList<QWidget*> actions = body->makeActions();
        auto* frame = new ui::AppSheetFrame(LibraryDialogTexts::folderArt(), QString::fromStdString(inputs.folder->name()),
                                            ui::icons::kPalette, body, actions);
        frame->setObjectName(QStringLiteral("folderArtSheet"));
        return frame;
    };
    co_await ui::showAppSheetValue(context, std::move(build));
}

// Does nothing without a connection object or a folder. Otherwise it collects from the screen what
// the sheet needs and waits until the sheet has closed.
QCoro::Task<> customizeFolderArt(LibraryScreen& screen, ui::FilePicker& picker, Ptr<Folder> folder)
{
    if (!screen.api() || !folder)
        co_return;
    std::optional<ui::FolderArtSpec> automatic;
    // The index over the loaded library is asked first; if no library is loaded or the index has
    // no entry, the art is derived from the folder's name below.
    if (screen.viewState() && screen.viewState()->library)
        automatic = ui::folderArtIndex(screen.viewState()->library)->autoSpecFor(QString::fromStdString(folder->id()));
    const QString server = screen.inputs().playlists.serverUrl.value();
    // An empty server address is passed on as no base at all, so nothing is converted from an
    // empty string.
    FolderArtSheetInputs inputs{.folder = folder,
                                .automatic = automatic.value_or(ui::FolderArtSpec::fromName(QString::fromStdString(folder->name()))),
                                .httpBase = server.isEmpty() ? std::nullopt : std::optional(wsUrlToHttpBase(server)),
                                .actions = screen.actions(),
                                .picker = picker};
    co_await showFolderArtSheet(&screen, std::move(inputs));
}

} // namespace fc::screens
