/*
 * Checks two low-level modem pieces. The first is the conversion of a 16-bit sample to float, at
 * its edges and its signs. The second is a fixed-capacity pointer queue that refuses a put when
 * full, hands items back first in, first out, and wraps its write position. A null queue or a
 * capacity of zero or below yields nothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modem/pointer_queue.h"
#include "modem/sample_block.h"

namespace kavrik::modem {
namespace {

// The expected values fit a conversion that adds one to a negative sample before dividing by
// 32768. So -32768 gives -32767/32768, -100 gives -99/32768, and -1 gives a zero that keeps its
// minus sign, unlike 0.
TEST(SampleConversion, EdgeValues) {
    EXPECT_EQ(ConvertSample(0x7FFF), 32767.0f / 32768.0f);
    EXPECT_EQ(ConvertSample(static_cast<std::int16_t>(0x8000)), -32767.0f / 32768.0f);
    const float minusOne = ConvertSample(-1);
    EXPECT_EQ(minusOne, 0.0f);
    EXPECT_TRUE(std::signbit(minusOne));
    EXPECT_EQ(ConvertSample(0), 0.0f);
    EXPECT_FALSE(std::signbit(ConvertSample(0)));
    EXPECT_EQ(ConvertSample(-100), -99.0f / 32768.0f);
}

TEST(PointerQueue, FillsRefusesAndDrainsInOrder) {
    PointerQueueHandle q(QueueCreate(3));
    ASSERT_TRUE(q);
    int a = 1, b = 2, c = 3, d = 4;
    EXPECT_EQ(QueuePeek(q.get()), nullptr);
    EXPECT_EQ(QueuePut(q.get(), &a), &a);
    EXPECT_EQ(QueuePut(q.get(), &b), &b);
    EXPECT_EQ(QueuePut(q.get(), &c), &c);
    EXPECT_EQ(QueuePut(q.get(), &d), nullptr);
    EXPECT_EQ(q->itemCount, 3);
    EXPECT_EQ(QueuePeek(q.get()), &a);
    EXPECT_EQ(QueueGet(q.get()), &a);
    // A put after a get on a full queue succeeds and wraps the write position.
    EXPECT_EQ(QueuePut(q.get(), &d), &d);
    EXPECT_EQ(q->writeIndex, 1);
    EXPECT_EQ(QueueGet(q.get()), &b);
    EXPECT_EQ(QueueGet(q.get()), &c);
    EXPECT_EQ(QueueGet(q.get()), &d);
    EXPECT_EQ(QueueGet(q.get()), nullptr);
    EXPECT_EQ(q->itemCount, 0);
}

TEST(PointerQueue, ZeroCapacityAndNullQueue) {
    EXPECT_EQ(QueueCreate(0), nullptr);
    EXPECT_EQ(QueueCreate(-5), nullptr);
    int a = 0;
    EXPECT_EQ(QueuePut(nullptr, &a), nullptr);
    EXPECT_EQ(QueueGet(nullptr), nullptr);
    EXPECT_EQ(QueuePeek(nullptr), nullptr);
    QueueDestroy(nullptr);
}

}  // namespace
}  // namespace kavrik::modem
