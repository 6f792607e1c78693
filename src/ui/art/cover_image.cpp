/*
 * Draws square covers for songs and folders, and keeps each one's picture in step with its fields.
 * Both widgets have a follow() that turns an address and a size into a request; CoverPicture then
 * listens to the matching source and repaints its owner when the state changes. Painting reads
 * only what is held at that moment: the picture if there is one, else the generated art, so it
 * doesn't wait for a fetch. A folder cover also tracks the scope above it, which can supply both
 * its art and the server address.
 */
#include "ui/art/cover_image.h"

#include "l10n/app_localizations.h"
#include "ui/art/art_text.h"
#include "ui/art/generated_art.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace fc::ui {

namespace {

// Replaces the painter's clip, so later clips must intersect with it to keep the rounded corners.
void clipRounded(QPainter& painter, const QRectF& box, double radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.setClipPath(path);
}

// The largest centred square: a 100 × 60 rectangle gives side 60, moved 20 to the right and 0
// down.
QRectF squareIn(const QRect& rect)
{
    const double side = std::min(rect.width(), rect.height());
    return {rect.left() + (rect.width() - side) / 2.0, rect.top() + (rect.height() - side) / 2.0, side, side};
}

} // namespace

// "hello big world" gives "HB", "hello" gives "H", and a title of spaces gives "?".
QString coverInitials(const QString& title)
{
    // The first two words are found by walking the title up to them, and only their heads are
    // looked at: a title of any length costs no more than its first words.
    constexpr qsizetype kWordHead = 32;
    QStringList parts;
    qsizetype i = 0;
    while (parts.size() < 2) {
        while (i < title.size() && title[i].isSpace())
            ++i;
        if (i >= title.size())
            break;
        const qsizetype start = i;
        while (i < title.size() && !title[i].isSpace())
            ++i;
        parts << title.mid(start, std::min(i - start, kWordHead));
    }
    if (parts.isEmpty())
        return QStringLiteral("?");
    // Whole user-perceived characters: an emoji or a letter outside the basic plane is never cut
    // into a lone surrogate.
    if (parts.size() == 1)
        return firstGraphemes(parts[0], 1).toUpper();
    return (firstGraphemes(parts[0], 1) + firstGraphemes(parts[1], 1)).toUpper();
}

// The seed replaces the title only as the first argument; the title itself and its initials are
// passed on either way.
void paintMonogram(QPainter& painter, const QRectF& box, const QString& title, const std::optional<QString>& colorSeed)
{
    paintGeneratedArt(painter, box, colorSeed ? *colorSeed : title, title, coverInitials(title));
}

// Chooses the seed as paintMonogram does, so the plain colour belongs to the tile that later
// replaces it.
QColor monogramStandIn(const QString& title, const std::optional<QString>& colorSeed)
{
    return generatedArtStandIn(colorSeed ? *colorSeed : title, title);
}

// The diameter and inset follow the shorter side within limits: a box of 100 gives a circle of 24,
// inset by 5, while a box of 48 would give 11.52 and is raised to 16.
void paintAiDrawingBadge(QPainter& painter, const QRectF& box)
{
    const double s = std::min(box.width(), box.height());
    const double d = std::clamp(0.24 * s, 16.0, 36.0);
    const double inset = std::clamp(0.05 * s, 2.0, 10.0);
    const QRectF circle(box.right() - inset - d, box.bottom() - inset - d, d, d);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, qRound(0.74 * 255)));
    painter.drawEllipse(circle);
    // The progress ring: an arc of the indeterminate indicator.
    const double stroke = d / 12;
    QPen ring(Qt::white, stroke);
    ring.setCapStyle(Qt::RoundCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // A pen draws half its width on either side of the path, so pulling the ring in by a whole
    // stroke leaves it inside the disc with a small margin.
    const QRectF ringBox = circle.adjusted(stroke, stroke, -stroke, -stroke);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this one starts
    // at the top and runs 270 degrees clockwise, ending at nine o'clock.
    painter.drawArc(ringBox, 90 * 16, -270 * 16);
    paintIcon(painter, circle, ui::icons::kAutoAwesome, d / 2, 0xFFFFFFFF);
    painter.restore();
}

void paintCoverPicture(QPainter& painter, const QRectF& box, const QImage& image)
{
    if (image.isNull() || box.isEmpty())
        return;
    // The larger ratio fills both directions. A 200 × 100 image in a 50 × 50 box has ratios 0.25
    // and 0.5, is drawn at 100 × 50, and loses 25 on the left and right.
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF drawn(image.width() * scale, image.height() * scale);
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    painter.save();
    // Intersecting keeps the rounded clip the widgets have set; replacing it would bring the
    // square corners back.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
    painter.restore();
}

// ---- the picture a cover follows -------------------------------------------------------------

CoverPicture::CoverPicture(QWidget* owner, CoverImagePipeline& pipeline)
    : QObject(owner)
    , m_owner(owner)
    , m_pipeline(pipeline)
{
    if (owner)
        owner->installEventFilter(this);
}

bool CoverPicture::eventFilter(QObject* watched, QEvent* event)
{
    // Painted means on screen: a picture still waiting to be fetched goes before those that were.
    if (event->type() == QEvent::Paint && watched == m_owner && m_source && m_source->status() == CoverImageSource::Status::loading)
        m_source->want();
    // The event is only observed; returning true would keep the owner from painting.
    return false;
}

// Switches the source being followed. The pipeline gives back the same object for a pair it still
// holds, so comparing pointers is enough to tell a repeated request from a new one.
void CoverPicture::request(const std::optional<QString>& address, int width)
{
    if (!address) {
        // The source can live on in the pipeline or under another cover, so letting go of the
        // pointer alone would not stop its signals from reaching take().
        if (m_source)
            disconnect(m_source.get(), nullptr, this, nullptr);
        m_source.reset();
        m_shown = QImage();
        if (m_owner)
            m_owner->update();
        return;
    }
    auto source = m_pipeline.coverImageProvider(*address, width);
    if (source == m_source) {
        source->resolve(); // the decoded picture may have been dropped from the cache meanwhile
        take();
        return;
    }
    if (m_source)
        disconnect(m_source.get(), nullptr, this, nullptr);
    m_source = std::move(source);
    // Connected before resolve(), so that no result is missed. When the picture is already cached,
    // resolve() emits nothing, and the take() below picks it up.
    connect(m_source.get(), &CoverImageSource::loaded, this, &CoverPicture::take);
    connect(m_source.get(), &CoverImageSource::failed, this, &CoverPicture::take);
    m_source->resolve();
    take();
}

// Runs both on the source's signals and straight after a request, so it has to cope with a source
// that is still loading.
void CoverPicture::take()
{
    if (!m_source)
        return;
    const QImage image = m_source->image();
    if (!image.isNull())
        m_shown = image; // a picture already in memory shows at once
    else if (m_source->status() == CoverImageSource::Status::failed)
        m_shown = QImage(); // the fallback shows when loading fails
    // Otherwise the last picture stays until the new one arrives.
    if (m_owner)
        m_owner->update();
}

// ---- song covers ------------------------------------------------------------------------------

CoverImage::CoverImage(Fields fields, QWidget* parent, CoverImagePipeline* pipeline)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_picture(this, pipeline ? *pipeline : CoverImagePipeline::shared())
{
    // `m_picture` is a member and also a QObject child of this widget. Members are destroyed
    // before the QWidget base, so it leaves the child list before the base deletes its children.
    follow();
}

void CoverImage::setFields(Fields fields)
{
    m_fields = std::move(fields);
    follow();
    update();
}

QSize CoverImage::sizeHint() const
{
    const int side = qRound(m_fields.size);
    return {side, side};
}

// The decode width comes from the size in the fields, not from the widget's geometry: 48 at a
// pixel ratio of 2 needs 96 device pixels and takes the 160 width.
void CoverImage::follow()
{
    m_picture.request(resolveCoverUrl(m_fields.coverUrl, m_fields.httpBase),
                      coverDecodeBucket(m_fields.size, devicePixelRatioF()));
}

void CoverImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = squareIn(rect());
    clipRounded(painter, box, m_fields.radius);
    if (showsPicture())
        paintCoverPicture(painter, box, m_picture.picture());
    else
        paintMonogram(painter, box, m_fields.title, m_fields.colorSeed);
}

// ---- folder covers ----------------------------------------------------------------------------

FolderCover::FolderCover(Fields fields, QWidget* parent, CoverImagePipeline* pipeline)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_picture(this, pipeline ? *pipeline : CoverImagePipeline::shared())
{
    follow();
}

void FolderCover::setFields(Fields fields)
{
    m_fields = std::move(fields);
    follow();
    update();
}

// Worked out afresh on each call, so a change in the scope shows at the next paint without a copy
// to refresh.
FolderArtSpec FolderCover::effectiveSpec() const
{
    if (m_fields.spec)
        return *m_fields.spec;
    if (m_fields.folderId) {
        if (auto spec = FolderArtScope::specOf(this, *m_fields.folderId))
            return *spec;
    }
    return FolderArtSpec::fromName(m_fields.name);
}

// Safe to call repeatedly: the scope is reconnected only when it differs, and an unchanged address
// and width lead back to the same source.
void FolderCover::follow()
{
    // Follow the nearest scope, so a new library object or server address reaches this cover.
    if (FolderArtScope* scope = FolderArtScope::of(this); scope != m_scope) {
        // A destroyed scope has already cleared this pointer, and Qt has dropped its connections.
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope)
            connect(scope, &FolderArtScope::changed, this, [this] {
                // follow() alone is not enough: the drawn art can change while the picture's
                // address stays the same, hence the update() after it.
                follow();
                update();
            });
    }
    const FolderArtSpec spec = effectiveSpec();
    setAccessibleDescription(spec.aiPending ? l10n::AppLocalizations::aiDrawingPicture() : QString());
    const double side = std::min(width(), height());
    if (side <= 0)
        return; // laid out later; the art shows meanwhile
    // An address given in the fields wins over the scope's.
    const auto base = m_fields.httpBase ? m_fields.httpBase : FolderArtScope::httpBaseOf(this);
    m_picture.request(resolveCoverUrl(spec.imageUrl, base), coverDecodeBucket(side, devicePixelRatioF()));
}

void FolderCover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size can need another decode width: at ratio 1, growing from 150 to 200 moves from 160
    // to 320. The old picture stays up until the sharper one arrives.
    follow();
}

void FolderCover::paintEvent(QPaintEvent*)
{
    // Compared here because a move of any ancestor can change the nearest scope without an event
    // reaching this widget's handlers.
    if (FolderArtScope::of(this) != m_scope)
        follow(); // moved under another scope since the last look
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = squareIn(rect());
    clipRounded(painter, box, m_fields.radius);
    const FolderArtSpec spec = effectiveSpec();
    // The art is drawn even when a picture follows, so it shows through wherever the picture is
    // transparent.
    paintFolderArt(painter, box, spec);
    if (showsPicture())
        paintCoverPicture(painter, box, m_picture.picture());
    // Drawn last, to lie above both the art and the picture.
    if (spec.aiPending)
        paintAiDrawingBadge(painter, box);
}

} // namespace fc::ui
