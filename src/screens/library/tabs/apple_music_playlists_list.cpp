/*
 * Shows the viewed library's Apple Music playlists as one of four pages: a spinner, the rows, a
 * sign-in panel or a centred message. A change of the playlists or of the hidden ids runs
 * follow(), which picks the page from the notifier's error and value; with playlists present,
 * showRows() orders them and reuses the rows it has by playlist id. A click or long press keeps
 * just the id and looks its row up again, so it acts on the row's current data. The long press
 * starts a coroutine that opens a menu and writes to the hidden ids, whose change signal then
 * brings the list back through follow().
 */
#include "screens/library/tabs/apple_music_playlists_list.h"

#include "l10n/library_tab_texts.h"
#include "l10n/message_format.h"
#include "screens/library/tabs/library_tabs_rules.h"
#include "services/rest/humanize_error.h"
#include "session/viewed_library.h"
#include "state/interface_preferences.h"
#include "ui/art/cover_image.h"
#include "ui/art/cover_pipeline.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/loading/progress_spinner.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "ui/theme/brand.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace fc::screens {

using l10n::LibraryTabTexts;

namespace {

constexpr double kRemoteThumbRadius = 6;
constexpr double kRemoteDot = 10;
// The width of the dot's outline. Half of it falls outside the ellipse, so paintEvent() moves the
// dot in by 0.75 to keep the whole stroke within the widget.
constexpr double kRemoteDotRing = 1.5;

QLabel* remotePlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps characters such as < or & in a message, which may carry an error's wording,
    // from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// An exception_ptr can't be asked for its type, so the error is thrown again and caught by type. A
// null pointer throws nothing and gives false, as does an exception of another type, which is
// swallowed here and left to the caller to show.
bool isNotLinked(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppleMusicNotLinkedException&) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

// ---- the cover ----

RemoteCoverThumb::RemoteCoverThumb(std::optional<QString> coverUrl, quint32 accent, QWidget* parent, ui::CoverImagePipeline* pipeline)
    : QWidget(parent)
    , m_accent(accent)
    , m_picture(std::make_unique<ui::CoverPicture>(this, pipeline ? *pipeline : ui::CoverImagePipeline::shared()))
{
    setFixedSize(kSize, kSize);
    // Lets the mouse through to the row underneath, so that pressing the cover counts as pressing
    // the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setCoverUrl(std::move(coverUrl));
}

// Defined here because the unique_ptr needs the complete CoverPicture type to delete it.
RemoteCoverThumb::~RemoteCoverThumb() = default;

// Takes an address or none; a blank one counts as none, so it leads to the placeholder and not to
// a request. setEntry() calls this on each refresh of the list, so an unchanged address must cost
// nothing.
void RemoteCoverThumb::setCoverUrl(std::optional<QString> coverUrl)
{
    if (coverUrl && coverUrl->trimmed().isEmpty())
        coverUrl.reset();
    // The same address again returns without a new request. "None" again returns only when the
    // picture holds no source either; otherwise the request below still runs to clear it.
    if (coverUrl == m_coverUrl && (m_coverUrl || !m_picture->source()))
        return;
    m_coverUrl = std::move(coverUrl);
    m_picture->request(m_coverUrl, kSize);
    update();
}

bool RemoteCoverThumb::showsPicture() const
{
    return !m_picture->picture().isNull();
}

void RemoteCoverThumb::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, kSize, kSize);
    QPainterPath rounded;
    rounded.addRoundedRect(box, kRemoteThumbRadius, kRemoteThumbRadius);
    if (showsPicture()) {
        // The clip to the rounded square must end before the dot is drawn: the dot sits in the
        // bottom right corner, where the rounding would cut it.
        p.save();
        p.setClipPath(rounded);
        ui::paintCoverPicture(p, box, m_picture->picture());
        p.restore();
    } else {
        p.fillPath(rounded, QColor::fromRgba(theme.colors.surfaceContainerHighest));
        ui::paintIcon(p, box, ui::icons::kQueueMusic, 20, ui::withOpacity(theme.colors.onSurfaceVariant, 0.7));
    }
    // The ellipse ends 0.75 before the right and bottom edges: it starts at kSize - 10.75 and is
    // 10 wide. With the outer half of the 1.5 stroke it reaches kSize exactly. The outline has the
    // surface colour, which sets the dot apart from the cover behind it.
    const QRectF dot(kSize - kRemoteDot - kRemoteDotRing / 2, kSize - kRemoteDot - kRemoteDotRing / 2, kRemoteDot, kRemoteDot);
    p.setPen(QPen(QColor::fromRgba(theme.colors.surface), kRemoteDotRing));
    p.setBrush(QColor::fromRgba(m_accent));
    p.drawEllipse(dot);
}

// ---- the sign-in panel ----

RemoteLinkCta::RemoteLinkCta(const QString& message, const QString& buttonLabel, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("remoteLinkCta"));
    auto* outer = new QHBoxLayout(this);
    // The stretches on both sides share the width with the box, which stops growing at 360 and so
    // stays centred in a wide window.
    outer->addStretch(1);
    auto* box = new QWidget(this);
    box->setMaximumWidth(360);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(16);
    column->addStretch(1);
    QLabel* text = remotePlainLabel(message, box);
    text->setObjectName(QStringLiteral("remoteLinkMessage"));
    ui::followTheme(text, [text] { styleTabText(text, &ui::AppTextTheme::bodyLarge, ui::themeOf(text).colors.onSurfaceVariant); });
    column->addWidget(text);
    m_button = new QPushButton(buttonLabel, box);
    followTabButtonIcon(m_button, ui::icons::kLink, 18, &ui::ColorScheme::onSecondaryContainer);
    m_button->setObjectName(QStringLiteral("remoteLinkButton"));
    m_button->setAccessibleName(buttonLabel);
    m_button->setProperty("variant", QStringLiteral("tonal"));
    // The action is moved into the connection and lives as long as the button. An empty one makes
    // the click do nothing.
    connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    column->addWidget(m_button, 0, Qt::AlignCenter);
    column->addStretch(1);
    outer->addWidget(box, 1);
    outer->addStretch(1);
}

// ---- a row ----

AppleMusicPlaylistRow::AppleMusicPlaylistRow(AppleMusicPlaylistSummary summary, ui::CoverImagePipeline* pipeline, QWidget* parent)
    : LibraryTabRow(parent)
    , m_summary(std::move(summary))
{
    setObjectName(QStringLiteral("appleMusicPlaylistRow"));
    line()->setContentsMargins(16, 10, 12, 10);
    line()->setSpacing(14);
    // Made without an address; setEntry() below gives it the playlist's cover, the same way a
    // later refresh does.
    m_cover = new RemoteCoverThumb(std::nullopt, ui::kAppleMusicVisual.argb, this, pipeline);
    line()->addWidget(m_cover);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_title = new ui::ElidedLabel(this);
    auto* subtitle = new ui::ElidedLabel(LibraryTabTexts::appleMusicSubtitle(), this);
    for (QWidget* text : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(subtitle)}) {
        // The labels would otherwise lie between the pointer and the row, which is the button
        // here.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
    }
    line()->addLayout(texts, 1);
    auto* chevron = new ui::GlyphView(ui::icons::kChevronRight, 22, 0, this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    line()->addWidget(chevron);
    setEntry(m_summary, false);
    ui::followTheme(this, [this, subtitle, chevron] {
        const ui::AppTheme& theme = ui::themeOf(this);
        styleTabLine(m_title, &ui::AppTextTheme::titleSmall, theme.colors.onSurface);
        styleTabLine(subtitle, &ui::AppTextTheme::bodySmall, theme.colors.onSurfaceVariant);
        chevron->setColor(theme.colors.onSurfaceVariant);
    });
}

// Brings an existing row up to date in place: text, cover, accessible texts and dimming. It runs
// for new and reused rows alike, so each branch must also undo what the opposite state left
// behind.
void AppleMusicPlaylistRow::setEntry(const AppleMusicPlaylistSummary& summary, bool hidden)
{
    m_summary = summary;
    m_hidden = hidden;
    const QString name = QString::fromStdString(summary.name);
    m_title->setFullText(name);
    m_cover->setCoverUrl(summary.coverUrl ? std::optional(QString::fromStdString(*summary.coverUrl)) : std::nullopt);
    setAccessibleName(l10n::oneLine(name));
    // Dimming can't be heard, so a hidden playlist also says so in its description.
    setAccessibleDescription(hidden ? LibraryTabTexts::appleMusicSubtitle() + QStringLiteral(" \u00b7 ") + LibraryTabTexts::hiddenPlaylist()
                                    : LibraryTabTexts::appleMusicSubtitle());
    if (hidden) {
        // An opacity effect already installed is kept and only set again. The widget owns its
        // effect, so setting a null one in the other branch deletes it, and a shown row is drawn
        // without any effect.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(kHiddenOpacity);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

double AppleMusicPlaylistRow::drawnOpacity() const
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// ---- hide or show ----

QCoro::Task<> toggleHiddenStreamingPlaylist(QPointer<QWidget> row, HiddenPlaylistIdsNotifier& hiddenIds, std::string playlistId,
                                            bool hiddenNow, QString playlistName)
{
    QWidget* window = row ? row->window() : nullptr;
    // A menu needs a visible place to open from, so nothing happens when the row is gone or not
    // shown, or its window has no area.
    if (!row || !window || !row->isVisible() || window->width() <= 0 || window->height() <= 0)
        co_return;
    // The menu opens from a point at the row's centre.
    auto* anchor = new QWidget(row);
    anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchor->setGeometry(QRect(row->rect().center(), QSize(1, 1)));
    anchor->show();
    // The anchor is the row's child and is deleted with it, so it needs a guard of its own across
    // the wait.
    QPointer<QWidget> anchorGuard(anchor);
    QList<ui::AppMenuItem> items;
    if (hiddenNow)
        items << ui::AppMenuItem{.label = LibraryTabTexts::showPlaylist(playlistName), .value = QStringLiteral("show"), .icon = ui::icons::kVisibility};
    else
        items << ui::AppMenuItem{
            .label = LibraryTabTexts::hidePlaylist(playlistName), .value = QStringLiteral("hide"), .icon = ui::icons::kVisibilityOff};
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(anchor, std::move(items));
    if (anchorGuard)
        anchorGuard->deleteLater();
    // Focus returns to the row whether an item was chosen or the menu was dismissed, and before
    // the choice below changes the list.
    if (row)
        row->setFocus(Qt::OtherFocusReason);
    if (!chosen)
        co_return;
    // Works from the copied id, so the choice takes effect even if the row went away meanwhile.
    if (chosen->toString() == QLatin1String("hide"))
        hiddenIds.hide(playlistId);
    else if (chosen->toString() == QLatin1String("show"))
        hiddenIds.show(playlistId);
}

// ---- the list ----

AppleMusicPlaylistsList::AppleMusicPlaylistsList(const ViewedAppleMusicPlaylistsNotifier& playlists, HiddenPlaylistIdsNotifier& hiddenIds,
                                                 Actions actions, Scheduler* scheduler, ui::CoverImagePipeline* pipeline, QWidget* parent)
    : QWidget(parent)
    , m_playlists(playlists)
    , m_hiddenIds(hiddenIds)
    , m_actions(std::move(actions))
    , m_scheduler(scheduler)
    , m_pipeline(pipeline)
{
    setObjectName(QStringLiteral("appleMusicPlaylists"));
    setAccessibleName(LibraryTabTexts::appleMusicPlaylists());
    m_stack = new QStackedLayout(this);

    m_spinnerPage = new QWidget(this);
    auto* spinnerLine = new QHBoxLayout(m_spinnerPage);
    auto* spinner = new ui::ProgressSpinner(24, m_spinnerPage);
    spinner->setAccessibleName(LibraryTabTexts::appleMusicLoading());
    spinnerLine->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(8, 8, 8, 16);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    scroll->setWidget(body);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns background filling on for the widget it is given. With
    // all three off, what lies behind the list shows through.
    body->setAutoFillBackground(false);
    m_listPage = scroll;
    m_stack->addWidget(m_listPage);

    m_cta = new RemoteLinkCta(LibraryTabTexts::appleMusicSignInMessage(), LibraryTabTexts::appleMusicSignIn(),
                              [this] {
                                  // Reads m_actions at the time of the click; without a sign-in
                                  // action the button does nothing.
                                  if (m_actions.signIn)
                                      m_actions.signIn();
                              },
                              this);
    m_stack->addWidget(m_cta);

    m_messagePage = new QWidget(this);
    auto* messageLine = new QVBoxLayout(m_messagePage);
    messageLine->setContentsMargins(24, 24, 24, 24);
    m_message = remotePlainLabel(QString(), m_messagePage);
    m_message->setObjectName(QStringLiteral("appleMusicMessage"));
    ui::followTheme(m_message, [this] { styleMessage(); });
    messageLine->addWidget(m_message, 0, Qt::AlignCenter);
    m_stack->addWidget(m_messagePage);

    // Both notifiers are held by reference and must outlive the list. The signals tell of later
    // changes only, so the state they hold already is shown by the direct call below.
    connect(&m_playlists, &StateHolder::changed, this, &AppleMusicPlaylistsList::follow);
    connect(&m_hiddenIds, &StateHolder::changed, this, &AppleMusicPlaylistsList::follow);
    follow();
}

AppleMusicPlaylistRow* AppleMusicPlaylistsList::rowFor(const std::string& id) const
{
    for (AppleMusicPlaylistRow* row : m_rows)
        if (row->summary().id == id)
            return row;
    return nullptr;
}

// The colour depends on m_shows, so this runs again on each new message as well as on a theme
// change.
void AppleMusicPlaylistsList::styleMessage()
{
    const ui::AppTheme& theme = ui::themeOf(m_message);
    styleTabText(m_message, &ui::AppTextTheme::bodyMedium, m_shows == Shows::error ? theme.colors.error : theme.colors.onSurfaceVariant);
}

// Picks the page, in a fixed order: an error wins over any value held, then comes no value yet
// (loading), then an empty list, then the rows. The pages other than the list leave m_rows as it
// is, so the rows are there to be reused when playlists return.
void AppleMusicPlaylistsList::follow()
{
    auto showMessage = [&](Shows shows, const QString& text) {
        // Set before styleMessage(), which chooses between the error colour and the ordinary one
        // by it.
        m_shows = shows;
        m_message->setText(text);
        styleMessage();
        m_stack->setCurrentWidget(m_messagePage);
    };
    if (m_playlists.hasFailed()) {
        // Not being linked is something the user can settle by signing in, so it gets the panel
        // with the button and not an error text.
        if (isNotLinked(m_playlists.error())) {
            m_shows = Shows::notLinked;
            m_stack->setCurrentWidget(m_cta);
        } else {
            showMessage(Shows::error, LibraryTabTexts::appleMusicLoadFailed(humanizeError(m_playlists.error())));
        }
        return;
    }
    if (!m_playlists.value()) {
        m_shows = Shows::loading;
        m_stack->setCurrentWidget(m_spinnerPage);
        return;
    }
    if (m_playlists.value()->empty()) {
        showMessage(Shows::empty, LibraryTabTexts::appleMusicNone());
        return;
    }
    m_shows = Shows::list;
    showRows(*m_playlists.value());
    m_stack->setCurrentWidget(m_listPage);
}

// Matches the wanted entries with the rows at hand: with rows A and B and entries B, C, both A's
// and C's cases differ from B's, whose widget is kept, updated and put first, while C gets a new
// one. Keeping widgets means their covers aren't requested again.
void AppleMusicPlaylistsList::showRows(const std::vector<AppleMusicPlaylistSummary>& playlists)
{
    const std::vector<AppleMusicPlaylistEntry> entries = orderAppleMusicPlaylists(playlists, m_hiddenIds.value());
    std::vector<AppleMusicPlaylistRow*> next;
    for (const AppleMusicPlaylistEntry& entry : entries) {
        AppleMusicPlaylistRow* row = rowFor(entry.summary.id);
        if (!row) {
            row = new AppleMusicPlaylistRow(entry.summary, m_pipeline, m_column->parentWidget());
            // The handlers capture a copy of the id, not the entry or the row: entries live only
            // during this call, and a reused row may hold a newer summary by the time it is
            // pressed.
            const std::string id = entry.summary.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] {
                if (AppleMusicPlaylistRow* self = rowFor(id); self && m_actions.open)
                    m_actions.open(self->summary());
            });
            row->setOnLongPress(m_scheduler, [this, id] {
                AppleMusicPlaylistRow* self = rowFor(id);
                if (!self)
                    return;
                // The hidden state and name are read at the moment of the press, so the menu
                // offers the opposite of what the row shows then.
                startDetached(toggleHiddenStreamingPlaylist(QPointer<QWidget>(self), m_hiddenIds, id, self->isHiddenEntry(),
                                                            QString::fromStdString(self->summary().name)),
                              QStringLiteral("hide or show a playlist"));
            });
        }
        // Also needed for a row just made, whose constructor sets it up as not hidden.
        row->setEntry(entry.summary, entry.hidden);
        next.push_back(row);
    }
    // Until this call m_rows still holds the previous rows, which rowFor() relies on in the loop
    // above.
    placeTabRows(m_column, m_rows, std::move(next), m_dividers);
}

} // namespace fc::screens
