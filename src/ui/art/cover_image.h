#pragma once
// Square covers of songs, queue entries and folders. A picture from the server or a streaming
// service is shown when there is one; while it loads, when it fails and when there is none, the
// generated artwork (songs) or the folder art (folders) stands in, so a cover is never an empty box.

#include "ui/art/cover_pipeline.h"
#include "ui/art/folder_art.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace fc::ui {

// Initials of a song's fallback tile: one part gives its first user-perceived character, more give
// the first of the first two parts, upper-cased; "?" for a blank title.
QString coverInitials(const QString& title);

// The fallback tile of a song: generated art tinted by `colorSeed` (the title when absent).
void paintMonogram(QPainter& painter, const QRectF& box, const QString& title, const std::optional<QString>& colorSeed);
// Its plain colour while it is not drawn yet.
QColor monogramStandIn(const QString& title, const std::optional<QString>& colorSeed);

// The badge of a folder whose picture the server is drawing, over the bottom-right corner of `box`.
void paintAiDrawingBadge(QPainter& painter, const QRectF& box);

// `image` scaled to cover `box` (what overflows is cut), drawn without smoothing.
void paintCoverPicture(QPainter& painter, const QRectF& box, const QImage& image);

// The picture a cover shows: follows one source at a time and keeps the last picture on screen
// until the next one has arrived, so track changes and scrolling do not flash. Each time its owner
// paints, a picture still waiting to be fetched is marked as wanted on screen.
class CoverPicture final : public QObject {
    Q_OBJECT
public:
    CoverPicture(QWidget* owner, CoverImagePipeline& pipeline);

    // Follows `address` at `width`; none drops the picture (the fallback shows).
    void request(const std::optional<QString>& address, int width);
    // The picture to draw; null while the fallback shows.
    const QImage& picture() const { return m_shown; }
    const std::shared_ptr<CoverImageSource>& source() const { return m_source; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take();

    QPointer<QWidget> m_owner;
    CoverImagePipeline& m_pipeline;
    std::shared_ptr<CoverImageSource> m_source;
    QImage m_shown;
};

class CoverImage final : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        std::optional<QString> coverUrl{};
        std::optional<QString> httpBase{};
        std::optional<QString> colorSeed{};
        double size = 48;   // the logical width it is shown at; decides the decode width
        double radius = 8;
    };

    // A null `pipeline` means the process's.
    explicit CoverImage(Fields fields, QWidget* parent = nullptr, CoverImagePipeline* pipeline = nullptr);

    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    // Whether the picture (not the fallback) is on screen.
    bool showsPicture() const { return !m_picture.picture().isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    Fields m_fields;
    CoverPicture m_picture;
};

class FolderCover final : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString name;
        std::optional<QString> folderId{};
        std::optional<FolderArtSpec> spec{};
        std::optional<QString> httpBase{};
        double radius = 12;
    };

    explicit FolderCover(Fields fields, QWidget* parent = nullptr, CoverImagePipeline* pipeline = nullptr);

    void setFields(Fields fields);
    // The art drawn: the given description, else the scope's for the folder id, else the name's.
    FolderArtSpec effectiveSpec() const;
    bool showsPicture() const { return !m_picture.picture().isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    Fields m_fields;
    CoverPicture m_picture;
    QPointer<FolderArtScope> m_scope;
};

} // namespace fc::ui
