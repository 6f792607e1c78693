// The keyboard shortcuts sheet: its three tables in order with their exact texts, the key caps
// (icons named for assistive technology, never shown as words; at least 30 wide), the headings and
// notes in place, and the 120-px key column that wraps its caps. Renders the sheet at each size.
#include "ui/playback/shortcuts_sheet.h"

#include "ui/overlays/app_sheet.h"
#include "window_sizes.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

// Flattens a table to one string per row, keys joined by " + " and the action after " = ". An icon
// key is marked but still gives its label, so the second app row becomes "Ctrl + (icon) Right
// arrow = Next song", and a key that changes from icon to text fails the comparison.
QStringList texts(const std::vector<ShortcutEntry>& table)
{
    QStringList out;
    for (const ShortcutEntry& entry : table) {
        QStringList keys;
        for (const ShortcutKey& key : entry.keys)
            keys.append((key.icon ? QStringLiteral("(icon) ") : QString()) + key.label());
        out.append(keys.join(QStringLiteral(" + ")) + QStringLiteral(" = ") + entry.label());
    }
    return out;
}

} // namespace

TEST(ShortcutsSheet, TheTablesHoldTheirRowsInOrder)
{
    // Whole lists are compared, so a missing, extra or moved row fails. The parentheses around the
    // braced list are needed: without them the preprocessor would split the macro's arguments at
    // its commas.
    EXPECT_EQ(texts(kAppShortcuts), (QStringList{
                                        "Space = Play or pause",
                                        "Ctrl + (icon) Right arrow = Next song",
                                        "Ctrl + (icon) Left arrow = Previous song",
                                        "Ctrl + K = Search your library",
                                        "F11 = Fullscreen on or off",
                                        "Esc = Leave fullscreen",
                                        "Shift + Slash = Show this list",
                                    }));
    EXPECT_EQ(texts(kStudioShortcuts), (QStringList{
                                           "[ = 2 BPM slower",
                                           "] = 2 BPM faster",
                                           "0 = Reset speed to 1.00\u00d7",
                                           "B = Add a break next",
                                           "S = Swap this song, when it was a random pick",
                                           "V = Stage view on or off",
                                       }));
    EXPECT_EQ(texts(kMediaKeyShortcuts), (QStringList{
                                             "(icon) Play/pause key = Play or pause",
                                             "(icon) Next-track key = Next song",
                                             "(icon) Previous-track key = Previous song",
                                         }));
}

TEST(ShortcutsSheet, TheBodyListsRowsUnderTheirHeadingsWithNamedCaps)
{
    QWidget host;
    QWidget* body = makeShortcutsBody(&host);
    QStringList order;
    // children() holds direct children only, in the order they were added, so this list follows
    // the order of creation; calling raise() or lower() on a row would change it.
    for (QObject* child : body->children()) {
        // Children that are not widgets, such as the layout, are passed over.
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        // Rows are known by their object name and read by their accessible name. Headings and
        // notes are plain labels and get brackets, so that a row and a label with the same words
        // cannot be confused.
        if (widget->objectName() == "shortcutRow")
            order.append(widget->accessibleName());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            order.append("[" + label->text() + "]");
    }
    // The first table stands without a heading, and the media keys' note comes between their
    // heading and their rows.
    EXPECT_EQ(order, (QStringList{
                         "Play or pause", "Next song", "Previous song", "Search your library", "Fullscreen on or off",
                         "Leave fullscreen", "Show this list", "[AT THE STUDIO PC]", "2 BPM slower", "2 BPM faster",
                         "Reset speed to 1.00\u00d7", "Add a break next", "Swap this song, when it was a random pick",
                         "Stage view on or off", "[MEDIA KEYS]", "[Work even while you are typing.]", "Play or pause",
                         "Next song", "Previous song",
                         "[Transport shortcuts pause while you are typing in a search or name field, so they never "
                         "interrupt a class by accident.]",
                     }));
    const auto caps = body->findChildren<KeyCap*>();
    // Seven app rows have one cap each and four of them a second (three with Ctrl, one with
    // Shift), which makes 11; the studio table adds 6 and the media keys 3, so 20 in all. A new
    // shortcut changes this sum as well as the lists above.
    ASSERT_EQ(caps.size(), 7 + 4 + 6 + 3);
    for (KeyCap* cap : caps) {
        EXPECT_FALSE(cap->accessibleName().isEmpty());
        // The body is never shown or laid out in this test, so the size hint is checked instead of
        // the actual width.
        EXPECT_GE(cap->sizeHint().width(), kKeyCapMinWidth) << cap->accessibleName().toStdString();
    }
    // The arrows are icons named for assistive technology; no label anywhere says "Right arrow".
    const auto next = body->findChildren<QWidget*>("shortcutRow").at(1)->findChildren<KeyCap*>();
    // Stops the test before the indexing below if the second row, "Next song", does not have its
    // two caps.
    ASSERT_EQ(next.size(), 2);
    EXPECT_FALSE(next[0]->key().icon.has_value());
    EXPECT_EQ(next[0]->accessibleName(), "Ctrl");
    EXPECT_TRUE(next[1]->key().icon.has_value());
    EXPECT_EQ(next[1]->accessibleName(), "Right arrow");
    // findChildren searches all levels, so this also covers labels nested inside the rows and
    // their caps.
    for (auto* label : body->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("arrow")) << label->text().toStdString();
    // Only the upper limit can be checked without a layout; the next test checks the real width.
    for (auto* column : body->findChildren<QWidget*>("shortcutKeys"))
        EXPECT_EQ(column->maximumWidth(), kShortcutKeyColumnWidth);
}

TEST(ShortcutsSheet, RendersAtEachWindowSize)
{
    // The body is made without a parent and handed to the frame; the search below finds its key
    // columns through the frame.
    AppSheetFrame frame(fc::l10n::AppLocalizations::shortcutsTitle(), std::nullopt, 0xE312, makeShortcutsBody());
    frame.show();
    fc::test::renderAtWindowSizes(frame, "shortcuts-sheet-frame");
    // Narrow: a row's caps wrap inside their column, the label keeps its place beside it.
    frame.resize(260, 900);
    // The new size reaches the nested layouts through posted events, so they must be processed
    // before the column widths are read.
    QApplication::processEvents();
    // The exact width is expected, not just the maximum: in a narrow frame the column must not
    // shrink to make room for the label.
    for (auto* column : frame.findChildren<QWidget*>("shortcutKeys"))
        EXPECT_EQ(column->width(), kShortcutKeyColumnWidth);
}
