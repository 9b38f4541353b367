#pragma once

// This process's window as a screen reader finds it on the desktop's
// accessibility bus (AT-SPI): through the bus's registry of applications,
// then object by object, each call answered by Qt's bridge to the bus. The
// bridge answers on the event thread, the caller's: every call lets events
// run until its answer is in. Needs the bus of tests/app/accessibility-session.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class ScreenReader {
public:
    // An accessible object on the bus: its owner's bus name and its path.
    struct Node {
        QString service;
        QDBusObjectPath path;
    };

    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Empty once connected; else why not.
    QString Failure() const { return failure_; }

    // This process's application, once the registry lists it (the bridge
    // registers it a moment after it starts).
    std::optional<Node> ThisApplication();

    std::vector<Node> Children(const Node& node);
    // The role as AT-SPI names it: "frame", "combo box", "filler", ...
    QString RoleName(const Node& node);
    QString Name(const Node& node);
    int IndexInParent(const Node& node);
    // The names of its actions, in the order DoAction numbers them.
    QStringList ActionNames(const Node& node);
    bool DoAction(const Node& node, int index);

    // The first object of this role and name among `from`'s children and
    // theirs, `depth` levels down.
    std::optional<Node> Find(const Node& from, const QString& role, const QString& name, int depth = 2);

private:
    // The call's answer, or an error message whose text says what failed.
    QDBusMessage Call(const Node& node, const char* interface, const char* method, const QVariantList& arguments = {});

    QDBusConnection bus_;
    QString failure_;
};
