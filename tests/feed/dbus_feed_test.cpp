// The feed on a real session bus (run under dbus-run-session): gdbus as a command-line client,
// and Qt clients on connections of their own, in threads of their own, for advice.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dbus_feed.h"
#include "dde_server.h"
#include "protocol/aircraft_table.h"

namespace kavrik::feed {
namespace {

// Runs the main thread's event loop until `done` holds (at most `limit`).
template <typename F>
bool Spin(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

struct Gdbus {
    int status = -1;
    std::string out;
};

Gdbus Call(const QString& service, const QString& path, const QString& method, const QStringList& args = {}) {
    QProcess gdbus;
    gdbus.start(QStringLiteral(GDBUS), QStringList{"call", "--session", "--dest", service, "--object-path", path, "--method",
                                                   "org.kavrik.Dde1." + method} +
                                           args);
    bool finished = false;
    QObject::connect(&gdbus, &QProcess::finished, [&] { finished = true; });
    Spin([&] { return finished; });
    return {gdbus.exitStatus() == QProcess::NormalExit ? gdbus.exitCode() : -1,
            gdbus.readAllStandardOutput().trimmed().toStdString()};
}

TEST(DbusFeed, ACommandLineClientConnectsAndRequests) {
    DdeServer server;
    DbusFeed feed(server);
    ASSERT_EQ(feed.DdeStart("KAVRIK"), 0);
    const QString service = QStringLiteral("org.kavrik.KAVRIK");

    server.PublishLiveData("BEFORE ANY CLIENT");
    EXPECT_EQ(Call(service, "/ACARS", "Connect").out, "(true,)");
    EXPECT_EQ(Call(service, "/ACARS", "Request", {"LiveData"}).out, "('',)");
    server.PublishLiveData("FI BA0123 AN G-ABCD");
    EXPECT_EQ(Call(service, "/ACARS", "Request", {"LiveData"}).out, "('FI BA0123 AN G-ABCD',)");
    EXPECT_EQ(Call(service, "/ACARS", "AdviseStart", {"Nothing"}).out, "(false,)");
    EXPECT_EQ(Call(service, "/HFDL", "AdviseStop", {"Nothing"}).out, "(true,)");

    // Ten texts wait at most: the eleventh is refused.
    const std::string digits = "0123456789X";
    for (char d : digits) server.PublishLiveData(std::string(1, 'T') + d);
    for (char d : digits.substr(0, 10))
        EXPECT_EQ(Call(service, "/ACARS", "Request", {"LiveData"}).out, std::string("('T") + d + "',)");
    EXPECT_EQ(Call(service, "/ACARS", "Request", {"LiveData"}).out, "('',)");

    // Any item starting with "A" takes the next aircraft record, whichever object is asked.
    EXPECT_EQ(Call(service, "/HFDL", "Connect").out, "(true,)");
    protocol::AircraftEntry entry;
    entry.icaoAddress = 0xABC;
    entry.longitude = 0x80000;
    server.PublishAircraft(entry);
    EXPECT_EQ(Call(service, "/ACARS", "Request", {"Ax"}).out, "(',,   ABC,,180,0,0,W,0,0,0,N;',)");

    // The name in another case, and an object that is not a topic, are refused.
    EXPECT_NE(Call("org.kavrik.kavrik", "/ACARS", "Connect").status, 0);
    EXPECT_NE(Call(service, "/OTHER", "Connect").status, 0);
    feed.DdeStop();
}

// A client on a connection of its own that takes the advice it asked for.
class AdviseClient : public QObject {
    Q_OBJECT
public:
    explicit AdviseClient(std::atomic<int>& received) : received_(received) {}
    std::vector<std::string> texts;

public Q_SLOTS:
    void onAdvise(const QString&, const QString& text) {
        texts.push_back(text.toStdString());
        ++received_;
    }

private:
    std::atomic<int>& received_;
};

// Runs a client thread: connects, starts advice on LiveData, waits for `stop`, optionally stops
// the advice, and keeps what it received.
struct ClientThread {
    std::atomic<bool> ready{false}, stop{false}, stopAdvice{false}, stopped{false}, done{false};
    std::atomic<int> received{0};
    std::vector<std::string> texts;
    std::unique_ptr<QThread> thread;

    // A QThread, not a plain thread: the client's slot needs the thread's event dispatcher.
    explicit ClientThread(const QString& name) {
        thread.reset(QThread::create([this, name] {
            {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                AdviseClient client(received);
                bus.connect(QString(), "/ACARS", "org.kavrik.Dde1", "Advise", &client, SLOT(onAdvise(QString, QString)));
                auto call = [&](const char* method, const QVariantList& args) {
                    QDBusMessage m = QDBusMessage::createMethodCall("org.kavrik.KAVRIK", "/ACARS", "org.kavrik.Dde1", method);
                    m.setArguments(args);
                    return bus.call(m).arguments().value(0).toBool();
                };
                call("Connect", {});
                call("AdviseStart", {QStringLiteral("LiveData")});
                ready = true;
                while (!stop) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                    if (stopAdvice.exchange(false)) {
                        call("AdviseStop", {QStringLiteral("LiveData")});
                        stopped = true;
                    }
                }
                texts = client.texts;
            }
            QDBusConnection::disconnectFromBus(name);
            done = true;
        }));
        thread->start();
    }
    ~ClientThread() {
        stop = true;
        thread->wait();
    }
};

TEST(DbusFeed, EachAdvisedClientGetsItsOwnTextsAndOneStopEndsTheAdviceForAll) {
    DdeServer server;
    DbusFeed feed(server);
    ASSERT_EQ(feed.DdeStart("KAVRIK"), 0);
    ClientThread first("first"), second("second");
    ASSERT_TRUE(Spin([&] { return first.ready && second.ready && feed.Links().size() == 2; }));

    // Two ticks of timer 4 with four texts waiting: each tick sends one text to each link.
    for (const char* text : {"M1", "M2", "M3", "M4"}) server.PublishLiveData(text);
    feed.DdePostPending();
    ASSERT_TRUE(Spin([&] { return first.received == 1 && second.received == 1; }));
    feed.DdePostPending();
    ASSERT_TRUE(Spin([&] { return first.received == 2 && second.received == 2; }));

    // The second client stops the advice: the first receives nothing more either.
    second.stopAdvice = true;
    ASSERT_TRUE(Spin([&] { return second.stopped.load(); }));
    server.PublishLiveData("M5");
    feed.DdePostPending();
    Spin([&] { return first.received > 2; }, std::chrono::milliseconds(300));  // nothing should come
    first.stop = second.stop = true;
    ASSERT_TRUE(Spin([&] { return first.done && second.done; }));

    EXPECT_EQ(first.texts.size(), 2u);
    EXPECT_EQ(second.texts.size(), 2u);
    std::vector<std::string> all = first.texts;
    all.insert(all.end(), second.texts.begin(), second.texts.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"M1", "M2", "M3", "M4"}));
    EXPECT_EQ(server.Request("LiveData"), "M5");  // still waiting
    feed.DdeStop();
}

}  // namespace
}  // namespace kavrik::feed

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "dbus_feed_test.moc"
