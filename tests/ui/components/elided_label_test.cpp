// The elided label: what it shows and how tall it asks to be, for a label made and styled before it
// shows (as a row of a long list is) and for one that shows.
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

QFont pixelFont(int size, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

// What a label of `font` and `width` shows of `full`.
QString cutTo(const QString& full, const QFont& font, int width)
{
    return elidedLine(QFontMetrics(font), full, width);
}

// The line the label paints (QLabel's own text, not the accessor that cuts what waits).
QString painted(const ElidedLabel& label)
{
    return static_cast<const QLabel&>(label).QLabel::text();
}

} // namespace

// The label asks for the height a plain QLabel gives the same line in the same font: lines drawn
// partly from a fallback font (marks, other scripts, emoji) included.
TEST(ElidedLabelTest, AsksForTheHeightAQLabelGivesItsLine)
{
    const QString lines[] = {QString(),
                             QStringLiteral("Waltz"),
                             QStringLiteral("Moon River (Slow Waltz) \u00b7 Orchestra of the Ballroom \u00b7 3:12 \u00b7 84 BPM"),
                             QStringLiteral("\u6708\u5149\u306e\u30ef\u30eb\u30c4 \u00b7 \u0645\u0648\u0633\u064a\u0642\u0649"),
                             QStringLiteral("Dance \U0001F483 all night \u266B")};
    for (const QFont& font : {pixelFont(14), pixelFont(22, true)}) {
        for (const QString& line : lines) {
            for (const int width : {40, 600}) {
                SCOPED_TRACE((line + QStringLiteral(" @") + QString::number(width)).toStdString());
                QWidget window;
                auto* label = new ElidedLabel(line, &window);
                label->setFont(font);
                label->setGeometry(0, 0, width, 40);
                auto* plain = new QLabel(&window);
                plain->setTextFormat(Qt::PlainText);
                plain->setFont(font);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                plain->setText(label->text());
                EXPECT_EQ(label->sizeHint().height(), plain->sizeHint().height());
                EXPECT_EQ(label->minimumSizeHint().height(), plain->minimumSizeHint().height());
                EXPECT_EQ(label->minimumSizeHint().width(), 0);
                // With a margin of its own it asks what QLabel asks.
                label->setMargin(3);
                plain->setMargin(3);
                EXPECT_EQ(label->sizeHint().height(), plain->sizeHint().height());
            }
        }
    }
}

// A label made hidden, then styled and sized (a list's row before it shows) shows its line cut to
// the width and font it has once it shows, with the whole text as tooltip and accessible name;
// asked before, it answers for the width and font it has then.
TEST(ElidedLabelTest, AHiddenLabelShowsItsLineCutToTheWidthAndFontItShowsWith)
{
    const QString full = QStringLiteral("A title far too long for the row it stands in, whatever its font");
    QWidget window;
    window.resize(400, 100);
    auto* label = new ElidedLabel(full, &window);
    label->setFont(pixelFont(12));
    label->setGeometry(0, 0, 120, 30);
    EXPECT_EQ(label->text(), cutTo(full, pixelFont(12), 120));
    EXPECT_EQ(label->toolTip(), full);

    label->setFont(pixelFont(20, true));
    label->setGeometry(0, 0, 260, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(painted(*label), cutTo(full, pixelFont(20, true), 260));
    EXPECT_EQ(label->text(), painted(*label));
    EXPECT_EQ(label->toolTip(), full);
    EXPECT_EQ(label->accessibleName(), full);

    // Shown, it cuts again at once as it is resized, restyled or given a new line.
    label->setGeometry(0, 0, 380, 30);
    EXPECT_EQ(painted(*label), cutTo(full, pixelFont(20, true), 380));
    label->setFont(pixelFont(11));
    EXPECT_EQ(painted(*label), full);
    EXPECT_EQ(label->toolTip(), QString());
    label->setFullText(QStringLiteral("Rumba"));
    EXPECT_EQ(painted(*label), QStringLiteral("Rumba"));
    EXPECT_EQ(label->accessibleName(), QStringLiteral("Rumba"));

    // Hidden again and made narrower: the line waits, and is cut as it shows again.
    label->setFullText(full);
    window.hide();
    label->setGeometry(0, 0, 90, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(painted(*label), cutTo(full, pixelFont(11), 90));
}

// A label that never shows but is painted into a picture paints its line cut to its width.
TEST(ElidedLabelTest, AHiddenLabelGrabbedPaintsItsCutLine)
{
    const QString full = QStringLiteral("Another title far too long for a narrow picture of it");
    ElidedLabel label(full);
    label.setFont(pixelFont(14));
    label.resize(100, 24);
    const QPixmap picture = label.grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(painted(label), cutTo(full, pixelFont(14), 100));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), full);
}
