#pragma once
// The socials' tests share this fixture: signed in to a room of the test peer (room session,
// library, plans on one port; the plan lists pushed after every change) in virtual time, another
// device playing the room's audio, a Salsa folder of two songs, and a page of the root view to run
// the operations from; with the helpers that make socials over REST, start one as another device
// would, and answer the dialogs.

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/room_workspace.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/models/plan_model.h"
#include "peer/test_peer.h"
#include "plan_room_fixture.h"
#include "plan_test_support.h"
#include "services/plans/plan_apis.h"
#include "test_support.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace fc::test {

using protocol::Ptr;
using protocol::SocialTemplate;

class SocialsPeerTest : public PlanRoomTest {
protected:
    void SetUp() override
    {
        PlanRoomTest::SetUp();
        if (HasFatalFailure())
            return;
        root.setPage([](QWidget* host) { return new QWidget(host); });
        test::settle();
        salsa = libraries.addFolder(user, "Salsa");
        libraries.addTrack(user, "Oye", salsa);
        libraries.addTrack(user, "Vivir", salsa);
        ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 2; }));
    }

    QWidget* view() const { return root.page(); }
    template <class T>
    T finish(QCoro::Task<T>&& task)
    {
        auto answer = collect(std::move(task));
        EXPECT_TRUE(drive([&] { return answer->done; }));
        return answer->value.value_or(T{});
    }
    screens::PlanInputs inputs() { return app::planInputs(context); }
    SocialsApi& api() { return *context.sessionValues().socialsApi().value(); }

    Ptr<SocialTemplate> held(const std::string& id)
    {
        for (const auto& social : *context.socials().value())
            if (social->id() == id)
                return social;
        return nullptr;
    }
    // A social of one dance drawing from Salsa (or from the given source), as this client holds it.
    Ptr<SocialTemplate> makeSocial(const QString& name, Ptr<protocol::RoundSlotSource> source = nullptr)
    {
        if (!source)
            source = std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = salsa});
        const auto made = finish(api().createSocial(name));
        EXPECT_TRUE(made);
        if (!made)
            return nullptr;
        EXPECT_TRUE(finish(api().addSlot(QString::fromStdString(made->id()), QStringLiteral("Salsa"), source)));
        EXPECT_TRUE(drive([&] { return held(made->id()) && held(made->id())->slotList().size() == 1; }));
        return held(made->id());
    }
    // Starts `social` in the room over REST, as another device would, and waits until it runs here.
    void runElsewhere(const SocialTemplate& social)
    {
        bool done = false;
        QString failure;
        api().playInRoom(QString::fromStdString(social.id()), QString::fromStdString(roomId))
            .then([&](const SocialStartResult&) { done = true; },
                  [&](const std::exception& error) {
                      failure = QString::fromUtf8(error.what());
                      done = true;
                  });
        ASSERT_TRUE(drive([&] { return done; }));
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_TRUE(drive([&] {
            const auto room = context.room().value();
            return room && room->activeSocial() && room->activeSocial()->templateId() == social.id();
        }));
    }

    QList<test::PeerHttpRequest> plays(const SocialTemplate& social) const
    {
        return http.requestsTo("POST", QByteArray("/api/socials/") + social.id().c_str() + "/play");
    }
    QList<test::PeerFrame> stops() const { return peer.ws().framesOfType("social_stop"); }

    ui::ModalOverlay* dialog() const { return test::openDialog(root); }
    QString dialogText(const char* name) const
    {
        auto* label = dialog() ? dialog()->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }
    bool waitForDialog() { return drive([&] { return dialog() != nullptr; }); }
    void press(const QString& label)
    {
        ASSERT_TRUE(dialog());
        for (auto* button : dialog()->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                test::settle();
                return;
            }
        FAIL() << "no button " << label.toStdString();
    }
    void answerPrompt(const QString& text)
    {
        ASSERT_TRUE(waitForDialog());
        auto* field = dialog()->findChild<QLineEdit*>(QStringLiteral("promptField"));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        test::settle();
    }
    QStringList errorNotices() const { return logs.withTag(QStringLiteral("[snackbar/error]")); }
    // An error notice as the log holds it.
    static QString notice(const QString& text) { return QStringLiteral("[snackbar/error] ") + text; }

    log::LogCapture logs;
    std::string salsa;
    std::vector<PlanFixTarget> fixes;
    screens::PlanFixCallback recordFix = [this](const PlanFixTarget& target) { fixes.push_back(target); };
};

} // namespace fc::test
