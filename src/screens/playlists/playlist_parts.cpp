/*
 * Builds the widgets shared by the playlist pages and holds the painting, notice and queue helpers
 * that go with them. The free functions mostly build one parented widget each and leave clicks to
 * the caller, while the header is a class because it goes on reacting after it is built. A new
 * title or a resize makes the header measure again whether its actions fit beside the title, and
 * it moves them between two rows only when the answer changes. Colours come from the theme at
 * different times: the factories read them once while building, the header on each show, and the
 * dot and the row highlight on each paint. Adding a random song either sends one command at once
 * or starts a detached task that can outlive the page, so that task watches a shared flag.
 */
#include "screens/playlists/playlist_parts.h"

#include "l10n/app_localizations.h"
#include "ui/art/cover_image.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/inline_rename_title.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/overlays/notices.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QBoxLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QResizeEvent>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr int kCoverSize = 40;
constexpr int kCoverRadius = 6;
constexpr int kDotSize = 10;
constexpr double kDotRing = 1.5;

// The source's dot, drawn over the cover's lower right corner.
class SourceDot final : public QWidget {
public:
    // The dot lets mouse events through to what lies under it. The widget is larger than the disc
    // because the pen is centred on the disc's edge: 10 + 2 × 1.5 + 1 gives 14 pixels, the disc
    // spans 2 to 12, and the ring reaches 0.75 further on each side, so the ring is not cut by the
    // widget's own bounds.
    SourceDot(quint32 argb, QWidget* parent)
        : QWidget(parent)
        , m_argb(argb)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const int size = int(kDotSize + 2 * kDotRing + 1);
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF dot((width() - kDotSize) / 2.0, (height() - kDotSize) / 2.0, kDotSize, kDotSize);
        // The surface colour is read while painting, so a repaint picks up the theme in force at
        // that moment.
        p.setPen(QPen(QColor::fromRgba(ui::themeOf(this).colors.surface), kDotRing));
        p.setBrush(QColor::fromRgba(m_argb));
        p.drawEllipse(dot);
    }

private:
    quint32 m_argb;
};

} // namespace

// QLabel draws its text in the WindowText role. The label's own palette is copied and one role
// changed, so its other colours stay as they were.
void styleText(QLabel* label, const ui::TextStyle& style, quint32 argb)
{
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
    label->setPalette(palette);
}

QWidget* makeSourceCover(const QString& title, const std::optional<QString>& coverUrl, const QString& httpBase,
                         std::optional<quint32> sourceArgb, QWidget* parent)
{
    auto* cover = new ui::CoverImage({.title = title, .coverUrl = coverUrl, .httpBase = httpBase, .size = kCoverSize, .radius = kCoverRadius},
                                     parent);
    cover->setFixedSize(kCoverSize, kCoverSize);
    // Presses on the cover go to its parent, so a row that holds it can be tapped there as well.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (sourceArgb) {
        auto* dot = new SourceDot(*sourceArgb, cover);
        // The dot is 14 wide, so it is moved to 40 - 14 + 2 = 28. Its disc, which starts 2 pixels
        // inside the widget, then covers 30 to 40 on both axes and sits flush with the cover's
        // corner. A child is clipped to its parent, so nothing shows beyond the cover.
        dot->move(kCoverSize - dot->width() + 2, kCoverSize - dot->height() + 2);
    }
    return cover;
}

PlaylistDetailHeader::PlaylistDetailHeader(PlaylistHeaderConfig config, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playlistHeader"));
    auto* back = new ui::GlyphButton(ui::icons::kArrowBack, AppLocalizations::playlistBack(), 24, this);
    back->setObjectName(QStringLiteral("playlistBack"));
    connect(back, &QAbstractButton::clicked, this, [back = std::move(config.back)] {
        // The config may come without a callback, and calling an empty std::function throws.
        if (back)
            back();
    });
    m_back = back;

    auto* titleBlock = new QWidget(this);
    auto* titleColumn = new QVBoxLayout(titleBlock);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(4);
    // Exactly one of m_rename and m_plainTitle is set here and stays set for the header's life.
    // The other methods rely on this when they test one and use the other. Both carry the same
    // object name, so a lookup by name finds the title in either form.
    if (config.rename) {
        m_rename = new ui::InlineRenameTitle(config.title, std::nullopt, std::move(config.rename), titleBlock);
        m_rename->setObjectName(QStringLiteral("playlistTitle"));
        titleColumn->addWidget(m_rename);
    } else {
        m_plainTitle = new ui::ElidedLabel(config.title, titleBlock);
        m_plainTitle->setObjectName(QStringLiteral("playlistTitle"));
        titleColumn->addWidget(m_plainTitle);
    }
    m_subtitle = new QLabel(config.subtitle, titleBlock);
    m_subtitle->setObjectName(QStringLiteral("playlistSubtitle"));
    // Plain text keeps characters that look like markup visible as typed, where QLabel would
    // otherwise guess the format.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    titleColumn->addWidget(m_subtitle);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 12, 8);
    column->setSpacing(12);
    m_topRow = new QHBoxLayout;
    m_topRow->setSpacing(8);
    m_topRow->addWidget(back, 0, Qt::AlignTop);
    m_topRow->addWidget(titleBlock, 1);
    column->addLayout(m_topRow);
    m_bottomRow = new QHBoxLayout;
    m_bottomRow->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bottomRow);
    // Comes last because measuring and placing use the back button, the title, the outer layout's
    // margins and both rows.
    setActions(config.actions);
}

void PlaylistDetailHeader::setTitle(const QString& title)
{
    if (m_rename)
        m_rename->setTitle(title);
    else
        m_plainTitle->setFullText(title);
    // The title's width is part of the fit test, so a longer or shorter title can move the
    // actions. The subtitle is not, which is why setSubtitle does no placing.
    placeActions();
}

void PlaylistDetailHeader::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

// The header becomes the parent of the new actions and so owns them. They must be a different
// widget from the current one, which is scheduled for deletion here. Null leaves the header
// without actions.
void PlaylistDetailHeader::setActions(QWidget* actions)
{
    if (m_actions)
        m_actions->deleteLater();
    m_actions = actions;
    if (m_actions)
        m_actions->setParent(this);
    m_wide = !m_wide; // forces the placement below
    placeActions();
}

void PlaylistDetailHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeActions();
}

void PlaylistDetailHeader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyTheme();
}

bool PlaylistDetailHeader::titleFitsBesideActions(int width) const
{
    if (!m_actions)
        return true;
    const QMargins margins = layout()->contentsMargins();
    const int title = m_rename ? m_rename->wholeTitleWidth() : m_plainTitle->sizeHint().width();
    // The top row holds back button, title and actions, hence two gaps. With the margins of 20 and
    // 12 and a spacing of 8, a header 600 wide has 600 - 32 - 16 = 552 left for all three; a back
    // button of 40 and actions of 200 would leave the title 312.
    const int beside = width - margins.left() - margins.right() - m_back->sizeHint().width() - m_actions->sizeHint().width()
        - 2 * m_topRow->spacing();
    return title <= beside;
}

void PlaylistDetailHeader::placeActions()
{
    const bool wide = width() >= kWideFrom && titleFitsBesideActions(width());
    // This runs on every resize, so the layouts are left alone while the answer stays the same.
    if (wide == m_wide)
        return;
    m_wide = wide;
    if (!m_actions)
        return;
    // The actions may be in either row, and removing a widget from a layout that does not hold it
    // does nothing, so both are asked.
    m_topRow->removeWidget(m_actions);
    m_bottomRow->removeWidget(m_actions);
    if (wide)
        m_topRow->addWidget(m_actions, 0, Qt::AlignVCenter);
    else
        m_bottomRow->addWidget(m_actions, 1, Qt::AlignRight);
    // setParent hides a widget when its parent changes, so the actions are shown explicitly once
    // they have a place.
    m_actions->show();
}

// Runs on each show rather than in the constructor. Only the plain title and the subtitle are
// styled; a renamable title is left alone.
void PlaylistDetailHeader::applyTheme()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    if (m_plainTitle)
        styleText(m_plainTitle, theme.text.titleLarge, theme.colors.onSurface);
    styleText(m_subtitle, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
}

// The icon's colour is fixed when the button is built, from the theme found through `parent`.
// Outside a room the reason is also set as the accessible description, so it does not depend on
// hovering for the tooltip.
QPushButton* makePlayInRoomButton(bool inRoom, QWidget* parent)
{
    auto* button = new QPushButton(ui::glyphIcon(ui::icons::kPlaylistPlay, 20, ui::themeOf(parent).colors.onPrimary),
                                   AppLocalizations::playlistPlayInRoom(), parent);
    button->setObjectName(QStringLiteral("playlistPlayInRoom"));
    button->setAccessibleName(AppLocalizations::playlistPlayInRoom());
    if (!inRoom) {
        button->setEnabled(false);
        button->setToolTip(AppLocalizations::playlistJoinToPlay());
        button->setAccessibleDescription(AppLocalizations::playlistJoinToPlay());
    }
    return button;
}

QWidget* makeActionsRow(const QList<QWidget*>& widgets, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("playlistActions"));
    auto* layout = new ui::WrapRowLayout(8, row);
    layout->setLineAlignment(Qt::AlignTrailing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return row;
}

QWidget* makeDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget does not fill its background by default, so without this the palette
    // colour set below would not be seen.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(ui::themeOf(parent).colors.outlineVariant));
    line->setPalette(palette);
    return line;
}

QWidget* makeCentredMessage(const QString& text, QWidget* parent, std::optional<quint32> argb)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("playlistMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(24, 24, 24, 24);
    const ui::AppTheme& theme = ui::themeOf(parent);
    styleText(label, theme.text.bodyMedium, argb.value_or(theme.colors.onSurfaceVariant));
    return label;
}

namespace {

// QPushButton computes its size hint from its own text and icon. Both stay empty here because the
// content sits in a child layout, so a fixed hint stands in for it.
class PlaylistEntry final : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return {240, 60}; }
};

} // namespace

QPushButton* makePlaylistEntry(const QString& name, const QString& subtitle, int inset, QWidget* parent)
{
    auto* button = new PlaylistEntry(parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setAccessibleName(name);
    button->setAccessibleDescription(subtitle);
    button->setMinimumHeight(60);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(inset, 6, inset, 6);
    row->setSpacing(16);
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* icon = new QLabel(button);
    icon->setPixmap(ui::glyphIcon(ui::icons::kQueueMusic, 24, theme.colors.onSurfaceVariant).pixmap(24, 24));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ui::ElidedLabel(name, button);
    styleText(title, theme.text.bodyLarge, theme.colors.onSurface);
    auto* below = new QLabel(subtitle, button);
    below->setTextFormat(Qt::PlainText);
    styleText(below, theme.text.bodySmall, theme.colors.onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(below);
    row->addLayout(texts, 1);
    // Makes the mouse events over the icon and labels go to the button. It must follow the
    // creation of the last child, since it reaches only those that exist by now.
    for (QWidget* child : button->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

bool isActivateKey(const QKeyEvent* event)
{
    // Qt reports the main key as Return and the keypad's as Enter, so both are tested.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

// Call it from the row's own paintEvent, as Qt allows painting on a widget only there. Focus wins
// over hover: a row with both gets 0.12, a row only hovered 0.06. The wash is inset, so a row 64
// high gets one 60 high.
void paintRowHighlight(QWidget* row)
{
    if (!row->underMouse() && !row->hasFocus())
        return;
    QPainter p(row);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ui::withOpacity(ui::themeOf(row).colors.onSurface, row->hasFocus() ? 0.12 : 0.06)));
    p.drawRoundedRect(QRectF(row->rect()).adjusted(4, 2, -4, -2), 8, 8);
}

void playlistNotice(const QWidget* view, const QString& text, bool error)
{
    if (!view)
        return;
    ui::SnackBarOptions options;
    options.tone = error ? ui::AppToast::error : ui::AppToast::info;
    ui::showAppSnackBar(view, text, options);
}

void lightHaptic()
{
    log::line(QStringLiteral("[haptics] light tap"));
}

// The two paths report failure differently. Adding at the end learns at once from what `send`
// returns, while placing next has to wait for the entry to arrive and goes on after this function
// has returned.
void addRandomEntry(QWidget* view, PlayNextInputs inputs, std::function<bool(std::optional<std::string>)> send,
                    std::function<bool(const protocol::QueueItem&)> matches, bool playNext, std::weak_ptr<bool> alive,
                    const QString& context)
{
    if (!playNext) {
        if (!send(std::nullopt))
            ui::showRoomChangeNotSaved(view);
        return;
    }
    // The placement learns only that nothing arrived; a command that cannot go out is said now.
    if (!inputs.commands.sendsRoomCommands()) {
        ui::showRoomChangeNotSaved(view);
        return;
    }
    startDetached(addAndPlaceNext(inputs, std::move(send), std::move(matches), kPlayNextArrival,
                                  [alive = std::move(alive)] { return alive.expired() || !*alive.lock(); }),
                  context);
}

} // namespace fc::screens
