// The social editor as the root view's page, against the test peer in virtual time: its header by
// the room (start buttons, "Stop social" while it runs here, the note while another runs, nothing
// to start without dances or outside a room), the fix requests that open a dance's sheet once per
// sequence number, the dance sheet's and the song length sheet's Save as the server receives it,
// names and the Tab order of the controls (the dance sheet's too); rendered at each window size.
#include "screens/plans/socials/socials_editor.h"

#include "l10n/social_texts.h"
#include "screens/plans/plan_queue_button.h"
#include "keyboard_walk.h"
#include "round_editor_host.h"
#include "session/connection_fixture.h"
#include "socials_fixture.h"
#include "ui/components/app_pill.h"
#include "ui/components/glyph_button.h"
#include "ui/plan/plan_controls.h"
#include "window_sizes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using protocol::Ptr;
using protocol::SocialTemplate;
using screens::SocialEditorView;
using Texts = l10n::SocialTexts;

class SocialEditorTest : public test::SocialsPeerTest {
protected:
    screens::SocialEditorInputs editorInputs()
    {
        return {inputs(), ui::LibrarySourcePickerInputs{.library = context.library(), .playlists = context.playlists(),
                                                        .recentFolders = context.recentFolders(), .connection = context.connection()}};
    }
    // Shows the editor of `social` as the root's page; what the plan list does, handing it the social
    // as the server's lists arrive is played by follow().
    SocialEditorView* show(const Ptr<SocialTemplate>& social, std::optional<PlanFixRequest> fix = std::nullopt)
    {
        root.setPage([this, social, fix](QWidget* host) { return new SocialEditorView(editorInputs(), social, fix, host); });
        test::settle();
        return editor();
    }
    SocialEditorView* editor() const { return root.findChild<SocialEditorView*>(); }
    // Hands the editor the social as the client now holds it.
    void follow(std::optional<PlanFixRequest> fix = std::nullopt)
    {
        editor()->setSocial(held(editor()->social()->id()), fix);
        test::settle();
    }
    ui::ModalOverlay* sheet(const char* name) const
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            if (!overlay->isClosed() && overlay->findChild<QWidget*>(QString::fromLatin1(name)))
                return overlay;
        return nullptr;
    }
    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
    }
    QList<test::PeerHttpRequest> patches(const std::string& path) const { return http.requestsTo("PATCH", QByteArray::fromStdString(path)); }
};

TEST_F(SocialEditorTest, TheHeaderFollowsTheRoom)
{
    const auto social = makeSocial(QStringLiteral("Warm-up"));
    const auto other = makeSocial(QStringLiteral("Late night"));
    ASSERT_TRUE(social && other);
    auto* view = show(social);
    ASSERT_NE(view->startNowButton(), nullptr);
    EXPECT_TRUE(view->startNowButton()->isEnabled());
    EXPECT_EQ(view->queueButton()->form(), screens::PlanQueueButtonForm::plain);
    EXPECT_EQ(view->stopButton(), nullptr);
    const auto noteShown = [&](const QString& text) {
        for (auto* label : view->header()->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(view))
                return true;
        return false;
    };

    runElsewhere(*other);
    ASSERT_TRUE(drive([&] { return noteShown(Texts::runningNote(QStringLiteral("Late night"))); }));
    EXPECT_EQ(Texts::runningNote(QStringLiteral("Late night")),
              QStringLiteral("\u201cLate night\u201d is mixing in this room. Starting this social stops it first."));
    EXPECT_TRUE(view->startNowButton()->isEnabled()) << "the start buttons stay";
    peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) { room.activeSocial.reset(); });

    runElsewhere(*social);
    ASSERT_TRUE(drive([&] { return view->stopButton() != nullptr; }));
    EXPECT_EQ(view->startNowButton(), nullptr);
    EXPECT_EQ(view->stopButton()->text(), Texts::stopSocial());
    const qsizetype before = stops().size();
    click(view->stopButton());
    // The socket writes on its own thread: the stop is at the peer once all it wrote is.
    ASSERT_TRUE(test::waitUntilReceived(context.connection(), peer.ws()));
    ASSERT_EQ(stops().size(), before + 1);
    EXPECT_FALSE(stops().back().json->contains("removeUpcoming")) << "the queued songs play out";
    ASSERT_TRUE(drive([&] { return view->startNowButton() != nullptr; })) << "the start buttons come back when it has stopped";

    context.connection().leaveRoom();
    ASSERT_TRUE(drive([&] { return noteShown(Texts::joinRoomToStart()); }));
    EXPECT_FALSE(view->startNowButton()->isEnabled());
    EXPECT_EQ(view->queueButton()->form(), screens::PlanQueueButtonForm::disabled);
}

// The editor makes its header and its dances again for every new value: a dance added takes the
// keyboard's focus on its new row however "Add dance" and the picker's row were given (clicks, keys,
// a screen reader's presses), and a control of the header keeps it when the room changes the header.
TEST_F(SocialEditorTest, AnAddedDanceTakesTheFocusOnItsRowAndTheHeaderKeepsItThroughARedraw)
{
    const auto social = makeSocial(QStringLiteral("Warm-up"));
    const auto other = makeSocial(QStringLiteral("Late night"));
    ASSERT_TRUE(social && other);
    auto* view = show(social);
    QApplication::setActiveWindow(&root);
    enum class Way { click, key, press };
    for (const Way way : {Way::click, Way::key, Way::press}) {
        SCOPED_TRACE(int(way));
        const std::size_t before = held(social->id())->slotList().size();
        QAbstractButton* add = view->addDanceButton();
        ASSERT_NE(add, nullptr);
        switch (way) {
        case Way::click:
            click(add);
            break;
        case Way::key:
            add->setFocus(Qt::TabFocusReason);
            QTest::keyClick(add, Qt::Key_Space);
            break;
        case Way::press:
            ASSERT_TRUE(test::pressAccessible(QAccessible::queryAccessibleInterface(add)));
            break;
        }
        ASSERT_TRUE(drive([&] { return test::openPicker(root) != nullptr; }));
        ASSERT_TRUE(test::clickPickerRow(root, QStringLiteral("Random from Library")));
        ASSERT_TRUE(drive([&] { return held(social->id())->slotList().size() == before + 1 && !view->busy(); }));
        follow();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the focus fell out of the window";
        EXPECT_EQ(focused->objectName(), QStringLiteral("dance-") + QString::fromStdString(held(social->id())->slotList().back()->id()))
            << focused->metaObject()->className() << " " << focused->objectName().toStdString();
    }

    // Another social starts here: the header is made again with its note, "Start now" keeps the focus.
    view->startNowButton()->setFocus(Qt::TabFocusReason);
    runElsewhere(*other);
    test::settle();
    ASSERT_NE(view->startNowButton(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view->startNowButton());
}

TEST_F(SocialEditorTest, WithoutDancesNothingStartsAndTheEmptyStateOffersADance)
{
    const auto made = finish(api().createSocial(QStringLiteral("Empty")));
    ASSERT_TRUE(made);
    ASSERT_TRUE(drive([&] { return held(made->id()) != nullptr; }));
    auto* view = show(held(made->id()));
    EXPECT_FALSE(view->startNowButton()->isEnabled());
    EXPECT_EQ(view->queueButton()->form(), screens::PlanQueueButtonForm::disabled);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("socialEmpty")), nullptr);
    ASSERT_NE(view->addDanceButton(), nullptr);
    EXPECT_TRUE(view->addDanceButton()->isEnabled());
    test::renderAtWindowSizes(root, QStringLiteral("social-editor-empty"));
}

TEST_F(SocialEditorTest, AFixRequestOpensTheDanceSheetOncePerSequence)
{
    const auto social = makeSocial(QStringLiteral("Warm-up"));
    ASSERT_TRUE(social);
    const std::string slotId = social->slotList()[0]->id();
    show(social, PlanFixRequest{slotId, 1});
    ASSERT_TRUE(drive([&] { return sheet("danceSettingsSheet") != nullptr; }, 5)) << "a new editor acts on its request";
    sheet("danceSettingsSheet")->dismiss();
    test::settle();
    follow(PlanFixRequest{slotId, 1});
    EXPECT_FALSE(drive([&] { return sheet("danceSettingsSheet") != nullptr; }, 3)) << "the same request opens nothing again";
    follow(PlanFixRequest{"removed-dance", 2});
    EXPECT_FALSE(drive([&] { return sheet("danceSettingsSheet") != nullptr; }, 3)) << "a dance that is gone opens nothing";
    follow(PlanFixRequest{slotId, 3});
    EXPECT_TRUE(drive([&] { return sheet("danceSettingsSheet") != nullptr; }, 5)) << "a new request opens it again";
    EXPECT_TRUE(patches("/api/socials/" + social->id() + "/slots/" + slotId).isEmpty()) << "dismissing sends nothing";
}

TEST_F(SocialEditorTest, TheSheetsSaveWhatTheyShow)
{
    const auto social = makeSocial(QStringLiteral("Warm-up"));
    ASSERT_TRUE(social);
    auto* view = show(social);
    ASSERT_EQ(view->rows().size(), 1);
    auto* row = view->rows()[0];
    EXPECT_EQ(row->settingsButton()->toolTip(), QStringLiteral("Settings for Salsa"));
    EXPECT_EQ(row->menuButton()->toolTip(), QStringLiteral("More for Salsa"));
    EXPECT_FALSE(row->unplayable());

    {
        SCOPED_TRACE("the dance sheet: follow the social to its own play time, sliders untouched");
        click(row->settingsButton());
        ASSERT_TRUE(sheet("danceSettingsSheet"));
        auto* body = sheet("danceSettingsSheet")->findChild<screens::DanceSettingsBody*>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->lengthChoice(screens::DanceCapMode::inherit)->isChecked());
        EXPECT_EQ(body->lengthChoice(screens::DanceCapMode::inherit)->text(), QStringLiteral("Same as the social (full songs)"));
        EXPECT_FALSE(body->playSlider()->isVisibleTo(body));
        // The radios answer to the keys: Down moves from the social's length to full songs.
        body->lengthChoice(screens::DanceCapMode::inherit)->setFocus();
        QTest::keyClick(body->lengthChoice(screens::DanceCapMode::inherit), Qt::Key_Down);
        EXPECT_EQ(body->draft().mode, screens::DanceCapMode::fullSong);
        click(body->lengthChoice(screens::DanceCapMode::custom));
        EXPECT_TRUE(body->playSlider()->isVisibleTo(body));
        EXPECT_EQ(body->playSlider()->config().valueText, QStringLiteral("2:30"));
        test::renderAtWindowSizes(root, QStringLiteral("social-dance-sheet"));
        // Tab runs the sheet top to bottom: songs, plays per rotation, tempo, length, then its sliders.
        QStringList order;
        QWidget* at = body;
        for (int i = 0; i < 200 && (at = at->nextInFocusChain()) != body; ++i) {
            if (!at->isVisibleTo(body) || !(at->focusPolicy() & Qt::TabFocus) || !body->isAncestorOf(at))
                continue;
            auto* button = qobject_cast<QAbstractButton*>(at);
            order << (!at->accessibleName().isEmpty() ? at->accessibleName() : button ? button->text() : at->objectName());
        }
        // The length radios are one stop (the checked one); the arrow keys move between them.
        EXPECT_EQ(order, (QStringList{QStringLiteral("Songs: Salsa \u00b7 2 songs"), QStringLiteral("\u00d71"), QStringLiteral("\u00d72"),
                                      QStringLiteral("\u00d73"), QStringLiteral("Target tempo"), QStringLiteral("Its own play time"),
                                      QStringLiteral("Play for"), QStringLiteral("Fade length")}))
            << order.join(" | ").toStdString();
        click(sheet("danceSettingsSheet")->findChild<QPushButton*>(QStringLiteral("danceSheetSave")));
        const std::string path = "/api/socials/" + social->id() + "/slots/" + social->slotList()[0]->id();
        ASSERT_TRUE(drive([&] { return patches(path).size() == 1; }));
        EXPECT_EQ(Json::parse(patches(path)[0].body.toStdString()), Json::parse(R"({"durationMs":150000,"fadeDurationMs":5000})"));
    }
    {
        SCOPED_TRACE("the song length sheet saved with its switch off clears the cap");
        auto* pill = view->findChild<ui::AppEditableChip*>(QStringLiteral("socialCapPill"));
        ASSERT_NE(pill, nullptr);
        QTest::mouseClick(pill->frame(), Qt::LeftButton);
        test::settle();
        ASSERT_TRUE(drive([&] { return sheet("socialCapSheet") != nullptr; }, 5));
        test::renderAtWindowSizes(root, QStringLiteral("social-cap-sheet"));
        click(sheet("socialCapSheet")->findChild<QPushButton*>(QStringLiteral("capSheetSave")));
        const std::string path = "/api/socials/" + social->id();
        ASSERT_TRUE(drive([&] { return patches(path).size() == 1; }));
        EXPECT_EQ(Json::parse(patches(path)[0].body.toStdString()), Json::parse(R"({"defaultDurationMs":null,"fadeDurationMs":null})"));
    }
    EXPECT_TRUE(errorNotices().isEmpty());
}

TEST_F(SocialEditorTest, PicturesAndNames)
{
    const auto social = makeSocial(QStringLiteral("Warm-up"));
    const auto song = std::make_shared<const protocol::RoundSlotSourceTrack>(protocol::RoundSlotSourceTrack::Fields{.trackId = "x"});
    ASSERT_TRUE(finish(api().addSlot(QString::fromStdString(social->id()), QStringLiteral("Cha-cha"), song)));
    const auto other = makeSocial(QStringLiteral("Late night"));
    ASSERT_TRUE(drive([&] { return held(social->id())->slotList().size() == 2; }));
    auto* view = show(held(social->id()));
    ASSERT_EQ(view->rows().size(), 2);
    EXPECT_TRUE(view->rows()[1]->unplayable()) << "a single song never deals";

    // Every control is named; icon-only ones by their tooltip.
    for (auto* button : view->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(view))
            continue;
        EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty()) << button->objectName().toStdString();
        if (qobject_cast<ui::GlyphButton*>(button)) {
            EXPECT_FALSE(button->toolTip().isEmpty());
        }
    }
    // Tab runs through the header, then the rows.
    QStringList order;
    QWidget* at = view;
    for (int i = 0; i < 200 && (at = at->nextInFocusChain()) != view; ++i) {
        if (at->isVisibleTo(view) && (at->focusPolicy() & Qt::TabFocus) && view->isAncestorOf(at))
            order << at->objectName();
    }
    const auto indexOf = [&](const QString& name) { return order.indexOf(name); };
    EXPECT_LT(indexOf(QStringLiteral("socialStartNow")), indexOf(QStringLiteral("dance-") + QString::fromStdString(social->slotList()[0]->id())))
        << order.join(", ").toStdString();

    test::renderAtWindowSizes(root, QStringLiteral("social-editor"));
    const auto running = [&](const std::string& templateId, const std::string& name) {
        peer.rooms().edit(roomId, [&](test::PeerRoomModel::RoomData& room) { room.activeSocial = test::PeerRoomModel::SocialRun{"run", templateId, name, user}; });
    };
    running(other->id(), "Late night");
    ASSERT_TRUE(drive([&] { return context.room().value()->activeSocial() != nullptr; }));
    test::renderAtWindowSizes(root, QStringLiteral("social-editor-other-running"));
    running(social->id(), "Warm-up");
    ASSERT_TRUE(drive([&] { return view->stopButton() != nullptr; }));
    test::renderAtWindowSizes(root, QStringLiteral("social-editor-running"));
}

} // namespace
} // namespace fc
