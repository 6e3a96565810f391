// The frame text, its flush into the window text and the daily log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/output_sink.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

struct SinkFixture {
    test::RecordingWindow window;
    test::RecordingLog log;
    DisplayOptions options;
    // The sink is expected to see later changes made to the fixture's options, which the logToDisk
    // test relies on.
    OutputSink sink{window, log, options};
};

TEST(OutputSink, EmptyBurstTouchesNothing) {
    SinkFixture f;
    // Flushing with no frame text sends no change notice, writes no log and leaves the window text
    // empty.
    f.sink.FlushFrame();
    EXPECT_EQ(f.window.windowTextChanges, 0);
    EXPECT_TRUE(f.log.written.empty());
    EXPECT_EQ(f.sink.WindowText(), "");
}

TEST(OutputSink, NewestBurstStandsFirst) {
    SinkFixture f;
    f.sink.PrintFrame("%s %d\r\n", "first", 1);
    // "first 1\r\n" is 9 characters.
    EXPECT_EQ(f.sink.FrameTextLength(), 9);
    f.sink.FlushFrame();
    EXPECT_EQ(f.sink.FrameTextLength(), 0);
    f.sink.Print("second\r\n");
    f.sink.FlushFrame();
    // The window text puts the newest burst first, while the flushed list keeps the order of the
    // flushes.
    EXPECT_EQ(f.sink.WindowText(), "second\r\nfirst 1\r\n");
    EXPECT_EQ(f.window.flushed, (std::vector<std::string>{"first 1\r\n", "second\r\n"}));
    f.sink.ClearWindowText();
    f.sink.Print("third\r\n");
    f.sink.FlushFrame();
    EXPECT_EQ(f.sink.WindowText(), "third\r\n");
}

TEST(OutputSink, OlderTextIsCutAtEightyThousand) {
    SinkFixture f;
    f.sink.AppendWindowText(std::string(100000, 'o'));
    f.sink.Print(std::string(500, 'n'));
    f.sink.FlushFrame();
    const std::string text = f.sink.WindowText();
    // The older 100000 characters are cut to 80000, and the new 500 stand in front: 80500 in all.
    EXPECT_EQ(text.size(), 80500u);
    EXPECT_EQ(text.substr(0, 500), std::string(500, 'n'));
    EXPECT_EQ(text.substr(500), std::string(80000, 'o'));
}

TEST(OutputSink, FrameTextIsCutAtItsCapacity) {
    SinkFixture f;
    f.sink.Print(std::string(9990, 'a'));
    f.sink.PrintFrame("%s", std::string(20, 'b').c_str());
    // 9990 + 20 characters are cut at 9999, and later prints add nothing until a flush.
    EXPECT_EQ(f.sink.FrameTextLength(), 9999);
    f.sink.Print("more");
    EXPECT_EQ(f.sink.FrameTextLength(), 9999);
    f.sink.FlushFrame();
    f.sink.Print(std::string("x\0y", 3));
    // The embedded zero byte ends the print after "x".
    EXPECT_EQ(f.sink.FrameText(), "x");
}

TEST(OutputSink, LogToDiskTakesEffectOnTheNextFlush) {
    SinkFixture f;
    f.sink.Print("one\r\n");
    f.sink.FlushFrame();
    EXPECT_TRUE(f.log.written.empty());
    f.options.logToDisk = true;
    f.sink.Print("two\r\n");
    f.sink.FlushFrame();
    ASSERT_EQ(f.log.written.size(), 1u);
    // Only the flush made after the option was set writes to the log.
    EXPECT_EQ(f.log.written[0], "two\r\n");
}

}  // namespace
}  // namespace kavrik::protocol
