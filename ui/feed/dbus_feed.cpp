/*
 * Exposes a DdeServer on the D-Bus session bus. Two virtual objects, one per topic, turn method
 * calls into server calls. Links record which client advised which item on which topic, and a
 * service watcher drops a client's links when it leaves the bus. DdePostPending sends targeted
 * Advise signals along those links. DdeStart must come before anything else reaches the bus, and
 * DdeStop undoes it and is called again by the destructor.
 */
#include "dbus_feed.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <algorithm>

namespace kavrik::feed {

namespace {

// The same introspection text is returned for both object paths.
const char* const kIntrospection =
    "  <interface name=\"org.kavrik.Dde1\">\n"
    "    <method name=\"Connect\"><arg name=\"accepted\" type=\"b\" direction=\"out\"/></method>\n"
    "    <method name=\"Request\"><arg name=\"item\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>\n"
    "    <method name=\"AdviseStart\"><arg name=\"item\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"accepted\" type=\"b\" direction=\"out\"/></method>\n"
    "    <method name=\"AdviseStop\"><arg name=\"item\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"accepted\" type=\"b\" direction=\"out\"/></method>\n"
    "    <signal name=\"Advise\"><arg name=\"item\" type=\"s\"/><arg name=\"text\" type=\"s\"/></signal>\n"
    "  </interface>\n";

// Any topic other than Acars maps to /HFDL.
QString PathOf(Topic topic) { return topic == Topic::Acars ? QStringLiteral("/ACARS") : QStringLiteral("/HFDL"); }

std::string Latin1(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace

// Accepts 1 to 31 characters that do not start with a digit and are letters, digits, '_' or '-'.
// "KAVRIK" passes; "9X" and "a.b" do not.
bool ValidServiceName(const std::string& name) {
    if (name.empty() || name.size() > 31) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

class DbusFeed::TopicObject : public QDBusVirtualObject {
public:
    TopicObject(DbusFeed& owner, Topic topic) : owner_(owner), topic_(topic) {}

    QString introspect(const QString&) const override { return QString::fromLatin1(kIntrospection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves the message unhandled. This applies to non-calls, other
        // interfaces, wrong argument counts and unknown members. An empty interface name is
        // accepted.
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (!message.interface().isEmpty() && message.interface() != QLatin1String(kFeedInterface)) return false;
        const QString member = message.member();
        const QVariantList args = message.arguments();
        // The item is taken only from a single string argument. A single non-string argument
        // passes the count check below and acts as an empty item.
        const QString item = args.size() == 1 && args[0].userType() == QMetaType::QString ? args[0].toString() : QString();
        const bool takesItem =
            member == QLatin1String("Request") || member == QLatin1String("AdviseStart") || member == QLatin1String("AdviseStop");
        if ((takesItem && args.size() != 1) || (!takesItem && !args.isEmpty())) return false;

        DdeServer& server = owner_.server_;
        QVariant answer;
        if (member == QLatin1String("Connect")) {
            server.Connect(topic_);
            answer = true;
        } else if (member == QLatin1String("Request")) {
            answer = QString::fromLatin1(server.Request(Latin1(item)));
        } else if (member == QLatin1String("AdviseStart")) {
            const bool accepted = server.AdviseStart(Latin1(item));
            // A link is kept only when the server accepted the item. The client is the caller's
            // bus name, which the watcher later watches.
            if (accepted) owner_.AddLink({message.service(), topic_, item});
            answer = accepted;
        } else if (member == QLatin1String("AdviseStop")) {
            answer = server.AdviseStop(Latin1(item));
            // The server's advise flag is shared by all clients, but only this client's link on
            // this topic and item is removed.
            owner_.RemoveLinks(message.service(), topic_, item);
        } else {
            return false;
        }
        connection.send(message.createReply(answer));
        return true;
    }

private:
    DbusFeed& owner_;
    Topic topic_;
};

DbusFeed::DbusFeed(DdeServer& server) : server_(server) {}

DbusFeed::~DbusFeed() { DdeStop(); }

// The connection is copied into bus_ before anything is registered. Failing to own the name still
// returns 0, so the objects stay reachable through the connection's unique name.
int DbusFeed::DdeStart(const std::string& serviceName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return -1;
    bus_ = std::make_unique<QDBusConnection>(bus);
    acars_ = std::make_unique<TopicObject>(*this, Topic::Acars);
    hfdl_ = std::make_unique<TopicObject>(*this, Topic::Hfdl);
    bus_->registerVirtualObject(PathOf(Topic::Acars), acars_.get());
    bus_->registerVirtualObject(PathOf(Topic::Hfdl), hfdl_.get());
    watcher_ = std::make_unique<QDBusServiceWatcher>();
    watcher_->setConnection(*bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // When a client leaves the bus, all its links are dropped and it is no longer watched.
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, [this](const QString& client) {
        std::erase_if(links_, [&](const Link& l) { return l.client == client; });
        watcher_->removeWatchedService(client);
    });
    // A name that cannot be owned leaves the feed unreachable; the decoder runs on.
    if (ValidServiceName(serviceName)) {
        serviceName_ = QString::fromLatin1(kServicePrefix) + QString::fromStdString(serviceName);
        // The name is cleared if it cannot be owned, so DdeStop does not try to unregister it.
        if (!bus_->registerService(serviceName_)) serviceName_.clear();
    }
    return 0;
}

void DbusFeed::DdeStop() {
    // Does nothing unless started, so calling it again, as the destructor does, is harmless.
    if (!bus_) return;
    if (!serviceName_.isEmpty()) bus_->unregisterService(serviceName_);
    // The objects are unregistered before the TopicObjects they point to are destroyed, and the
    // watcher goes before the links it prunes.
    bus_->unregisterObject(PathOf(Topic::Acars));
    bus_->unregisterObject(PathOf(Topic::Hfdl));
    watcher_.reset();
    links_.clear();
    acars_.reset();
    hfdl_.reset();
    bus_.reset();
}

void DbusFeed::AddLink(Link link) {
    const bool known = std::any_of(links_.begin(), links_.end(), [&](const Link& l) {
        return l.client == link.client && l.topic == link.topic && l.item == link.item;
    });
    // Duplicate links are ignored. Each new link adds its client to the watcher, even if the
    // client is already watched for another item.
    if (known) return;
    watcher_->addWatchedService(link.client);
    links_.push_back(std::move(link));
}

void DbusFeed::RemoveLinks(const QString& client, Topic topic, const QString& item) {
    std::erase_if(links_, [&](const Link& l) { return l.client == client && l.topic == topic && l.item == item; });
}

void DbusFeed::DdePostPending() {
    if (!bus_) return;
    server_.DdePostPending([this](Topic topic, std::string_view item) {
        const QString name = QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size()));
        for (const Link& link : links_) {
            if (link.topic != topic || link.item != name) continue;
            QDBusMessage signal = QDBusMessage::createTargetedSignal(link.client, PathOf(topic), QLatin1String(kFeedInterface),
                                                                     QStringLiteral("Advise"));
            // Each signal takes its own text from the server's queue through Request. If two
            // clients advise the same item, they receive two different waiting texts, not copies
            // of one.
            signal << link.item << QString::fromLatin1(server_.Request(Latin1(link.item)));
            bus_->send(signal);
        }
    });
}

}  // namespace kavrik::feed
