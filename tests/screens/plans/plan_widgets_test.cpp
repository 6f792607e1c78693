// The plan editors' "Add to queue" button and the plans' dialogs, under the real root view: which
// form the button takes for its inputs and the room, what a press, the menu and the keys choose, and
// what each dialog shows and answers (a long not-ready list scrolls inside the window). Renders both
// button forms, the open menu and the three dialogs at each window size class.
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/plan_queue_button.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "protocol/protocol.h"
#include "plan_test_support.h"
#include "test_support.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace fc;
using namespace fc::screens;

namespace {

// A room whose queue is a0 … a3, with `active` as its active item.
protocol::Ptr<protocol::Room> roomWith(std::optional<std::string> active)
{
    // Goes through Room::fromJson, so the text has to hold whatever fields that needs. The active
    // id is not compared with the queue, which lets a test pass "gone" for an item that is no
    // longer there.
    protocol::Json json = protocol::field::parse(R"({"id":"r1","name":"Studio","hostUserId":"u1","masterDeviceId":"d1",
        "masterConnId":"c1","createdAt":1,"members":[],"queue":[],"playbackMode":"play_all","playing":true,
        "queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":0}})");
    // Spacers stand in for songs: the anchor rule is exercised through the item ids, and a spacer
    // needs no track data.
    for (int i = 0; i < 4; ++i)
        json["queue"].push_back({{"id", "a" + std::to_string(i)}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "spacer"},
                                 {"spacer", {{"durationMs", 1000}}}});
    // With no active item the key is left out altogether, not written as null or as an empty
    // string.
    if (active)
        json["activeItemId"] = *active;
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

struct SizeClass {
    const char* name;
    QSize size;
};
// The names end up in the picture file names, so they have to differ or one size would overwrite
// another's pictures.
const SizeClass kSizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};

// Grabbing the root also draws its children, so an open menu or dialog is in the picture. A failed
// save is reported, but the test goes on to the remaining pictures.
void savePicture(QWidget& widget, const QString& name)
{
    QDir().mkpath(test::outputDir());
    EXPECT_TRUE(widget.grab().save(QDir(test::outputDir()).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

// processEvents alone does not deliver the deleteLater calls made at this loop level, so they are
// sent explicitly. The last pass runs what those deletions posted. Without this a closed overlay
// could still be found by its name.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

using test::collect;

struct PlanWidgetsTest : ::testing::Test {
    PlanWidgetsTest()
    {
        root.resize(800, 1000);
        root.show();
        // Keyboard focus needs an active window: the tests send keys to
        // QApplication::focusWidget(), which would otherwise be null.
        QApplication::setActiveWindow(&root);
    }
    ~PlanWidgetsTest() override
    {
        // A test that stopped early can leave a dialog or menu open. It is dismissed and settled
        // here, in the destructor's body, while the root and the context still exist.
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        settle();
    }

    // A page with the given widgets in a row at its top, wrapping onto more lines when narrow.
    void showRow(const std::function<void(QWidget* page, QLayout* row)>& fill)
    {
        // `fill` is captured by reference and showButton reads its result right after showRow, so
        // the page has to be built before showRow returns.
        root.setPage([&](QWidget* host) -> QWidget* {
            auto* page = new QWidget(host);
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(24, 24, 24, 24);
            auto* strip = new QWidget(page);
            auto* row = new ui::WrapRowLayout(12, strip);
            row->setLineAlignment(Qt::AlignLeading);
            fill(strip, row);
            column->addWidget(strip);
            column->addStretch(1);
            return page;
        });
        settle();
    }
    // Shows a page with a single button and returns it. The button is a child of the strip, so the
    // caller must not delete it. `action` is moved into the button, so the filler can pass it on
    // only once.
    PlanQueueButton* showButton(PlanQueueButton::QueueAction action, bool offerAfter)
    {
        PlanQueueButton* made = nullptr;
        showRow([&](QWidget* page, QLayout* row) {
            made = new PlanQueueButton(holder, std::move(action), offerAfter, page);
            row->addWidget(made);
        });
        return made;
    }

    // Takes the first overlay of that name, or null, without looking at whether it is already
    // closed. Call settle() after closing one and before asking again, so that the old one is not
    // found.
    ui::ModalOverlay* overlay(const char* name) const { return root.findChild<ui::ModalOverlay*>(QString::fromLatin1(name)); }
    // Empty when no menu is open, so a menu that failed to open shows up as a mismatch of labels
    // and not as a crash.
    QStringList menuLabels() const
    {
        QStringList labels;
        if (auto* list = root.findChild<ui::AppMenuList*>()) {
            for (auto* entry : list->entries())
                labels << entry->item().label;
        }
        return labels;
    }
    // The buttons come in the order of the dialog's child widgets, and alertLabels() keeps it, so
    // comparing the labels also checks that Cancel comes before the action.
    QList<QPushButton*> alertButtons() const
    {
        auto* dialog = overlay("dialogOverlay");
        return dialog ? dialog->findChildren<QPushButton*>(QStringLiteral("appAlertAction")) : QList<QPushButton*>{};
    }
    QStringList alertLabels() const
    {
        QStringList labels;
        for (auto* button : alertButtons())
            labels << button->text();
        return labels;
    }
    // Returns an empty string both without a dialog and without a label of that name, so an
    // expected text fails in either case.
    QString alertText(const char* name) const
    {
        auto* dialog = overlay("dialogOverlay");
        auto* label = dialog ? dialog->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }
    // Matches the whole visible text and returns null when no button has it.
    QPushButton* alertButton(const QString& label) const
    {
        for (auto* button : alertButtons()) {
            if (button->text() == label)
                return button;
        }
        return nullptr;
    }

    // Comes before the root and the notifier because both are built from it, and members are
    // initialized in the order of their declaration. It runs on the system scheduler, so these
    // tests settle the event loop and do not advance virtual time.
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
    // The buttons follow this notifier and not a joined room, so a test sets the room with apply()
    // or clear() and needs no connection.
    RoomNotifier holder{context.clock()};
    std::vector<PlanStartMode> chosen;
    // Every choice is appended, so `chosen` also shows how often and in which order the button
    // answered.
    PlanQueueButton::QueueAction record = [this](PlanStartMode mode) { chosen.push_back(mode); };
};

} // namespace

TEST(PlanQueueButtonForm, MenuOnlyWithAnActionAnOfferAndAnAnchor)
{
    // The menu needs all three inputs. Losing the offer or the anchor still leaves a plain button,
    // while no action means disabled even when the other two are there.
    const struct {
        bool action, offerAfter, anchor;
        PlanQueueButtonForm form;
    } cases[] = {
        {true, true, true, PlanQueueButtonForm::menu},     {true, true, false, PlanQueueButtonForm::plain},
        {true, false, true, PlanQueueButtonForm::plain},   {true, false, false, PlanQueueButtonForm::plain},
        {false, true, true, PlanQueueButtonForm::disabled}, {false, false, false, PlanQueueButtonForm::disabled},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planQueueButtonForm(c.action, c.offerAfter, c.anchor), c.form) << c.action << c.offerAfter << c.anchor;
}

TEST_F(PlanWidgetsTest, QueueButtonFollowsItsInputsAndTheRoomsAnchor)
{
    // The anchor is an active item that is still in the queue. The other three values are the ways
    // to lack one: its id is not in the queue, there is no active id, or there is no room.
    enum class Room { activeQueued, activeRemoved, noActive, none };
    const struct {
        const char* name;
        bool action;
        bool offerAfter;
        Room room;
        PlanQueueButtonForm form;
    } cases[] = {
        {"round editor, song in the queue", true, true, Room::activeQueued, PlanQueueButtonForm::menu},
        {"the active song removed", true, true, Room::activeRemoved, PlanQueueButtonForm::plain},
        {"no song active", true, true, Room::noActive, PlanQueueButtonForm::plain},
        {"outside a room", true, true, Room::none, PlanQueueButtonForm::plain},
        {"social editor", true, false, Room::activeQueued, PlanQueueButtonForm::plain},
        {"no queue action", false, true, Room::activeQueued, PlanQueueButtonForm::disabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        // The room is set before the button is made, so this checks the form it starts with. The
        // next test changes the room under a button already on screen.
        switch (c.room) {
        case Room::activeQueued: holder.apply(roomWith("a1")); break;
        case Room::activeRemoved: holder.apply(roomWith("gone")); break;
        case Room::noActive: holder.apply(roomWith(std::nullopt)); break;
        case Room::none: holder.clear(); break;
        }
        PlanQueueButton* button = showButton(c.action ? record : PlanQueueButton::QueueAction{}, c.offerAfter);
        EXPECT_EQ(button->form(), c.form);
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Add to queue"));
        EXPECT_EQ(button->text(), QStringLiteral("Add to queue"));
        EXPECT_EQ(button->isEnabled(), c.form != PlanQueueButtonForm::disabled);
        // The press is sent in every form. The disabled button gets it too and has to record
        // nothing.
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        if (c.form == PlanQueueButtonForm::menu) {
            EXPECT_EQ(menuLabels(), (QStringList{"After this song", "At the end of the queue"}));
            EXPECT_TRUE(chosen.empty()) << "the menu only opens";
            // Escape goes to whatever has the focus, so this relies on the menu having taken it on
            // opening. The menu has to be gone before the next case, which may expect no menu
            // overlay at all.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            EXPECT_FALSE(button->menuOpen());
        } else {
            EXPECT_EQ(overlay("menuOverlay"), nullptr);
            // A plain button answers at once, exactly once, and with the end of the queue, since
            // it has no anchor to place the plan after.
            EXPECT_EQ(chosen, c.form == PlanQueueButtonForm::plain ? std::vector<PlanStartMode>{PlanStartMode::end}
                                                                     : std::vector<PlanStartMode>{});
        }
    }
}

TEST_F(PlanWidgetsTest, QueueButtonMenuChoosesByPointerAndKeysAndTurnsPlainWhenTheAnchorGoes)
{
    holder.apply(roomWith("a1"));
    PlanQueueButton* button = showButton(record, true);
    ASSERT_EQ(button->form(), PlanQueueButtonForm::menu);

    // Pointer: "After this song".
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ASSERT_TRUE(button->menuOpen());
    // Entry 0 is "After this song"; the order of the two labels is checked in the test above.
    QTest::mouseClick(root.findChild<ui::AppMenuList*>()->entries().at(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(chosen, std::vector<PlanStartMode>{PlanStartMode::afterCurrent});

    // Keys: Enter opens, Down and Enter choose "At the end of the queue".
    button->setFocus();
    // Return only reaches the button's key handling, so the button takes the focus first.
    QTest::keyClick(button, Qt::Key_Return);
    settle();
    ASSERT_TRUE(button->menuOpen());
    // One Down is enough for the second entry, which means the menu opens with the first one
    // current.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(chosen, (std::vector<PlanStartMode>{PlanStartMode::afterCurrent, PlanStartMode::end}));
    EXPECT_TRUE(button->hasFocus()) << "the focus comes back to the button";

    // A press where the button is, while the menu is open, closes it and chooses nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ASSERT_TRUE(button->menuOpen());
    // The overlay lies over the button, so the press is sent to the overlay at the place of the
    // button's centre. The point is in the root's coordinates, which fits as long as the overlay
    // starts at the root's top left corner.
    QTest::mouseClick(overlay("menuOverlay"), Qt::LeftButton, {}, button->mapTo(&root, button->rect().center()));
    settle();
    EXPECT_FALSE(button->menuOpen());
    EXPECT_EQ(chosen.size(), 2u);

    // The active song leaves the queue: the same button queues at the end; it comes back: the menu.
    holder.apply(roomWith("gone"));
    // Read without settling: the form has to change within apply() itself.
    EXPECT_EQ(button->form(), PlanQueueButtonForm::plain);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(chosen.back(), PlanStartMode::end);
    // Another item than at the start, so any active item that is in the queue serves as the
    // anchor, not just a1.
    holder.apply(roomWith("a2"));
    EXPECT_EQ(button->form(), PlanQueueButtonForm::menu);

    // No longer allowed to offer it, or no action: it stops following the room.
    button->setOfferAfter(false);
    EXPECT_EQ(button->form(), PlanQueueButtonForm::plain);
    // The offer is given back first, so that only the missing action can explain the disabled
    // form.
    button->setOfferAfter(true);
    button->setQueueAction({});
    EXPECT_EQ(button->form(), PlanQueueButtonForm::disabled);
    EXPECT_FALSE(button->isEnabled());
    // Losing the anchor and getting it back are the two changes that switched the form above.
    // Without an action neither may enable the button again.
    holder.apply(roomWith("gone"));
    holder.apply(roomWith("a1"));
    EXPECT_EQ(button->form(), PlanQueueButtonForm::disabled);
}

TEST_F(PlanWidgetsTest, NotReadyDialogOffersFixOnlyWhenItCanAndOnlyFixAnswersTrue)
{
    // The row stays empty: the dialogs only need a page to open from.
    showRow([](QWidget*, QLayout*) {});
    const QStringList lines{QStringLiteral("\u2022 Waltz: No songs in the folder"), QStringLiteral("\u2022 Tango: The song is missing")};
    enum class Press { ok, cancel, fix, escape, outside };
    const struct {
        const char* name;
        bool canFix;
        QStringList buttons;
        Press press;
        bool answer;
    } cases[] = {
        {"without fix, OK", false, {"OK"}, Press::ok, false},
        {"without fix, dismissed", false, {"OK"}, Press::escape, false},
        {"with fix, Fix", true, {"Cancel", "Fix"}, Press::fix, true},
        {"with fix, Cancel", true, {"Cancel", "Fix"}, Press::cancel, false},
        {"with fix, dismissed", true, {"Cancel", "Fix"}, Press::outside, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The task stays unfinished until the dialog is answered, so the answer is collected on
        // the side while the test goes on to press the buttons.
        auto answer = collect(showPlanNotReadyDialog(root.page(), lines, c.canFix));
        settle();
        EXPECT_EQ(alertText("appAlertTitle"), QStringLiteral("This plan can't start yet"));
        EXPECT_EQ(alertText("appAlertBody"), QStringLiteral("Every dance needs a playable song first. Fix these and try again:\n\n"
                                                            "\u2022 Waltz: No songs in the folder\n\u2022 Tango: The song is missing"));
        EXPECT_EQ(alertLabels(), c.buttons);
        switch (c.press) {
        case Press::ok: QTest::mouseClick(alertButton("OK"), Qt::LeftButton); break;
        case Press::cancel: QTest::mouseClick(alertButton("Cancel"), Qt::LeftButton); break;
        case Press::fix: QTest::mouseClick(alertButton("Fix"), Qt::LeftButton); break;
        case Press::escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
        // A point close to the overlay's corner, away from the dialog in its middle, so the press
        // counts as one outside it.
        case Press::outside: QTest::mouseClick(overlay("dialogOverlay"), Qt::LeftButton, {}, QPoint(2, 2)); break;
        }
        settle();
        // Checked first because a dialog that ignored the press would leave the value unset, and
        // the next case would then find this dialog and not its own.
        ASSERT_TRUE(answer->done);
        EXPECT_EQ(answer->value, c.answer);
    }
}

TEST_F(PlanWidgetsTest, ALongNotReadyListScrollsAndKeepsItsButtonsInTheWindow)
{
    // Sized before the dialog opens, so the dialog is laid out for the narrow window from the
    // start.
    root.resize(390, 844);
    showRow([](QWidget*, QLayout*) {});
    QStringList lines;
    // Sixty lines in a window 844 high would leave about 14 pixels for each, before the title, the
    // buttons and any wrapping, so the list cannot fit whole.
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("\u2022 Dance %1: No songs in the playlist for this dance").arg(i);
    auto answer = collect(showPlanNotReadyDialog(root.page(), lines, true));
    settle();
    QPushButton* fix = alertButton("Fix");
    ASSERT_NE(fix, nullptr);
    // The button's rectangle in root coordinates. The whole of it has to lie inside the window,
    // since a button cut off at the edge could still be found by its text.
    const QRect inWindow(fix->mapTo(&root, QPoint(0, 0)), fix->size());
    EXPECT_TRUE(root.rect().contains(inWindow)) << "Fix at " << inWindow.y() << " of " << root.height();
    auto* body = overlay("dialogOverlay")->findChild<QScrollArea*>(QStringLiteral("appAlertBodyArea"));
    ASSERT_NE(body, nullptr);
    // A scroll bar's maximum is above 0 only when the content is taller than the area that shows
    // it.
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0) << "the list scrolls";
    savePicture(root, QStringLiteral("plan-not-ready-long-phone"));
    QTest::mouseClick(fix, Qt::LeftButton);
    settle();
    // The value is an optional, so an answer that never came compares unequal to true and fails
    // here.
    EXPECT_EQ(answer->value, true);
}

TEST_F(PlanWidgetsTest, DeleteAndReplaceDialogsConfirmOnlyWithTheirAction)
{
    showRow([](QWidget*, QLayout*) {});
    {
        auto answer = collect(confirmPlanDelete(root.page(), QStringLiteral("The round will be removed."), QStringLiteral("Waltz")));
        settle();
        EXPECT_EQ(alertText("appAlertTitle"), QStringLiteral("Delete \u201cWaltz\u201d?"));
        EXPECT_EQ(alertText("appAlertBody"), QStringLiteral("The round will be removed."));
        EXPECT_EQ(alertLabels(), (QStringList{"Cancel", "Delete"}));
        QTest::mouseClick(alertButton("Delete"), Qt::LeftButton);
        settle();
        EXPECT_EQ(answer->value, true);
    }
    {
        // The social to start is passed first and the running one second, while the title names
        // them the other way round: B and A give "Stop A and start B".
        auto answer = collect(confirmReplaceSocial(root.page(), QStringLiteral("B"), QStringLiteral("A")));
        settle();
        EXPECT_EQ(alertText("appAlertTitle"), QStringLiteral("Stop \u201cA\u201d and start \u201cB\u201d?"));
        EXPECT_EQ(alertText("appAlertBody"),
                  QStringLiteral("One social mixes at a time. The running one's songs that haven't played yet come off the queue."));
        EXPECT_EQ(alertLabels(), (QStringList{"Cancel", "Stop it and start this"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        ASSERT_TRUE(answer->done);
        EXPECT_EQ(answer->value, false);
    }
    {
        // Opened a second time because the first dialog was used up by Escape; this one takes the
        // confirming button.
        auto answer = collect(confirmReplaceSocial(root.page(), QStringLiteral("B"), QStringLiteral("A")));
        settle();
        QTest::mouseClick(alertButton("Stop it and start this"), Qt::LeftButton);
        settle();
        EXPECT_EQ(answer->value, true);
    }
}

TEST_F(PlanWidgetsTest, RendersTheButtonFormsTheMenuAndTheDialogsAtEachWindowSize)
{
    holder.apply(roomWith("a1"));
    for (const SizeClass& s : kSizes) {
        // Resized before the row is built, so the buttons wrap for this width: at 390 the margins
        // of 24 on each side leave 342.
        root.resize(s.size);
        PlanQueueButton* menuButton = nullptr;
        showRow([&](QWidget* page, QLayout* row) {
            // With an anchor in the room the three queue buttons come out as menu, plain and
            // disabled, in that order, next to an ordinary button for comparison.
            menuButton = new PlanQueueButton(holder, record, true, page);
            row->addWidget(menuButton);
            row->addWidget(new PlanQueueButton(holder, record, false, page));
            row->addWidget(new PlanQueueButton(holder, {}, true, page));
            auto* start = new QPushButton(QStringLiteral("Start now"), page);
            row->addWidget(start);
        });
        const QString size = QString::fromLatin1(s.name);
        savePicture(root, QStringLiteral("plan-queue-buttons-") + size);
        QTest::mouseClick(menuButton, Qt::LeftButton);
        settle();
        savePicture(root, QStringLiteral("plan-queue-menu-") + size);
        // Closes the menu so that it does not cover the dialogs in the pictures that follow.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();

        // Takes the picture while the dialog is open, then dismisses it with Escape and checks
        // that its task finished. The calls run one after another, so each picture shows a single
        // dialog.
        const auto shoot = [&](QCoro::Task<bool>&& task, const QString& name) {
            auto answer = collect(std::move(task));
            settle();
            savePicture(root, name + size);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            EXPECT_TRUE(answer->done);
        };
        shoot(showPlanNotReadyDialog(root.page(),
                                     {QStringLiteral("\u2022 Waltz: No songs in the folder"),
                                      QStringLiteral("\u2022 Quickstep: The song for \"Quickstep\" is missing")},
                                     true),
              QStringLiteral("plan-not-ready-"));
        // The form without Fix, which has OK as its only button, gets a picture of its own.
        shoot(showPlanNotReadyDialog(root.page(), {QStringLiteral("\u2022 Rumba: No songs in the playlist")}, false),
              QStringLiteral("plan-not-ready-ok-"));
        shoot(confirmPlanDelete(root.page(), QStringLiteral("The round will be removed. Songs already added to a queue from it stay there."),
                                QStringLiteral("Standard waltz")),
              QStringLiteral("plan-delete-"));
        shoot(confirmReplaceSocial(root.page(), QStringLiteral("Friday social"), QStringLiteral("Latin mix")),
              QStringLiteral("plan-replace-social-"));
    }
}
