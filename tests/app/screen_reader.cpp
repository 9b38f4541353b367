/*
 * Reads and operates this process's own window through D-Bus calls to the accessibility bus. The
 * constructor asks the session bus for that bus's address and connects; a failure is kept as text,
 * so Failure() must be looked at before anything else is called. ThisApplication gives the node to
 * start from, and Children and Find lead from there to other nodes. These queries go through Call,
 * which keeps the event loop running while it waits and records a missing or failed answer as a
 * test failure.
 */
#include "screen_reader.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kAction = "org.a11y.atspi.Action";
// Qt keeps connections in a table for the whole process under this name. The constructor and
// destructor must agree on it, and two readers alive at once would share one connection.
const char* const kConnectionName = "kormel-screen-reader";

// An AT-SPI reference, (so): a bus name and an object path.
std::vector<ScreenReader::Node> References(const QDBusMessage& reply)
{
    std::vector<ScreenReader::Node> nodes;
    // An error reply gives an empty list, the same as an object without children; Call has already
    // recorded the failure.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    // The argument is read as a stream: each begin needs its matching end, and the fields must be
    // taken in the order they were sent.
    const auto array = reply.arguments().at(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        ScreenReader::Node node;
        array.beginStructure();
        array >> node.service >> node.path;
        array.endStructure();
        nodes.push_back(node);
    }
    array.endArray();
    return nodes;
}

}  // namespace

// A QDBusConnection cannot be made without a name; one that no connection was opened under gives
// an unconnected object, which stays in place if the address cannot be had.
ScreenReader::ScreenReader() : bus_(QStringLiteral("unconnected"))
{
    // The accessibility bus is a bus of its own, found through the session
    // bus, as every screen reader finds it.
    const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
        failure_ = QStringLiteral("no accessibility bus on the session bus: ") + address.errorMessage();
        return;
    }
    bus_ = QDBusConnection::connectToBus(address.arguments().at(0).toString(), QString::fromLatin1(kConnectionName));
    if (!bus_.isConnected())
        failure_ = QStringLiteral("cannot connect to the accessibility bus: ") + bus_.lastError().message();
}

ScreenReader::~ScreenReader()
{
    // Frees the name for a later reader. The connection itself closes only when `bus_`, which
    // still refers to it, is destroyed as well.
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
}

// Call it only once Failure() has come back empty, as it needs the connected bus.
std::optional<ScreenReader::Node> ScreenReader::ThisApplication()
{
    const Node registry{QStringLiteral("org.a11y.atspi.Registry"),
                        QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    std::optional<Node> found;
    // A second or so here; 20 s only ends a hang.
    const bool listed = QTest::qWaitFor(
        [&] {
            // The application is recognised by the process that owns its bus name, not by its
            // title, so another running program cannot be taken for it. The bus daemon answers
            // servicePid itself; a failed query gives 0, which matches no process here.
            for (const Node& application : Children(registry)) {
                if (bus_.interface()->servicePid(application.service).value() == static_cast<uint>(getpid()))
                    found = application;
            }
            return found.has_value();
        },
        20000);
    return listed ? found : std::nullopt;
}

QDBusMessage ScreenReader::Call(const Node& node, const char* interface, const char* method,
                                const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path.path(), QString::fromLatin1(interface),
                                                          QString::fromLatin1(method));
    message.setArguments(arguments);
    // A blocking call would stop the very thread that has to produce the answer. The call is
    // therefore sent asynchronously, and a local event loop runs until the reply or the time limit
    // ends it.
    QDBusPendingCallWatcher pending(bus_.asyncCall(message));
    QEventLoop waiting;
    QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &waiting, &QEventLoop::quit);
    // The bridge answers in a few event-loop turns; 10 s only ends a hang.
    QTimer::singleShot(10000, &waiting, &QEventLoop::quit);
    if (!pending.isFinished())
        waiting.exec();
    if (!pending.isFinished())
        ADD_FAILURE() << method << " of " << node.path.path().toStdString() << " was never answered";
    // After a timeout this is an invalid message without arguments, so the call is reported a
    // second time below and the callers return their fallback values.
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        ADD_FAILURE() << method << " of " << node.path.path().toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}

std::vector<ScreenReader::Node> ScreenReader::Children(const Node& node)
{
    return References(Call(node, kAccessible, "GetChildren"));
}

QString ScreenReader::RoleName(const Node& node)
{
    const QDBusMessage reply = Call(node, kAccessible, "GetRoleName");
    return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).toString();
}

// Name is a property, not a method, so it is read through the standard Properties interface, whose
// answer comes wrapped in a variant that must be opened first.
QString ScreenReader::Name(const Node& node)
{
    const QDBusMessage reply = Call(node, "org.freedesktop.DBus.Properties", "Get",
                                    {QString::fromLatin1(kAccessible), QStringLiteral("Name")});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).value<QDBusVariant>().variant().toString();
}

int ScreenReader::IndexInParent(const Node& node)
{
    const QDBusMessage reply = Call(node, kAccessible, "GetIndexInParent");
    // -2 keeps a missing answer apart from a real index and from -1, the usual value for an object
    // without a parent.
    return reply.arguments().isEmpty() ? -2 : reply.arguments().at(0).toInt();
}

QStringList ScreenReader::ActionNames(const Node& node)
{
    // a(sss): each action's name, description and key binding.
    QStringList names;
    const QDBusMessage reply = Call(node, kAction, "GetActions");
    if (reply.arguments().isEmpty())
        return names;
    const auto array = reply.arguments().at(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString name, description, keyBinding;
        array.beginStructure();
        // The description and key binding are not used, but have to be read to keep to the
        // structure's layout.
        array >> name >> description >> keyBinding;
        array.endStructure();
        names.append(name);
    }
    array.endArray();
    return names;
}

// `index` is a position in the list from ActionNames. An answer without arguments counts as a
// refusal.
bool ScreenReader::DoAction(const Node& node, int index)
{
    const QDBusMessage reply = Call(node, kAction, "DoAction", {index});
    return !reply.arguments().isEmpty() && reply.arguments().at(0).toBool();
}

// Depth 1 searches the children of `from`, depth 2 their children too; `from` itself is never
// compared. All children are compared before any is entered, but below that the search goes branch
// by branch: with depth 3, a match two levels under the first child comes before one directly
// under the second.
std::optional<ScreenReader::Node> ScreenReader::Find(const Node& from, const QString& role, const QString& name,
                                                     int depth)
{
    if (depth <= 0)
        return std::nullopt;
    const std::vector<Node> children = Children(from);
    for (const Node& child : children) {
        // Each test is a round trip on the bus; the role is asked for only when the name fits.
        if (Name(child) == name && RoleName(child) == role)
            return child;
    }
    for (const Node& child : children) {
        if (auto found = Find(child, role, name, depth - 1))
            return found;
    }
    return std::nullopt;
}
