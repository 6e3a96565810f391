// GoogleTest on a Qt application: the window tests drive real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <utility>

namespace {

// Each test starts as a first run: a config folder of its own, inside the run's.
class FreshConfigHome : public ::testing::EmptyTestEventListener {
public:
    explicit FreshConfigHome(QString root) : root_(std::move(root)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        qputenv("XDG_CONFIG_HOME", QStringLiteral("%1/%2").arg(root_).arg(++count_).toLocal8Bit());
    }

private:
    QString root_;
    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the window program remembers for the user goes to a folder of the run's own, never
    // to the real home (the programs these tests start inherit it).
    const QTemporaryDir configHome;
    if (!configHome.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshConfigHome(configHome.path()));
    return RUN_ALL_TESTS();
}
