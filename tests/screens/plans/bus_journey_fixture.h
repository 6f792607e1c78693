#pragma once
// A journey of a screen reader's user through the real root view, read and acted on through the
// desktop's accessibility bus (`test::AssistiveBus`), against the plans' journey fixture: the test
// peer in virtual time, the development sign-in and a room made in the lobby.
#include "assistive_bus.h"
#include "plan_journey_fixture.h"
#include "ui/overlays/app_sheet.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <memory>

namespace fc::test {

class BusJourneyTest : public PlanJourneyTest {
protected:
    void SetUp() override
    {
        PlanJourneyTest::SetUp();
        root.activateWindow();
        QApplication::setActiveWindow(&root);
        bus = std::make_unique<AssistiveBus>();
        FC_REQUIRE_ASSISTIVE_BUS(*bus);
    }
    void TearDown() override
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        settle();
    }

    // Lets the window go on a few turns (and virtual time a little) between two reads of the bus.
    void pause(int steps = 3) { drive([] { return false; }, steps); }

    // The shown node of that name (and role), once there is one.
    std::optional<BusNode> node(const QString& name, const QString& role = {}, int reads = 10)
    {
        for (int i = 0; i < reads; ++i) {
            if (std::optional<BusNode> found = bus->find(name, role))
                return found;
            pause();
        }
        dump(name);
        return std::nullopt;
    }
    // Activates the shown node of that name as a screen reader does; false when there is none or
    // the bus answered that the action failed.
    bool press(const QString& name, const QString& role = {})
    {
        const std::optional<BusNode> found = node(name, role);
        const bool done = found && bus->activate(*found);
        settle();
        return done;
    }
    bool type(const QString& name, const QString& text)
    {
        const std::optional<BusNode> field = node(name, QStringLiteral("text"));
        return field && bus->type(*field, text);
    }
    // The development sign-in and a room of one's own, by the bus alone: "Advanced", the name typed,
    // "Continue as dev user"; the room's name typed, "Create". The user's id once in the room.
    std::string signInAndOpenRoomByBus(const QString& displayName, const QString& roomTitle)
    {
        if (!press(QStringLiteral("Advanced")) || !type(QStringLiteral("Display name (dev mode)"), displayName)
            || !press(QStringLiteral("Continue as dev user"))) {
            ADD_FAILURE() << "the sign-in form cannot be used by the bus";
            return {};
        }
        if (!drive([&] { return body() == screens::HomeBody::lobby; })) {
            ADD_FAILURE() << "not in the lobby";
            return {};
        }
        if (!type(QStringLiteral("Room name"), roomTitle) || !press(QStringLiteral("Create"), QStringLiteral("push button"))) {
            ADD_FAILURE() << "the lobby cannot be used by the bus";
            return {};
        }
        if (!drive([&] { return body() == screens::HomeBody::room && context.sessionValues().isMaster().value(); })) {
            ADD_FAILURE() << "the room did not open";
            return {};
        }
        return context.connection().value().user()->id();
    }

    // A key pressed and released on the window, as the platform delivers it.
    void key(int code, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(root.windowHandle(), static_cast<Qt::Key>(code), modifiers);
        settle();
    }

    // On a failure, what the bus offered instead: the named nodes shown, with their actions.
    void dump(const QString& missing)
    {
        std::fprintf(stderr, "no shown node named '%s' on the bus; the named nodes shown:\n", qPrintable(missing));
        for (const BusNode& n : bus->tree()) {
            if (!n.name.isEmpty())
                std::fprintf(stderr, "  %*s[%s] %s {%s} (%s)\n", n.depth, "", qPrintable(n.role), qPrintable(n.name),
                             qPrintable(n.actions.join(',')), qPrintable(n.states.join(',')));
        }
    }

    std::unique_ptr<AssistiveBus> bus;
};

} // namespace fc::test
