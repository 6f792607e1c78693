/*
 * Fills the stage with a gradient tinted from the current cover and lays the pieces over it. The
 * scroll area inside picks an empty, row or column page from its size and from whether the player
 * has an item; it rebuilds only when that choice or the compact form changes, and otherwise just
 * resizes the art or the QR code. The pieces follow the player themselves, so going from song to
 * song needs no new page. The outer view turns each new tint into the wash, which the text block
 * also reads, and into a short blend of the gradient.
 */
#include "screens/stage/stage_view.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "screens/stage/stage_shadow.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/keep_awake.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>

// The stage view and its body, which lays out the pieces of stage_texts.cpp and stage_panels.cpp.

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// Caps the text column beside the art, so that very wide stages do not stretch the clock's bar
// without end.
constexpr double kRowMaxColumn = 820;

// The close button: a bare close-full-screen icon.
class StageCloseButton final : public QAbstractButton {
public:
    explicit StageCloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("stage-close"));
        setToolTip(AppLocalizations::stageExit());
        setAccessibleName(AppLocalizations::stageExit());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(48, 48);
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        const ui::ColorScheme& colors = ui::themeOf(this).colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || m_hovered || hasFocus()) {
            QColor veil = colorOf(colors.onSurface);
            // Pressed wins over hover and focus, which share the lighter veil.
            veil.setAlphaF(isDown() ? 0.16f : 0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(veil);
            painter.drawEllipse(QRectF(rect()));
        }
        ui::paintIcon(painter, rect(), ui::icons::kCloseFullscreen, 28, colors.onSurface);
    }

private:
    bool m_hovered = false;
};

// The page inside the scroll area: it draws the art's shadow behind the art.
class StagePage final : public QWidget {
public:
    using QWidget::QWidget;
    // Set only for pages with artwork; on the empty page it stays null and no shadow is drawn.
    QPointer<StageArt> art;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!art || !art->isVisible())
            return;
        const int side = art->width();
        // The reference points into a small cache that drops old sides, so it is used at once and
        // not kept for a later paint.
        const StageShadow& shadow = stageShadowFor(side);
        // The shadow reaches past the art's edges, where the art cannot paint, so the page draws
        // it in its own coordinates.
        const QPoint topLeft = art->mapTo(this, QPoint(0, 0));
        QPainter painter(this);
        painter.drawImage(topLeft + shadow.origin, shadow.image);
    }
};

} // namespace

// --- StageBody ---

StageBody::StageBody(StageViewInputs& inputs, const AudioDeviceHolder& device, const StageWash& wash, QWidget* parent)
    : QScrollArea(parent)
    , m_inputs(inputs)
    , m_device(device)
    , m_wash(wash)
{
    setObjectName(QStringLiteral("stageBody"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page takes the viewport's size but not less than its own minimum; a page that needs more
    // height scrolls.
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea#stageBody, QScrollArea#stageBody > QWidget > QWidget { background: transparent; }"));
    // Watches only whether there is an item, so a change from one song to another does not reach
    // relayout().
    watchPlayerSelection<bool>(
        this, inputs.player, [](const audio::PlayerState& s) { return s.item() != nullptr; },
        [this](const bool& has) {
            m_hasItem = has;
            relayout();
        });
}

void StageBody::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void StageBody::relayout()
{
    // The box is the whole area: a scroll bar that comes with a tall layout must not change it.
    const QSize box = size();
    const StageLayout layout = stageLayoutOf(box.width(), box.height());
    const Mode mode = !m_hasItem ? Mode::empty : (layout.row ? Mode::row : Mode::column);
    // The empty page has no compact form, so compactness is left out there. Growing from 1000 ×
    // 700 to 1200 × 800 keeps the row and only resizes the art; shrinking to 1000 × 610 turns it
    // compact and builds a new page.
    const bool rebuild = !m_built || mode != m_mode || (mode != Mode::empty && layout.compact != m_layout.compact);
    // Mode and layout are stored before build(), which reads both to choose the pieces and their
    // gaps.
    m_mode = mode;
    m_layout = layout;
    if (rebuild)
        build();
    if (m_mode == Mode::empty) {
        if (m_empty)
            m_empty->setQrSize(stageQrSize(box.width(), box.height()));
        // Stops here because the empty page has no artwork to size.
        return;
    }
    // Runs on each relayout, also without a rebuild: this is how the art follows a resize within
    // the same mode.
    if (m_art)
        m_art->setRequestedSide(layout.requestedArt);
}

void StageBody::build()
{
    m_built = true;
    ++m_rebuilds;
    // The old page goes first, with every piece that watches the player.
    delete takeWidget();
    auto* page = new StagePage;
    page->setObjectName(QStringLiteral("stagePage"));
    if (m_mode == Mode::empty) {
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        m_empty = new StageEmpty({m_inputs.room, m_inputs.serverUrl, m_inputs.lanOrigin}, page);
        column->addWidget(m_empty);
        showPage(page);
        return;
    }
    const bool compact = m_layout.compact;
    m_art = new StageArt(m_inputs.player, m_inputs.serverUrl, m_layout.requestedArt, page);
    page->art = m_art;
    m_text = new StageText(m_inputs.player, m_wash, page);
    m_transport = new StageTransport(m_inputs.player, m_device, compact, page);
    m_status = new StageStatusLine({m_device, m_inputs.isMaster, m_inputs.player, m_inputs.roomPlayback, m_inputs.youtube,
                                    m_inputs.connection},
                                   compact, page);
    // Null in the compact form; both layouts below test it before adding the panel and its gap.
    m_upNext = compact ? nullptr : new StageUpNext(m_inputs.room, m_inputs.serverUrl, page);

    if (m_mode == Mode::row) {
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(48, 32, 48, 24);
        row->setSpacing(0);
        // The art keeps its fixed side while the column, with a stretch of 1, takes the remaining
        // width up to its maximum.
        row->addWidget(m_art, 0, Qt::AlignVCenter);
        row->addSpacing(48);
        auto* column = new QWidget(page);
        column->setMaximumWidth(int(kRowMaxColumn));
        auto* inner = new QVBoxLayout(column);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        // Equal stretches above and below centre the block vertically and shrink to nothing when
        // the height runs short.
        inner->addStretch(1);
        m_text->setParent(column);
        m_transport->setParent(column);
        m_status->setParent(column);
        inner->addWidget(m_text);
        inner->addSpacing(compact ? 16 : 28);
        inner->addWidget(m_transport, 0, Qt::AlignLeft);
        inner->addWidget(m_status);
        if (m_upNext) {
            m_upNext->setParent(column);
            inner->addSpacing(28);
            inner->addWidget(m_upNext);
        }
        inner->addStretch(1);
        row->addWidget(column, 1);
    } else {
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 16, 24, 16);
        column->setSpacing(0);
        column->addStretch(1);
        column->addWidget(m_art, 0, Qt::AlignHCenter);
        column->addSpacing(compact ? 16 : 28);
        column->addWidget(m_text);
        column->addSpacing(compact ? 14 : 20);
        column->addWidget(m_transport, 0, Qt::AlignHCenter);
        column->addWidget(m_status, 0, Qt::AlignHCenter);
        if (m_upNext) {
            column->addSpacing(20);
            column->addWidget(m_upNext);
        }
        column->addStretch(1);
    }
    // Comes last because a scroll area needs the page's layout in place before it receives the
    // page; a layout added later would leave the page invisible.
    showPage(page);
}

void StageBody::showPage(QWidget* page)
{
    setWidget(page);
    // The scroll area fills its pages; the stage's gradient must show through.
    page->setAutoFillBackground(false);
    page->show();
}

// --- StageView ---

StageView::StageView(StageViewInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_device(watchAudioDevice(m_inputs.connection, m_inputs.room))
    , m_tint(new ui::AmbientTintBuilder(nullptr, this))
{
    setObjectName(QStringLiteral("StageView"));
    setAccessibleName(AppLocalizations::stageViewLabel());
    setFocusPolicy(Qt::StrongFocus);
    // From here on only m_inputs may be used: the constructor's argument has been moved from.
    m_body = new StageBody(m_inputs, *m_device, m_wash);
    m_keepAwake = new ui::KeepAwake(m_inputs.keepAwake, m_inputs.room.value() != nullptr, m_body, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_keepAwake);
    // Kept out of the layout so that it floats over the body; resizeEvent() gives it its place.
    m_close = new StageCloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, &StageView::close);
    m_close->raise();

    connect(m_tint, &ui::AmbientTintBuilder::tintChanged, this, &StageView::updateTint);
    // Holds just what the tint depends on, so position ticks and other player changes do not
    // configure it again.
    struct TintSource {
        std::optional<QString> cover;
        std::optional<QString> seed;
        bool operator==(const TintSource&) const = default;
    };
    auto configure = [this] {
        const auto& item = m_inputs.player.value().item();
        m_tint->configure(coverUrlOf(item), ui::queueItemColorSeed(item.get()), httpBaseOf(m_inputs.serverUrl));
        // Called directly as well as through tintChanged, so the gradient is brought up to date
        // even if configuring reports no new tint.
        updateTint();
    };
    watchPlayerSelection<TintSource>(
        this, m_inputs.player,
        [](const audio::PlayerState& s) { return TintSource{coverUrlOf(s.item()), ui::queueItemColorSeed(s.item().get())}; },
        [configure](const TintSource&) { configure(); });
    // The server's address is part of where a cover is loaded from, so the same item has to be
    // configured again when it changes.
    connect(&m_inputs.serverUrl, &StateHolder::changed, this, configure);
    connect(&m_inputs.room, &StateHolder::changed, this, &StageView::followRoom);
}

StageView::~StageView() = default;

void StageView::followRoom()
{
    // The screen is kept awake only while there is a room.
    m_keepAwake->setKeepAwakeEnabled(m_inputs.room.value() != nullptr);
}

void StageView::close()
{
    // The view does not hide or delete itself; leaving the stage is up to the callback, and
    // without one closing does nothing.
    if (m_inputs.onClose)
        m_inputs.onClose();
}

void StageView::keyPressEvent(QKeyEvent* event)
{
    // Escape alone; a held key's repeats close too, a modifier makes it another shortcut.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Escape must work without a click first.
    setFocus(Qt::OtherFocusReason);
}

void StageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the button 4 px from the top and right edges: in a view 1000 wide it starts at 1000 −
    // 4 − 48 = 948.
    m_close->move(width() - 4 - m_close->width(), 4);
    m_close->raise();
}

void StageView::updateTint()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const quint32 washed = stageWashedSurface(m_tint->tint(), theme.colors.surface);
    // Set before the early return below, because the wash also carries the tint itself, which can
    // differ while the washed surface comes out the same.
    m_wash.set(m_tint->tint(), washed);
    // Compares with the target, not with the colour on screen, so a repeated call during a running
    // blend does not start it over.
    if (m_gradientKnown && washed == m_gradientTo)
        return;
    // The first colour is taken at once: there is no earlier one to blend from.
    if (!m_gradientKnown) {
        m_gradientKnown = true;
        m_gradientFrom = m_gradientTo = m_gradient = washed;
        update();
        return;
    }
    // Starts from the colour on screen, so a new tint in the middle of a blend continues from
    // there without a jump.
    m_gradientFrom = m_gradient;
    m_gradientTo = washed;
    m_gradientAnimation = m_inputs.animations.animate(kTintDuration, ui::Easing::easeInOutCubic, [this](double t) {
        // The alpha bits are forced on so that the blended colour is opaque whatever the
        // interpolation makes of the alpha.
        m_gradient = ui::lerpArgb(m_gradientFrom, m_gradientTo, t) | 0xff000000u;
        update();
    });
}

void StageView::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    // Until the first tint is known the plain surface stands in; afterwards only this top left end
    // changes with the cover, and the other end stays on the surface colour.
    gradient.setColorAt(0, colorOf(m_gradientKnown ? m_gradient : colors.surface));
    gradient.setColorAt(1, colorOf(colors.surface | 0xff000000u));
    painter.fillRect(rect(), gradient);
}

// Returns the view as a plain QWidget. With a parent, Qt's ownership deletes it; without one, the
// caller has to.
QWidget* makeStageView(StageViewInputs inputs, QWidget* parent)
{
    return new StageView(std::move(inputs), parent);
}

} // namespace fc::screens
