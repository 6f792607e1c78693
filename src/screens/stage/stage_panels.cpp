/*
 * Builds three panels of the stage view and keeps them in step with the player, the room and the
 * window size. The transport reduces the player's state to two flags and hands its buttons new
 * fields whenever these, the audio device or the compact setting change. The up-next panel derives
 * a preview from the room and recreates its row widgets only when that preview or the server
 * address changes. The empty view creates its join poster on the first size it is given and
 * afterwards only resizes it.
 */
#include "screens/stage/stage_view.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "ui/art/cover_image.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QPainter>

#include <algorithm>

// The stage's transport, its up-next panel and the join poster it shows with nothing playing.

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// One row of the up-next panel: a 44 × 44 tile, the title and the meta text.
class StageUpNextRowView final : public QWidget {
public:
    StageUpNextRowView(StageUpNextRow row, const std::optional<QString>& httpBase, QWidget* parent)
        : QWidget(parent)
        , m_row(std::move(row))
    {
        // The row paints its own text, which assistive tools cannot read, so title and meta are
        // joined here as "title, meta", or the title alone.
        setAccessibleName(m_row.meta.isEmpty() ? m_row.title : m_row.title + QStringLiteral(", ") + m_row.meta);
        if (m_row.tile == StageUpNextRow::Tile::cover) {
            // Only a cover tile gets a child widget, which draws itself. The row has no layout, so
            // the child is placed by hand in the 44 by 44 square that paintEvent leaves empty for
            // it.
            m_cover = new ui::CoverImage({.title = m_row.title,
                                          .coverUrl = m_row.coverUrl,
                                          .httpBase = httpBase,
                                          .colorSeed = m_row.colorSeed,
                                          .size = 88,
                                          .radius = 6},
                                         this);
            m_cover->setGeometry(0, 0, 44, 44);
        }
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {240, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_row.tile != StageUpNextRow::Tile::cover) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colorOf(theme.colors.surfaceContainerHigh));
            painter.drawRoundedRect(QRectF(0, 0, 44, 44), 6, 6);
            ui::paintIcon(painter, QRectF(0, 0, 44, 44),
                          m_row.tile == StageUpNextRow::Tile::shuffle ? ui::icons::kShuffle : ui::icons::kTimer, 20,
                          theme.colors.onSurfaceVariant);
        }
        const QFont titleFont = styled(theme.text.titleMedium, 600).font();
        const QFont metaFont = theme.text.titleSmall.font();
        double right = width();
        if (!m_row.meta.isEmpty()) {
            // The meta text keeps its width up to half the row; the title takes the rest.
            const QFontMetricsF metrics(metaFont);
            // The limit is half of what remains after the tile and its gap, 56 in all. In a row
            // 400 wide it is 172. A meta text measuring 100 gets 101, starts at 299 and leaves the
            // title the space from 56 to 287, which is 231 wide.
            const double metaWidth = std::min(metrics.horizontalAdvance(ui::layoutLine(m_row.meta)) + 1, (width() - 56) / 2.0);
            const QString meta = ui::elidedLine(metrics, m_row.meta, metaWidth);
            painter.setFont(metaFont);
            painter.setPen(colorOf(theme.colors.onSurfaceVariant));
            painter.drawText(QRectF(width() - metaWidth, 0, metaWidth, 44), Qt::AlignVCenter | Qt::AlignLeft, meta);
            right = width() - metaWidth - 12;
        }
        const double left = 44 + 12;
        const QFontMetricsF metrics(titleFont);
        painter.setFont(titleFont);
        painter.setPen(colorOf(theme.colors.onSurface));
        // On a very narrow row the right edge can fall left of the title's start, so the width is
        // clamped to 0.
        painter.drawText(QRectF(left, 0, std::max(0.0, right - left), 44), Qt::AlignVCenter | Qt::AlignLeft,
                         ui::elidedLine(metrics, m_row.title, std::max(0.0, right - left)));
    }

private:
    StageUpNextRow m_row;
    ui::CoverImage* m_cover = nullptr;
};

} // namespace

// --- StageTransport ---

StageTransport::StageTransport(audio::PlayerController& player, const AudioDeviceHolder& device, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_device(device)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("stageTransport"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_prev = new StageRoundButton({AppLocalizations::transportPrevious(), ui::icons::kSkipPrevious}, this);
    m_prev->setObjectName(QStringLiteral("stage-prev"));
    m_play = new StageRoundButton({AppLocalizations::transportPlay(), ui::icons::kPlayArrow}, this);
    m_play->setObjectName(QStringLiteral("stage-play"));
    m_next = new StageRoundButton({AppLocalizations::transportNext(), ui::icons::kSkipNext}, this);
    m_next->setObjectName(QStringLiteral("stage-next"));
    row->addWidget(m_prev, 0, Qt::AlignVCenter);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    watchPlayerSelection<Look>(
        this, player,
        [](const audio::PlayerState& s) {
            // Playing counts only together with control. A player that plays but cannot be
            // controlled gives two false flags, and so shows the play icon with no action.
            const bool control = s.canControlTransport();
            return Look{control && s.playing(), control};
        },
        [this](const Look& look) {
            m_look = look;
            refresh();
        });
    // The lost flag belongs to the device holder and is not part of the selected player state, so
    // it needs its own connection to refresh.
    connect(&device, &StateHolder::changed, this, &StageTransport::refresh);
}

void StageTransport::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    refresh();
}

// The single place where the buttons get their state. It passes complete field sets each time, so
// label, icon, size and action cannot drift apart. The cast relies on the constructor having
// installed a QHBoxLayout.
void StageTransport::refresh()
{
    static_cast<QHBoxLayout*>(layout())->setSpacing(m_compact ? 12 : 20);
    // With nothing playing the room's audio, presses would reach no speaker.
    const bool acts = m_look.canControl && !m_device.value().lost;
    const double small = m_compact ? 56 : 72;
    const double big = m_compact ? 84 : 112;
    // The actions capture this pointer by value and not the transport itself, so the player must
    // outlive the buttons.
    audio::PlayerController* player = &m_player;
    m_prev->setFields({AppLocalizations::transportPrevious(), ui::icons::kSkipPrevious, small,
                       acts ? std::function<void()>([player] { player->prev(); }) : nullptr, false});
    // Toggling returns a task that is started detached, as a click handler cannot wait for it.
    // Previous and next are plain calls.
    m_play->setFields({m_look.playing ? AppLocalizations::transportPause() : AppLocalizations::transportPlay(),
                       m_look.playing ? ui::icons::kPause : ui::icons::kPlayArrow, big,
                       acts ? std::function<void()>([player] { startDetached(player->togglePlayPause(), QStringLiteral("play/pause")); })
                            : nullptr,
                       true});
    m_next->setFields({AppLocalizations::transportNext(), ui::icons::kSkipNext, small,
                       acts ? std::function<void()>([player] { player->next(); }) : nullptr, false});
}

// --- StageUpNext ---

StageUpNext::StageUpNext(const ValueHolder<protocol::Ptr<protocol::Room>>& room, const ValueHolder<QString>& serverUrl,
                         QWidget* parent)
    : QWidget(parent)
    , m_room(room)
    , m_serverUrl(serverUrl)
{
    setObjectName(QStringLiteral("stageUpNext"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    ui::TextStyle captionStyle = styled(theme.text.labelMedium, 700, 1.8);
    captionStyle.color = theme.colors.onSurfaceVariant;
    auto* caption = new StageTextLine(captionStyle, 1, this);
    caption->setText(AppLocalizations::stageUpNext());
    column->addWidget(caption);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("stageUpNextPanel"));
    auto* rows = new QVBoxLayout(m_panel);
    rows->setContentsMargins(12, 12, 12, 4);
    rows->setSpacing(0);
    column->addWidget(m_panel);
    connect(&room, &StateHolder::changed, this, &StageUpNext::refresh);
    // A new server address changes where covers load from but not the preview, so refresh would
    // see no difference and return early. This connection goes straight to rebuild.
    connect(&serverUrl, &StateHolder::changed, this, &StageUpNext::rebuild);
    refresh();
}

// Compares previews so that room changes which do not affect what comes next leave the row widgets
// alone. No room counts as an empty preview. On the first call m_preview is unset, so even an
// empty preview reaches rebuild and hides the panel.
void StageUpNext::refresh()
{
    audio::UpNextPreview preview = m_room.value() ? audio::upNextPreview(*m_room.value()) : audio::UpNextPreview{};
    if (m_preview && *m_preview == preview)
        return;
    m_preview = std::move(preview);
    m_rows = stageUpNextRows(*m_preview);
    rebuild();
}

void StageUpNext::rebuild()
{
    setVisible(!m_rows.empty());
    auto* rows = static_cast<QVBoxLayout*>(m_panel->layout());
    // An item taken from the layout belongs to the caller, so both it and its widget are deleted,
    // the widget first because it is reached through the item. Spacing items have no widget, and
    // deleting null is harmless.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<QString> base = httpBaseOf(m_serverUrl);
    for (const StageUpNextRow& row : m_rows) {
        rows->addWidget(new StageUpNextRowView(row, base, m_panel));
        // The last row gets this spacing too, and with the bottom margin of 4 it matches the 12 at
        // the top. Two rows make the panel 12 + 44 + 8 + 44 + 8 + 4 = 120 high.
        rows->addSpacing(8);
    }
}

void StageUpNext::paintEvent(QPaintEvent*)
{
    if (m_rows.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(ui::themeOf(this).colors.surfaceContainerLow));
    // The panel's background is painted here, by its parent, so the geometry is already in the
    // right coordinates. The rows are child widgets and appear on top.
    painter.drawRoundedRect(QRectF(m_panel->geometry()), 12, 12);
}

// --- StageEmpty ---

StageEmpty::StageEmpty(RoomJoinPoster::Inputs poster, QWidget* parent)
    : QWidget(parent)
    , m_posterInputs(poster)
{
    setObjectName(QStringLiteral("stageEmpty"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // This stretch and the one at the end share the free height equally and so centre the content
    // vertically.
    column->addStretch(1);
    ui::TextStyle style = styled(theme.text.titleMedium, 600);
    style.color = theme.colors.onSurfaceVariant;
    auto* nothing = new StageTextLine(style, 2, this);
    nothing->setObjectName(QStringLiteral("stageNothingPlaying"));
    nothing->setText(AppLocalizations::stageNothingPlaying());
    nothing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size is frozen from the hint, so the text must be set before this line.
    nothing->setFixedSize(nothing->sizeHint());
    column->addWidget(nothing, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addStretch(1);
}

// Creates the poster on the first call, and the null check makes that happen even if the size
// equals the initial m_qrSize. Until then the view shows only the text.
void StageEmpty::setQrSize(double qrSize)
{
    if (m_poster && qrSize == m_qrSize)
        return;
    m_qrSize = qrSize;
    // A resize moves the size a pixel at a time: the poster and its code are kept and only sized.
    if (m_poster) {
        m_poster->setQrSize(qrSize);
        return;
    }
    auto* column = static_cast<QVBoxLayout*>(layout());
    m_poster = new RoomJoinPoster(m_posterInputs, qrSize, true, this);
    m_poster->setObjectName(QStringLiteral("stageJoinPoster"));
    // The index of the last item puts the poster in front of the closing stretch. The column holds
    // stretch, text, spacing and stretch, so count is 4 and the poster goes in at 3.
    column->insertWidget(column->count() - 1, m_poster, 0, Qt::AlignHCenter);
}

} // namespace fc::screens
