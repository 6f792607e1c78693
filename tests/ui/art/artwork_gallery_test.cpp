// A gallery of the generated artwork, rendered offscreen into FC_TEST_OUTPUT_DIR for a person to
// look at (artwork-gallery.png): 24 folder tiles over the dances (tempos, an empty folder, a picture
// being drawn, a custom hue and text), songs with covers from the test peer and without, library
// avatars at each share level, and a now-playing backdrop tinted by its cover.
#include "ui/art/ambient_tint.h"
#include "ui/art/cover_image.h"
#include "ui/art/folder_art.h"
#include "ui/art/library_avatar.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/app_theme.h"

#include "peer/http/cover_routes.h"
#include "peer/http/http_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace artwork_gallery_test { // a batched build compiles this file with others

using namespace fc::ui;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// A cover with a few bands of colour, as a photo-like stand-in.
QImage bandedCover(QColor a, QColor b, QColor c)
{
    // A new QImage holds uninitialised memory. The opaque gradient below covers the whole
    // rectangle, so no separate fill is needed.
    QImage image(512, 512, QImage::Format_ARGB32);
    QPainter p(&image);
    // The gradient runs corner to corner, so the second colour peaks at 0.6 of the diagonal, near
    // (307, 307).
    QLinearGradient g(0, 0, 512, 512);
    g.setColorAt(0, a);
    g.setColorAt(0.6, b);
    g.setColorAt(1, c);
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(250, 240, 220));
    // Without this the painter's default pen would draw a thin dark outline round the disc.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(360, 150), 70, 70);
    return image;
}

// The now-playing backdrop: the tint washing down into the surface, the cover and the titles.
class Backdrop final : public QWidget {
public:
    // Keeps a reference to the builder and does not own it, so the builder must live as long as
    // this widget can still be painted.
    Backdrop(AmbientTintBuilder& tint, QWidget* parent)
        : QWidget(parent)
        , m_tint(tint)
    {
        // The tint arrives after the widget is built. update() only schedules a paint, and
        // paintEvent() then reads the current tint afresh.
        connect(&tint, &AmbientTintBuilder::tintChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& scheme = themeOf(this).colors;
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        // With no tint yet, both ends of the gradient are the surface colour and the backdrop is
        // flat.
        const QColor tint = m_tint.tint() ? QColor::fromRgba(*m_tint.tint()) : QColor::fromRgba(scheme.surface);
        g.setColorAt(0, tint);
        g.setColorAt(1, QColor::fromRgba(scheme.surface));
        p.fillRect(rect(), g);
        QFont title(QStringLiteral("Inter"));
        title.setPixelSize(22);
        title.setWeight(QFont::Bold);
        p.setFont(title);
        p.setPen(QColor::fromRgba(scheme.onSurface));
        // The text starts at x = 200 to clear the cover, which the test places from 24 to 164.
        // Taking 220 off the width leaves 20 px free on the right.
        p.drawText(QRectF(200, 40, width() - 220, 30), q("Moon River"));
        QFont small(QStringLiteral("Inter"));
        small.setPixelSize(14);
        p.setFont(small);
        p.setPen(QColor::fromRgba(scheme.onSurfaceVariant));
        // The colour's name is written into the picture as #rrggbb, so a person can compare the
        // number with what is drawn.
        p.drawText(QRectF(200, 74, width() - 220, 24), q("Slow Waltz · 84 BPM · tint %1").arg(tint.name()));
    }

private:
    AmbientTintBuilder& m_tint;
};

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps QLabel from guessing that a heading is markup.
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    return label;
}

} // namespace

// Builds one window from real widgets fed by a local HTTP server, waits on the event loop until
// chosen covers and the tint have arrived, then saves a grab of the window. Declaration order
// matters: locals are destroyed in reverse, so the tint builder goes before the tints it uses, and
// the window with its child widgets goes before the pipeline they were given. Besides the setup,
// the wait and the saving, the one check is that a song whose cover was never registered shows no
// picture.
TEST(ArtworkGallery, RendersToPng)
{
    fc::test::PeerHttpServer http;
    ASSERT_TRUE(http.listen());
    fc::test::PeerCoverRoutes covers(http);
    // The id becomes part of the address: c1 is asked for as /api/blobs/c1/cover. Only c1 to c4
    // are registered.
    covers.setCover(q("c1"), bandedCover(QColor(20, 60, 140), QColor(40, 120, 200), QColor(10, 20, 40)));
    covers.setCover(q("c2"), bandedCover(QColor(160, 40, 30), QColor(220, 120, 40), QColor(40, 10, 10)));
    covers.setCover(q("c3"), bandedCover(QColor(30, 120, 60), QColor(180, 200, 60), QColor(10, 30, 20)));
    covers.setCover(q("c4"), bandedCover(QColor(120, 40, 140), QColor(200, 80, 160), QColor(30, 10, 40)));
    CoverImagePipeline pipeline;
    AmbientTints tints(AmbientTints::fromPipeline(pipeline));
    // Read after listen() has succeeded. The widgets and the tint builder resolve their relative
    // cover addresses against it.
    const QString base = http.baseUrl();

    QWidget root;
    const AppTheme theme = buildAppTheme(kBrandSeed);
    root.setAutoFillBackground(true);
    QPalette palette = root.palette();
    // The automatic background fill paints with the palette's Window role, so the theme's surface
    // has to be put there.
    palette.setColor(QPalette::Window, QColor::fromRgba(theme.colors.surface));
    root.setPalette(palette);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    // 24 folder tiles: every dance, each with a tempo, plus edge cases.
    column->addWidget(heading(q("FOLDERS"), &root));
    auto* tiles = new QGridLayout;
    tiles->setSpacing(10);
    const char* dances[] = {"Slow Waltz", "Viennese Waltz", "Tango", "Argentine Tango", "Foxtrot", "Quickstep",
                            "Cha Cha", "Samba", "Rumba", "Paso Doble", "Jive", "East Coast Swing",
                            "West Coast Swing", "Bolero", "Mambo", "Salsa", "Merengue", "Bachata",
                            "Hustle", "Nightclub Two Step", "Polka", "Lindy Hop", "Peabody", "hip-hop / funk"};
    // The special cases go by position in dances: 5 is Quickstep, 11 is East Coast Swing and 23 is
    // the last entry. Reordering the names moves these cases to other tiles.
    for (int i = 0; i < 24; ++i) {
        FolderArtSpec spec = FolderArtSpec::fromName(q(dances[i]));
        spec.trackCount = 12;
        // Tempos climb in steps of 7, from 60 for the first tile to 60 + 23 * 7 = 221 for the
        // last.
        spec.bpm = 60 + i * 7;
        if (i == 5)
            spec.trackCount = 0; // an empty folder: muted, no bars
        if (i == 11)
            spec = spec.withCustom(true, std::nullopt, std::nullopt, std::nullopt); // a picture being drawn
        if (i == 23)
            spec = spec.withCustom(false, 200, std::nullopt, q("Warm-up mix")); // custom hue and text
        // The root widget is the parent and deletes the tile; the layout only places it.
        auto* tile = new FolderCover({.name = q(dances[i]), .spec = spec, .radius = 12}, &root, &pipeline);
        tile->setFixedSize(120, 120);
        // Eight tiles a row give three rows; tile 13 lands in row 1, column 5. A row needs 8 * 120
        // + 7 * 10 = 1030 px and fits the 1052 px that the 1100 px window leaves between its
        // margins.
        tiles->addWidget(tile, i / 8, i % 8);
    }
    column->addLayout(tiles);

    // Songs: with covers from the peer and without (monograms tinted by their dance).
    column->addWidget(heading(q("SONGS"), &root));
    auto* songs = new QHBoxLayout;
    songs->setSpacing(10);
    // Two titles come both with and without a cover, to compare picture and monogram. Then follow
    // an empty title, one that begins with an emoji outside the BMP, and an address the server has
    // no cover for.
    const struct {
        const char* title;
        const char* cover;
        const char* seed;
    } songRows[] = {{"Moon River", "/api/blobs/c1/cover", "Waltz"}, {"Por Una Cabeza", "/api/blobs/c2/cover", "Tango"},
                    {"Sway", "/api/blobs/c3/cover", "Cha Cha"},       {"Fever", "/api/blobs/c4/cover", "Jive"},
                    {"Moon River", nullptr, "Waltz"},                  {"Por Una Cabeza", nullptr, "Tango"},
                    {"", nullptr, "Rumba"},                            {"\xF0\x9F\x8E\xB7 Sax Solo", nullptr, "Samba"},
                    {"Missing", "/api/blobs/none/cover", "Foxtrot"}};
    // Holds the covers in the order of songRows, because the checks below pick them by index. The
    // pointers do not own them; root does.
    std::vector<CoverImage*> songCovers;
    for (const auto& s : songRows) {
        // A null cover has to become nullopt. Passing it through q() would give an address that is
        // present but empty.
        auto* cover = new CoverImage({.title = q(s.title),
                                      .coverUrl = s.cover ? std::optional(q(s.cover)) : std::nullopt,
                                      .httpBase = base,
                                      .colorSeed = q(s.seed),
                                      .size = 88,
                                      .radius = 10},
                                     &root, &pipeline);
        cover->setFixedSize(88, 88);
        songs->addWidget(cover);
        songCovers.push_back(cover);
    }
    // The nine covers take 9 * 88 + 8 * 10 = 872 px; the stretch takes up the rest, so they stay
    // together on the left.
    songs->addStretch();
    column->addLayout(songs);

    // Avatars: the own library, then members at each share level, selected with a ring.
    column->addWidget(heading(q("LIBRARIES"), &root));
    auto* avatars = new QHBoxLayout;
    avatars->setSpacing(12);
    using Level = fc::protocol::MemberLibraryShareLevel;
    // Only the first row is the user's own library and only the second is selected, so each state
    // can be seen beside plain avatars.
    const struct {
        const char* label;
        Level level;
        bool self, selected;
    } people[] = {{"You", Level::write, true, false},      {"Ann Marie Lee", Level::write, false, true},
                  {"Bo", Level::read, false, false},       {"Chen Wei", Level::none, false, false},
                  {"\xF0\x9F\x90\xA2 Dana", Level::write, false, false}};
    for (const auto& person : people) {
        auto* avatar = new LibraryAvatar({.label = q(person.label), .name = q(person.label), .shareLevel = person.level,
                                          .selected = person.selected, .isSelf = person.self, .selectionRing = true,
                                          .peerAccentSeed = 0xFF00897B},
                                         &root, nullptr, &pipeline);
        // The avatar chooses its own size; fixing it at the hint keeps the layout from stretching
        // it.
        avatar->setFixedSize(avatar->sizeHint());
        avatars->addWidget(avatar);
    }
    avatars->addStretch();
    column->addLayout(avatars);

    // The now-playing backdrop, tinted by the first song's cover.
    column->addWidget(heading(q("NOW PLAYING"), &root));
    // Lives on the stack after root, so it is destroyed first; the backdrop must not be painted
    // after that. If the cover yields no colour, the seed's dance colour serves as the tint.
    AmbientTintBuilder tint(&tints);
    tint.configure(q("/api/blobs/c1/cover"), q("Slow Waltz"), base);
    auto* backdrop = new Backdrop(tint, &root);
    backdrop->setFixedHeight(180);
    auto* nowCover = new CoverImage({.title = q("Moon River"), .coverUrl = q("/api/blobs/c1/cover"), .httpBase = base,
                                     .colorSeed = q("Slow Waltz"), .size = 140, .radius = 12},
                                    backdrop, &pipeline);
    // The backdrop has no layout, so the cover is placed by hand in the backdrop's coordinates. It
    // ends at y = 160, which leaves 20 px above and below in the height of 180.
    nowCover->setGeometry(24, 20, 140, 140);
    column->addWidget(backdrop);

    root.resize(1100, 1000);
    root.show();
    // qWaitFor() keeps processing events, which lets the pictures and the tint arrive. A fixed
    // sleep would block them. After 5 s without success the test stops here and writes no picture.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return songCovers[0]->showsPicture() && songCovers[3]->showsPicture() && nowCover->showsPicture()
                   && tint.tint().has_value();
        },
        5000));
    // Index 8 is the "Missing" row. As an EXPECT, a failure here still lets the gallery be written
    // for a person to look at.
    EXPECT_FALSE(songCovers[8]->showsPicture()); // the missing picture keeps its monogram

    // save() does not create folders, so the folder has to exist first; mkpath() also succeeds
    // when it is already there.
    QDir().mkpath(fc::test::outputDir());
    const QString path = fc::test::outputDir() + q("/artwork-gallery.png");
    // grab() renders the window with its children, and save() takes the format from the .png
    // suffix.
    ASSERT_TRUE(root.grab().save(path));
}
} // namespace artwork_gallery_test
