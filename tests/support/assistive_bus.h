#pragma once
// The application as a screen reader meets it: through the desktop's accessibility bus (AT-SPI), read
// and acted on by a client in a process of its own (tests/support/atspi_client.py over libatspi), the
// way Orca does. What the bus offers is what the toolkit's bridge makes of the application's
// accessibility interfaces: a node's actions, role and states there may differ from what the
// interfaces answer inside the process, so the tests of assistive journeys ask the bus.
//
// The bus needs a real display (the offscreen platform has no bridge): the test command starts a
// virtual X server and names it in FC_BUS_DISPLAY, and the bus tests' main() runs the application
// on it with its accessibility on. Without it `available()` is false and the tests fail when
// FC_REQUIRE_BUS is set (the test command sets it), else they skip.
//
// While the client reads the bus the application answers it from its event loop, so every request
// here waits for its answer with the event loop running (never blocking it).

#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fc::test {

struct BusValue {
    double current = 0;
    double minimum = 0;
    double maximum = 0;
};

// One node as the bus presents it; `id` is valid until the next `tree()`.
struct BusNode {
    int id = -1;
    int parent = -1;
    int depth = 0;
    QString role;        // the bus's role name: "push button", "list item", "radio button", …
    QString name;
    QString description;
    QStringList states;  // "focused", "showing", "checked", "enabled", …
    QStringList actions; // "Press", "Toggle", "SetFocus", …
    std::optional<BusValue> value;
    QRect rect;          // on the screen

    bool has(const QString& state) const { return states.contains(state); }
    bool offers(const QString& action) const { return actions.contains(action); }
    // "<role> 'name'", as failures name a node.
    std::string said() const;
};

class AssistiveBus {
public:
    // Starts the client for this process; it waits for the application to register on the bus.
    AssistiveBus();
    ~AssistiveBus();
    AssistiveBus(const AssistiveBus&) = delete;
    AssistiveBus& operator=(const AssistiveBus&) = delete;

    // Whether the client reached the application over the bus.
    bool available() const { return m_ready; }
    // Why the bus is not available, for a skip or a failure.
    QString whyNot() const { return m_whyNot; }

    // The application's nodes in the order a screen reader's tree walk meets them (depth first),
    // every node shown on screen; with `hidden`, also those that are not, and all they hold. A brief
    // walk reads roles, names, descriptions and states only (no actions, values or places).
    std::vector<BusNode> tree(bool hidden = false, bool brief = false);

    // The first shown node named `name` (with the role, when given) in the tree's order.
    std::optional<BusNode> find(const QString& name, const QString& role = {});
    // The shown nodes that report the focus (with their places on screen).
    std::vector<BusNode> focused();

    // Invokes the node's action as a screen reader does; the bus's answer (false when the node does
    // not offer it, or answered that it failed).
    bool act(const BusNode& node, const QString& action);
    // The node's first action that a screen reader's "activate" uses: Press, else Toggle, else the
    // first one offered; false when it offers none.
    bool activate(const BusNode& node);
    // Sets a text field's text, as a screen reader's typing into it does.
    bool type(const BusNode& node, const QString& text);
    // Asks the node to take the keyboard's focus.
    bool focus(const BusNode& node);

private:
    QJsonObject ask(const QJsonObject& request);

    QProcess m_client;
    QByteArray m_pending;
    bool m_ready = false;
    QString m_whyNot;
};

// Fails (or skips, outside the test command) a test that needs the bus when it is not there.
#define FC_REQUIRE_ASSISTIVE_BUS(bus)                                                          \
    do {                                                                                        \
        if (!(bus).available()) {                                                               \
            if (qEnvironmentVariableIsSet("FC_REQUIRE_BUS"))                                    \
                FAIL() << "no accessibility bus: " << (bus).whyNot().toStdString();             \
            GTEST_SKIP() << "no accessibility bus: " << (bus).whyNot().toStdString();           \
        }                                                                                       \
    } while (false)

} // namespace fc::test
