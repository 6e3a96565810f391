// The live feed on the D-Bus session bus.
//
// Service "org.kavrik." + the service name ("KAVRIK", or the settings file's DdeServiceName),
// objects "/ACARS" and "/HFDL" with the interface "org.kavrik.Dde1" (docs/org.kavrik.Dde1.xml):
//   Connect() -> true                 connects on the object's topic
//   Request(item) -> text             the next waiting text ("" when none)
//   AdviseStart(item) -> bool         starts an advise link of this client on (topic, item)
//   AdviseStop(item) -> true          stops advising the item (for every client)
//   signal Advise(item, text)         one waiting text, sent to the client of each link
// A service name that is not a valid bus-name element, or is longer than 31 characters,
// cannot be owned; clients then cannot reach the feed and the decoder runs on.
//
// Main thread (the Qt event loop's): every operation.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>

#include <memory>
#include <string>
#include <vector>

#include "dde_server.h"

namespace kavrik::feed {

inline constexpr const char* kFeedInterface = "org.kavrik.Dde1";
inline constexpr const char* kServicePrefix = "org.kavrik.";

// Whether `name` can follow "org.kavrik." as a bus name element of at most 31 characters.
bool ValidServiceName(const std::string& name);

class DbusFeed {
public:
    explicit DbusFeed(DdeServer& server);
    ~DbusFeed();
    DbusFeed(const DbusFeed&) = delete;
    DbusFeed& operator=(const DbusFeed&) = delete;

    // 0 when on the session bus (whether or not the name could be owned), -1 without a bus.
    int DdeStart(const std::string& serviceName);
    void DdeStop();
    // Timer 4: one advise round for each advised item with texts waiting.
    void DdePostPending();

    // What a client call on an object does; the reply arguments are sent by the caller.
    struct Link {
        QString client;
        Topic topic;
        QString item;
    };
    const std::vector<Link>& Links() const { return links_; }

private:
    class TopicObject;
    friend class TopicObject;
    void AddLink(Link link);
    void RemoveLinks(const QString& client, Topic topic, const QString& item);

    DdeServer& server_;
    std::unique_ptr<QDBusConnection> bus_;
    QString serviceName_;
    std::unique_ptr<TopicObject> acars_, hfdl_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::vector<Link> links_;
};

}  // namespace kavrik::feed
