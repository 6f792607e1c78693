/*
 * Reads and operates this application through a Python client in a separate process, exchanging
 * one JSON object per line over its standard input and output. The constructor starts the client
 * and waits for its greeting; until that reports ready, the public requests return empty or false
 * without asking. Each request goes through ask(), which runs an event loop until a whole line has
 * gathered in m_pending, and node answers become BusNode values. Answers carry no request number
 * here and are matched by order alone, so requests must go out one at a time.
 */
#include "assistive_bus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace fc::test {

namespace {

// How long one answer may take. A tree walk over a busy window asks a few thousand questions; the
// limit only ends a test whose application stopped answering.
constexpr int kAnswerMs = 60'000;

// Missing fields fall back to defaults instead of failing. A node without an id gets -1, which
// act(), type() and focus() refuse to send.
BusNode nodeOf(const QJsonObject& said)
{
    BusNode node;
    node.id = said.value(QStringLiteral("id")).toInt(-1);
    node.parent = said.value(QStringLiteral("parent")).toInt(-1);
    node.depth = said.value(QStringLiteral("depth")).toInt();
    node.role = said.value(QStringLiteral("role")).toString();
    node.name = said.value(QStringLiteral("name")).toString();
    node.description = said.value(QStringLiteral("description")).toString();
    for (const QJsonValue state : said.value(QStringLiteral("states")).toArray())
        node.states << state.toString();
    for (const QJsonValue action : said.value(QStringLiteral("actions")).toArray())
        node.actions << action.toString();
    // An absent or empty object leaves the value unset, so a node without a value differs from one
    // whose value is 0.
    if (const QJsonObject value = said.value(QStringLiteral("value")).toObject(); !value.isEmpty())
        node.value = BusValue{value.value(QStringLiteral("current")).toDouble(), value.value(QStringLiteral("minimum")).toDouble(),
                              value.value(QStringLiteral("maximum")).toDouble()};
    // Anything but exactly four numbers leaves the rectangle null, which also keeps the indexing
    // within the array.
    if (const QJsonArray box = said.value(QStringLiteral("rect")).toArray(); box.size() == 4)
        node.rect = QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    return node;
}

} // namespace

std::string BusNode::said() const
{
    return QStringLiteral("%1 '%2'").arg(role, name).toStdString();
}

AssistiveBus::AssistiveBus()
{
    if (qEnvironmentVariableIsEmpty("FC_BUS_DISPLAY")) {
        m_whyNot = QStringLiteral("FC_BUS_DISPLAY names no display (the test command starts one)");
        return;
    }
    m_client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The process id tells the client which application on the bus is meant.
    m_client.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(FC_ATSPI_CLIENT), QString::number(QCoreApplication::applicationPid())});
    // An empty request writes nothing and only waits for a line, here the greeting the client
    // sends by itself.
    const QJsonObject hello = ask({});
    m_ready = hello.value(QStringLiteral("ready")).toBool();
    // An empty greeting means that no readable line came at all; one without a true ready means
    // the client ran but did not find the application.
    if (!m_ready)
        m_whyNot = hello.isEmpty() ? QStringLiteral("the client did not start (python3-gi, gir1.2-atspi-2.0)")
                                   : QStringLiteral("the application never appeared on the bus");
}

AssistiveBus::~AssistiveBus()
{
    // Closing its input tells the client that no more requests will come. It gets 5 seconds to end
    // by itself before it is killed.
    m_client.closeWriteChannel();
    if (!m_client.waitForFinished(5000))
        m_client.kill();
}

// Sends one request and returns the next line as an object. A client that did not start, has ended
// or stays silent, and a line that is not a JSON object, all give an empty object, so callers see
// a missing field rather than an error.
QJsonObject AssistiveBus::ask(const QJsonObject& request)
{
    if (m_client.state() == QProcess::NotRunning && !m_client.waitForStarted(5000))
        return {};
    if (!request.isEmpty())
        m_client.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    // The application answers the client's questions from this loop while the answer is awaited.
    QEventLoop loop;
    // Output, the client's end and the time limit each only quit the loop; the while condition
    // then decides whether to go on waiting.
    const auto lineArrived = QObject::connect(&m_client, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
    const auto ended = QObject::connect(&m_client, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QDeadlineTimer deadline(kAnswerMs);
    while (!m_pending.contains('\n') && !deadline.hasExpired() && m_client.state() != QProcess::NotRunning) {
        // Read before sleeping: output that arrived before the loop starts may not signal again,
        // and the wait would last until the limit. A partial line stays in m_pending and the loop
        // goes round again.
        m_pending += m_client.readAllStandardOutput();
        if (m_pending.contains('\n'))
            break;
        // Restarted with the time that is left, so an answer trickling in by pieces cannot stretch
        // the wait past the limit. If 20,000 ms are gone, the timer gets 40,000.
        limit.start(static_cast<int>(deadline.remainingTime()));
        loop.exec();
    }
    QObject::disconnect(lineArrived);
    QObject::disconnect(ended);
    // The client may have written its answer and ended at once, which stops the loop above before
    // that output was read.
    m_pending += m_client.readAllStandardOutput();
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0)
        return {};
    // Takes the first line only and removes it with its newline. Whatever follows stays in
    // m_pending for the next call.
    const QByteArray line = m_pending.left(end);
    m_pending.remove(0, end + 1);
    return QJsonDocument::fromJson(line).object();
}

std::vector<BusNode> AssistiveBus::tree(bool hidden, bool brief)
{
    std::vector<BusNode> nodes;
    if (!m_ready)
        return nodes;
    const QJsonObject answer = ask({{QStringLiteral("op"), QStringLiteral("tree")}, {QStringLiteral("hidden"), hidden},
                                    {QStringLiteral("brief"), brief}});
    for (const QJsonValue said : answer.value(QStringLiteral("nodes")).toArray())
        nodes.push_back(nodeOf(said.toObject()));
    return nodes;
}

// Walks the whole tree anew on every call, so ids from an earlier tree() or find() no longer hold
// afterwards. An empty role matches any role.
std::optional<BusNode> AssistiveBus::find(const QString& name, const QString& role)
{
    for (BusNode& node : tree()) {
        if (node.name == name && (role.isEmpty() || node.role == role))
            return std::move(node);
    }
    return std::nullopt;
}

std::vector<BusNode> AssistiveBus::focused()
{
    std::vector<BusNode> found;
    if (!m_ready)
        return found;
    const QJsonObject answer = ask({{QStringLiteral("op"), QStringLiteral("focused")}});
    for (const QJsonValue said : answer.value(QStringLiteral("nodes")).toArray())
        found.push_back(nodeOf(said.toObject()));
    return found;
}

// The id is what the client looks the node up by. An empty answer has no done field and so reads
// as false.
bool AssistiveBus::act(const BusNode& node, const QString& action)
{
    if (!m_ready || node.id < 0)
        return false;
    const QJsonObject answer = ask({{QStringLiteral("op"), QStringLiteral("do")}, {QStringLiteral("id"), node.id},
                                    {QStringLiteral("action"), action}});
    return answer.value(QStringLiteral("done")).toBool();
}

// A node offering SetFocus and Toggle gets Toggle, although SetFocus comes first. Nodes from a
// brief walk carry no actions, so for them this returns false without asking.
bool AssistiveBus::activate(const BusNode& node)
{
    for (const char* preferred : {"Press", "Toggle"}) {
        if (node.offers(QString::fromLatin1(preferred)))
            return act(node, QString::fromLatin1(preferred));
    }
    return !node.actions.isEmpty() && act(node, node.actions.front());
}

bool AssistiveBus::type(const BusNode& node, const QString& text)
{
    if (!m_ready || node.id < 0)
        return false;
    const QJsonObject answer = ask({{QStringLiteral("op"), QStringLiteral("type")}, {QStringLiteral("id"), node.id},
                                    {QStringLiteral("text"), text}});
    return answer.value(QStringLiteral("done")).toBool();
}

bool AssistiveBus::focus(const BusNode& node)
{
    if (!m_ready || node.id < 0)
        return false;
    return ask({{QStringLiteral("op"), QStringLiteral("focus")}, {QStringLiteral("id"), node.id}}).value(QStringLiteral("done")).toBool();
}

} // namespace fc::test
