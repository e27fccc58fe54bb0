// The serial lane: jobs one at a time in the order given, run by the frames
// when the pool has no thread, and an owner that never waits for them.
// Also run under ThreadSanitizer (tsan_tests).

#include "core/KySerialLane.h"
#include "core/KyWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Waits for done, a hang guard only.
bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 60000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace

TEST(SerialLane, JobsRunOneAtATimeInOrderOnThePoolOrInTheFramesSteps)
{
    for (u32 threads : {4u, 0u}) {
        SCOPED_TRACE(threads);
        KyWorkerPool pool(threads);
        auto order = std::make_shared<std::string>();
        auto running = std::make_shared<std::atomic<int>>(0);
        auto overlap = std::make_shared<std::atomic<bool>>(false);
        KySerialLane lane(pool);
        for (char c = 'a'; c <= 'h'; ++c) {
            lane.post([order, running, overlap, c] {
                if (++*running > 1)
                    *overlap = true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                *order += c;
                --*running;
            });
        }
        if (threads == 0) {
            // One job a step, on the calling thread.
            EXPECT_EQ(lane.pending(), 8u);
            EXPECT_TRUE(lane.step());
            EXPECT_EQ(*order, "a");
            while (lane.step()) {
            }
        }
        ASSERT_TRUE(waitFor([&] { return lane.isIdle(); }));
        EXPECT_EQ(*order, "abcdefgh");
        EXPECT_FALSE(overlap->load());
        EXPECT_FALSE(lane.step());
    }
}

// The lane is destroyed while its job is blocked (as on a disk that
// stalls): the destructor returns with the job still blocked, and the job
// given after it never runs. The job is held a minute at most, so that a
// destructor that waits for it shows as the job ending before its gate
// opened rather than as a hang.
TEST(SerialLane, TheOwnerNeverWaitsAndJobsNotStartedAreDropped)
{
    KyWorkerPool pool(1);
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        KySerialLane lane(pool);
        lane.post([gate, started, ended] {
            *started = true;
            waitFor([&] { return gate->load(); });
            *ended = true;
        });
        lane.post([ran] { ++*ran; });
        ASSERT_TRUE(waitFor([&] { return started->load(); }));
    }
    EXPECT_FALSE(ended->load());
    *gate = true;
    // The pool ends its threads once the job running has ended.
    pool.stop();
    EXPECT_TRUE(waitFor([&] { return ended->load(); }));
    EXPECT_EQ(ran->load(), 0);
}
