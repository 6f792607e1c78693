// Segmented choices and open menus rendered at each window size into FC_TEST_OUTPUT_DIR
// (menus-<size>-below.png with a menu under its button, menus-<size>-above.png with one that has
// no room below, and enlarged crops menus-zoom-*.png and segmented-zoom.png), for a person to look at. The assertions only check where the menus went.
#include "ui/overlays/app_menu.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/icons.h"
#include "ui/overlays/app_sheet.h"
#include "ui/components/theme_scope.h"
#include "ui/plan/plan_controls.h"
#include "ui/theme/app_style.h"

#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string_view>

using namespace fc::ui;
using fc::protocol::SpacerMode;

namespace {

// Code points in Unicode's private use area, which mean something only in an icon font. Each is
// below 0x10000 and so fits a single char16_t.
constexpr char16_t kPlaylistAdd = 0xE03B;
constexpr char16_t kQueuePlayNext = 0xE066;
constexpr char16_t kSpeaker = 0xE32D;
constexpr char16_t kLinkOff = 0xE16F;

// The defaults describe an ordinary entry, so only exceptions pass the flags: in memberMenu
// "Disconnect" sets destructive, and "Play audio on this device" must pass false for destructive
// to reach enabled.
AppMenuItem entry(const QString& label, int value, char16_t icon, bool destructive = false, bool enabled = true)
{
    AppMenuItem item;
    item.label = label;
    item.value = value;
    item.icon = icon;
    item.destructive = destructive;
    item.enabled = enabled;
    return item;
}

QLabel* caption(const QString& text, const AppTheme& theme)
{
    auto* label = new QLabel(text);
    label->setFont(theme.text.titleSmall.font());
    return label;
}

// The stretch after the widget takes the spare width, so the widget stays at the left at its own
// width and does not fill the column. The new row becomes the widget's parent, so callers place
// the row and not the widget.
QWidget* leftAligned(QWidget* w)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(w);
    layout->addStretch(1);
    return row;
}

} // namespace

TEST(ChoiceMenuGallery, SegmentedChoicesAndMenusAtEachWindowSize)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The theme is applied to a QApplication; with only a QCoreApplication running, the cast gives
    // null and the test stops here.
    ASSERT_NE(app, nullptr);
    const AppTheme theme = buildAppTheme(kBrandSeed);
    applyAppTheme(*app, theme, 1.0);

    QWidget page;
    page.setObjectName(QStringLiteral("page"));
    // The selector names the page, because a bare QWidget rule would also paint the background of
    // the widgets inside it.
    page.setStyleSheet(QStringLiteral("QWidget#page { background: %1; }").arg(QColor::fromRgba(theme.colors.surface).name()));
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Round settings"));
    heading->setFont(theme.text.headlineSmall.font());
    column->addWidget(heading);

    // This anchor sits near the top of the page, so its menu has room to open downwards at each of
    // the sizes.
    auto* queue = new QPushButton(QStringLiteral("Add to queue \u25be"));
    queue->setProperty("variant", QStringLiteral("outlined"));
    column->addWidget(leftAligned(queue));

    column->addWidget(caption(QStringLiteral("Break type"), theme));
    column->addWidget(new PlanBreakModeSelector(SpacerMode::filler, [](SpacerMode) {}));
    column->addWidget(caption(QStringLiteral("Plays per rotation"), theme));
    column->addWidget(leftAligned(new AppSegmentedChoice({{QStringLiteral("\u00d71"), 1, std::nullopt},
                                                          {QStringLiteral("\u00d72"), 2, std::nullopt},
                                                          {QStringLiteral("\u00d73"), 3, std::nullopt}},
                                                         2)));
    column->addWidget(caption(QStringLiteral("Folder access"), theme));
    // The last argument is the value of the chosen segment and not its position: "read" picks View
    // here, as 2 picks the middle one above. Values can be strings as well as numbers.
    column->addWidget(leftAligned(new AppSegmentedChoice({{QStringLiteral("Off"), QStringLiteral("off"), std::nullopt},
                                                          {QStringLiteral("View"), QStringLiteral("read"), std::nullopt},
                                                          {QStringLiteral("Edit"), QStringLiteral("write"), std::nullopt}},
                                                         QStringLiteral("read"))));
    // Disabled with a choice already made, so the picture shows how a selected segment looks when
    // it cannot be changed.
    auto* disabled = new AppSegmentedChoice({{QStringLiteral("Silent"), 0, 0xE04F}, {QStringLiteral("Clap"), 1, 0xE925}}, 1);
    disabled->setEnabled(false);
    column->addWidget(caption(QStringLiteral("Disabled"), theme));
    column->addWidget(leftAligned(disabled));
    // Takes up the spare height and pushes the member row to the bottom edge. Without it the
    // button there would have room below, and the menu expected above it would open downwards.
    column->addStretch(1);

    auto* member = new QWidget;
    auto* memberRow = new QHBoxLayout(member);
    memberRow->setContentsMargins(0, 0, 0, 0);
    // The label takes the spare width, which puts the button at the right edge, where its menu
    // must also be kept inside the page.
    memberRow->addWidget(new QLabel(QStringLiteral("Kitchen speaker · online")), 1);
    auto* more = new QPushButton(QString(QChar(0xE5D4)));
    more->setFont(QFont(QStringLiteral("Material Icons")));
    more->setProperty("variant", QStringLiteral("text"));
    // The button's text is a single icon glyph, which says nothing when read aloud.
    more->setAccessibleName(QStringLiteral("Member actions"));
    memberRow->addWidget(more);
    column->addWidget(member);

    // Both lists live as long as the test, since the table in the loop keeps references to them
    // and not copies.
    const QList<AppMenuItem> queueMenu = {entry(QStringLiteral("After this song"), 0, kQueuePlayNext),
                                          entry(QStringLiteral("At the end of the queue"), 1, kPlaylistAdd)};
    const QList<AppMenuItem> memberMenu = {entry(QStringLiteral("Copy details"), 0, icons::kContentCopy),
                                           entry(QStringLiteral("Play audio on this device"), 1, kSpeaker, false, false),
                                           AppMenuItem::separator(), entry(QStringLiteral("Disconnect"), 2, kLinkOff, true)};

    const struct {
        const char* name;
        QSize size;
    } sizes[] = {{"390x844", {390, 844}}, {"800x1000", {800, 1000}}, {"1280x800", {1280, 800}}, {"1600x1000", {1600, 1000}}};
    QDir().mkpath(fc::test::outputDir());
    page.show();
    // Escape is sent to the application's focus widget further down, and Qt has one only while a
    // window is active.
    QApplication::setActiveWindow(&page);
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.name);
        page.resize(s.size);
        // Lets the layout settle at the new size before the anchors' positions are read.
        QCoreApplication::processEvents();
        const struct {
            const char* where;
            QPushButton* anchor;
            const QList<AppMenuItem>& items;
            bool below;
        } menus[] = {{"below", queue, queueMenu, true}, {"above", more, memberMenu, false}};
        for (const auto& m : menus) {
            // The callback writes to this local, so the menu has to be closed before the pass
            // ends.
            bool done = false;
            showAppMenu(m.anchor, m.items).then([&done](std::optional<QVariant>) { done = true; });
            // The overlay is looked up before any events are processed, so showAppMenu must have
            // created and placed it by the time it returns.
            auto* overlay = page.findChild<ModalOverlay*>(QStringLiteral("menuOverlay"));
            ASSERT_NE(overlay, nullptr);
            const QRect panel = overlay->panel()->geometry();
            const QRect at(m.anchor->mapTo(&page, QPoint(0, 0)), m.anchor->size());
            // The panel must keep at least 8 pixels from each edge of the page. Its geometry is
            // relative to the overlay, so this comparison relies on the overlay starting at the
            // page's top-left corner.
            EXPECT_TRUE(page.rect().adjusted(8, 8, -8, -8).contains(panel));
            // The menu touches its anchor without a gap. QRect::bottom() is the last row inside
            // the rectangle, hence the + 1: an anchor at 100 that is 40 high has bottom() 139, and
            // a menu below it starts at 140.
            EXPECT_EQ(m.below ? panel.top() : panel.bottom() + 1, m.below ? at.bottom() + 1 : at.top());
            QCoreApplication::processEvents();
            EXPECT_TRUE(page.grab().save(
                QDir(fc::test::outputDir()).filePath(QStringLiteral("menus-%1-%2.png").arg(QLatin1String(s.name), QLatin1String(m.where)))));
            if (std::string_view(s.name) == "1280x800") {
                // The menu three times over, to judge its corners, shadow and entries.
                const QRect around = panel.adjusted(-16, -16, 16, 16);
                EXPECT_TRUE(page.grab(around).scaled(around.size() * 3).save(QDir(fc::test::outputDir())
                                                                                  .filePath(QStringLiteral("menus-zoom-%1.png").arg(QLatin1String(m.where)))));
                // A fixed area that fits this page at 1280 x 800; changing the rows above it means
                // moving it. Both menus pass through here, so the picture from the second replaces
                // the first.
                const QRect choices(QPoint(16, 140), QSize(460, 340));
                EXPECT_TRUE(page.grab(choices).scaled(choices.size() * 2).save(QDir(fc::test::outputDir()).filePath(QStringLiteral("segmented-zoom.png"))));
            }
            // Reaches the menu only if opening it moved the keyboard focus into it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            // processEvents() alone may leave objects marked with deleteLater() alive, so their
            // deletion is forced here. Otherwise the next findChild could return the closed
            // overlay instead of the new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(done);
        }
    }
    // The application outlives this test, so its style sheet is cleared for the tests that run
    // after it.
    app->setStyleSheet(QString());
}
