// Tooltips show names as they were typed: every shared control that carries a name from the room
// in its tooltip, given names that look like markup (bold tags, an image tag pointing at a local
// picture), shows them to the letter once the application's theme is applied, as the client does.
// Hostile names (line breaks and other control characters, markup, long words, right-to-left
// script, emoji, stacked marks) show on one line when they fit the screen, else in a few lines no
// wider than it, ending with an ellipsis when cut.
#include "ui/art/library_avatar.h"
#include "ui/components/app_pill.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/inline_rename_title.h"
#include "ui/components/component_rules.h"
#include "ui/components/plain_tooltips.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/pickers/picker_list.h"
#include "ui/plan/filler_pick.h"
#include "ui/theme/app_style.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "virtual_time.h"
#include "widget_events.h"

#include <QFontMetricsF>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace fc::ui;

namespace {

// Fixture with the application's theme applied and a shown `root` that carries a theme and an
// animation scope. Tests add one control at a time to its layout and read the tooltip it brings
// up.
struct PlainToolTipsTest : ::testing::Test {
    PlainToolTipsTest()
    {
        // A tooltip is a top-level window outside `root`, so the theme is applied to the
        // application as well as to the scope below.
        applyAppTheme(*qApp, buildAppTheme(kBrandSeed), 1.0); // as the client's theme does
        theme.setSeed(kBrandSeed, true);
        setThemeScope(&root, &theme);
        setAnimationScope(&root, &driver);
        root.resize(400, 600);
        new QVBoxLayout(&root);
        root.show();
        // A picture a rich-text tooltip would load and grow to.
        picture = folder.filePath(QStringLiteral("big.png"));
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(picture);
    }

    QStringList names() const
    {
        // Both names hold real tags, so a label that guesses its format would render them. The
        // second needs `picture`, which the constructor has set by the time a test asks.
        return {QStringLiteral("<b>Waltz</b> & <i>friends</i>"),
                QStringLiteral("<img src=\"file://%1\" width=\"400\" height=\"400\">").arg(picture)};
    }

    // The driver takes the clock and the theme takes the driver, so they are declared in that
    // order. `root` comes after them and is therefore destroyed first, together with any controls
    // still in it.
    fc::test::VirtualTime time;
    AnimationDriver driver{time};
    ThemeController theme{driver, nullptr, 1.0};
    QWidget root;
    QTemporaryDir folder;
    QString picture;
};

// A control made with a name: the control, the widget that carries the tooltip, and where the
// pointer rests (its middle when none).
struct Made {
    // The control goes into the layout and is deleted after its check; `tip` may be the control
    // itself or a widget inside it.
    QWidget* control;
    QWidget* tip;
    std::optional<QPoint> at = std::nullopt;
};

TEST_F(PlainToolTipsTest, EveryControlThatShowsANameInItsTooltipShowsItToTheLetter)
{
    const auto narrow = [](QWidget* widget) {
        widget->setFixedWidth(60); // the name is cut: the tooltip shows it whole
        return Made{widget, widget};
    };
    // Each entry builds a fresh control around the name and says which widget answers for the
    // tooltip.
    const struct {
        const char* what;
        std::function<Made(const QString& name)> make;
    } owners[] = {
        {"elided label", [&](const QString& name) { return narrow(new ElidedLabel(name, &root)); }},
        {"pill", [&](const QString& name) {
             AppPillConfig config;
             config.label = QStringLiteral("Pill");
             config.tooltip = name;
             auto* pill = new AppPill(config, &root);
             return Made{pill, pill};
         }},
        {"editable chip", [&](const QString& name) {
             AppEditableChipConfig config;
             config.label = QStringLiteral("Chip");
             config.onTap = [] {};
             config.tooltip = name;
             auto* chip = new AppEditableChip(config, &root);
             return Made{chip, chip->frame()};
         }},
        {"inline rename title", [&](const QString& name) {
             auto* title = new InlineRenameTitle(name, std::nullopt, [](const QString&) {}, &root);
             title->setFixedWidth(120);
             // The title label is looked up by object name. If none is found the pointer is null,
             // and the ASSERT in the loop below stops the test.
             return Made{title, title->findChild<QLabel*>(QStringLiteral("renameTitle"))};
         }},
        {"break music card", [&](const QString& name) {
             auto* card = new FillerSummaryCard(FillerPick{}, &root);
             // The tail makes the title overflow the 60 pixels. The tooltip then reads on past the
             // name, which is why the check below is startsWith and not equality.
             card->setText({.icon = icons::kEdit, .title = name + QStringLiteral(" and a tail too long to fit"), .secondLine = {}});
             return narrow(card);
         }},
        {"library avatar", [&](const QString& name) {
             auto* avatar = new LibraryAvatar({.label = QStringLiteral("Bea"), .name = name}, &root);
             return Made{avatar, avatar};
         }},
        {"glyph button", [&](const QString& name) {
             auto* button = new GlyphButton(icons::kEdit, name, 20, &root);
             return Made{button, button};
         }},
        {"sheet title", [&](const QString& name) {
             auto* frame = new AppSheetFrame(name, std::nullopt, icons::kEdit, new QWidget, {}, &root);
             return Made{frame, frame->findChild<QLabel*>(QStringLiteral("sheetTitle"))};
         }},
        {"picker row", [&](const QString& name) {
             auto* list = new PickerListView(&root);
             list->setFixedHeight(200);
             PickerEntry entry;
             entry.kind = PickerEntryKind::folder;
             entry.title = name;
             list->pickerModel()->setEntries({entry});
             // The entries are items of a view, not widgets, so the viewport takes the tooltip
             // event and the pointer's position picks the row. That position is filled in after
             // layout.
             return Made{list, list->viewport(), std::nullopt};
         }},
    };
    for (const auto& owner : owners) {
        for (const QString& name : names()) {
            SCOPED_TRACE(std::string(owner.what) + ": " + name.toStdString());
            Made made = owner.make(name);
            ASSERT_NE(made.tip, nullptr);
            root.layout()->addWidget(made.control);
            made.control->show();
            // Layout has to run first: the cut names, the pointer's resting place and the list's
            // row rectangle all depend on final sizes.
            QCoreApplication::processEvents();
            if (auto* list = qobject_cast<PickerListView*>(made.control))
                made.at = list->visualRect(list->model()->index(0, 0)).center();
            const QString shown = fc::test::shownToolTip(made.tip, made.at);
            EXPECT_TRUE(shown.startsWith(name)) << "shown: " << shown.toStdString();
            // Deleting the control also takes it out of the layout, so the next one does not share
            // the space with it.
            delete made.control;
        }
    }
}

TEST_F(PlainToolTipsTest, ALongNameShowsItsHeadAndItsOwnTextStaysTheWidgetsTooltip)
{
    // 100,003 characters, far past what a tooltip lays out, and starting with a tag that has to
    // show as typed.
    const QString name = QStringLiteral("<b>") + QString(100'000, QLatin1Char('W'));
    auto* button = new GlyphButton(icons::kEdit, name, 20, &root);
    root.layout()->addWidget(button);
    QCoreApplication::processEvents();
    EXPECT_EQ(button->toolTip(), name) << "assistive technology reads the plain name";
    const QString shown = fc::test::shownToolTip(button);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<b>WWW")));
    // At most 1000 characters of the name plus the ellipsis.
    EXPECT_LE(shown.size(), 1001) << "only the head is laid out";
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

// The names a server may send that broke tooltips and rows: each reads on one line, and the
// ones too wide for the screen wrap within it.
QStringList hostileNames()
{
    QString rtl, emoji, accented;
    // 700 rounds of four letters give 2800 characters of right-to-left text without a space to
    // break at.
    for (int i = 0; i < 700; ++i)
        rtl += QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    // Each round is an emoji and a skin tone modifier, two surrogate pairs, so 6000 rounds make
    // 24,000 UTF-16 units. A cut by unit count could land inside a pair.
    for (int i = 0; i < 6'000; ++i)
        emoji += QStringLiteral("\U0001F483\U0001F3FD");
    // Each letter carries two combining marks, so 3000 letters are 9000 characters but only 3000
    // visible places.
    for (int i = 0; i < 3'000; ++i)
        accented += QStringLiteral("a\u0301\u0308");
    // The name with the control characters stays first, because OneLineNamesTest takes it with
    // front(). The last name is the opposite of a wide one: 20,001 characters stacked on a single
    // letter.
    return {
        QStringLiteral("Line\nbreak\ttab\rreturn") + QChar(0) + QStringLiteral("after nul\u2028line\u2029paragraph\x01\x7f\u0085end"),
        QStringLiteral("The <b>Tango</b> folder of Ada & Bea"),
        QString(5'000, QLatin1Char('W')),
        QStringLiteral("Waltz ").repeated(2'000),
        rtl,
        emoji,
        accented,
        QStringLiteral("e") + QString(20'000, QChar(0x0301)),
    };
}

bool drawsOnOneLine(const QString& line)
{
    // Rejects the controls below the space, 0x7F to 0x9F (which includes the next-line character
    // 0x85), and the Unicode line and paragraph separators. An empty line passes.
    return std::none_of(line.cbegin(), line.cend(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.unicode() == 0x2028 || c.unicode() == 0x2029;
    });
}

TEST(OneLineNamesTest, ControlCharactersBecomeSpacesOrAreLeftOut)
{
    const QString name = hostileNames().front();
    const QString line = fc::l10n::oneLine(name);
    // Line breaks, the tab and the separators turn into spaces. The nul goes without a trace,
    // hence "returnafter", and the three control characters before "end" leave a single space.
    EXPECT_EQ(line, QStringLiteral("Line break tab return" "after nul line paragraph end"));
    EXPECT_EQ(layoutLine(name), line);
    for (const QString& hostile : hostileNames()) {
        EXPECT_TRUE(drawsOnOneLine(layoutLine(hostile)));
        // Eliding has to clean the name as well, since rows draw through it without calling
        // layoutLine themselves.
        EXPECT_TRUE(drawsOnOneLine(elidedLine(QFontMetricsF(QFont()), hostile, 300)));
    }
}

TEST_F(PlainToolTipsTest, AHostileNameShowsOnOneLineWhenItFitsElseInBoundedLinesWithinTheScreen)
{
    const QFont font = QToolTip::font();
    const QFontMetricsF metrics(font);
    for (const QString& name : hostileNames()) {
        SCOPED_TRACE(name.left(40).toStdString());
        // A fixed width keeps the check of the lines independent of the screen; the tooltip shown
        // further down is held to the real one.
        const double width = 600;
        const QStringList lines = toolTipLines(name, font, width);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_LE(lines.size(), kToolTipMaxLines);
        for (const QString& line : lines) {
            EXPECT_TRUE(drawsOnOneLine(line));
            EXPECT_LE(metrics.horizontalAdvance(line), width);
        }
        const QString whole = fc::l10n::oneLine(name);
        // The limit of 1000 matches the head that gets laid out: a longer name may be cut even
        // when it is narrow, as a letter under thousands of marks is.
        if (whole.size() <= 1000 && metrics.horizontalAdvance(whole) <= width) {
            EXPECT_EQ(lines, QStringList{whole}) << "a name that fits is one line";
        } else if (QString(lines.join(QString())).remove(QLatin1Char(' ')).size() < QString(whole).remove(QLatin1Char(' ')).size()) {
            // Wrapping may drop the space at a break, so the lengths are compared without spaces.
            // "Waltz Waltz" split over two lines still counts 10 on both sides and is not taken
            // for cut.
            EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << "a cut name ends with an ellipsis";
        }
        // Judged by the width of the first 200 characters, here more than 1800 pixels, and not by
        // length, so stacked marks that take up no width do not demand a second line.
        if (metrics.horizontalAdvance(whole.left(200)) > 3 * width) {
            EXPECT_GT(lines.size(), 1) << "a name wider than the screen wraps";
        }

        // The tooltip as shown: plain text, no wider than the screen, a bounded number of lines.
        auto* button = new GlyphButton(icons::kEdit, name, 20, &root);
        root.layout()->addWidget(button);
        button->show();
        QCoreApplication::processEvents();
        const QPoint at = button->rect().center();
        // The event Qt sends when the pointer rests on a widget; it needs the same point in the
        // widget's and in the screen's coordinates.
        QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &help);
        QLabel* tip = nullptr;
        // Qt shows tooltips in a private top-level label class, so it can only be found by class
        // name. The visibility test passes over a label left hidden.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = qobject_cast<QLabel*>(top);
        ASSERT_NE(tip, nullptr);
        // Beyond an explicit rich format, the text must not look like markup either, because a
        // label on automatic format would then render it.
        EXPECT_FALSE(tip->textFormat() == Qt::RichText || Qt::mightBeRichText(tip->text())) << "plain text, never rich";
        // The line breaks are already in the text, so the label must not add its own; the newline
        // count below relies on this.
        EXPECT_FALSE(tip->wordWrap());
        const QSize screen = tip->screen()->availableGeometry().size();
        EXPECT_LE(tip->width(), screen.width()) << tip->text().left(60).toStdString() << " " << lines.size() << " " << tip->sizeHint().width();
        const int lineSpacing = QFontMetrics(tip->font()).lineSpacing();
        // The 40 pixels beyond the lines leave room for what surrounds the text.
        EXPECT_LE(tip->height(), kToolTipMaxLines * lineSpacing + 40);
        if (lines.size() == 1) {
            EXPECT_LT(tip->height(), 2 * lineSpacing + 20) << "one line: " << tip->text().toStdString();
        }
        // Newlines stand between lines only, so three lines hold two of them.
        EXPECT_EQ(tip->text().count(QLatin1Char('\n')), lines.size() - 1);
        EXPECT_EQ(button->toolTip(), name) << "the widget keeps the whole name";
        // The tooltip is dismissed and its button deleted within the round, so the next name
        // starts with an empty layout.
        QToolTip::hideText();
        delete button;
    }
}

} // namespace
