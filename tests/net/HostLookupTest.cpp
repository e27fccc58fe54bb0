// The host look-up on a thread of its own: never on a worker, never waited
// for, and a thread the system refuses asked for again a while later. Also
// run under ThreadSanitizer (tsan_tests).

#include "net/KyHostLookup.h"
#include "os/KyOsClock.h"
#include "os/KyOsSocket.h"
#include "os/KyOsThread.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> released(false);
std::atomic<int> calls(0);
std::atomic<int> answered(0);
std::atomic<bool> onCaller(false);
std::thread::id caller;

// Answers the loopback address once released (a minute at most, so that a
// wait for it shows as a hang rather than one).
bool heldResolver(const char*, std::uint32_t& address, int&)
{
    ++calls;
    if (std::this_thread::get_id() == caller)
        onCaller = true;
    for (int i = 0; i < 60000 && !released; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    address = htonl(INADDR_LOOPBACK);
    ++answered;
    return true;
}

bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 60000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

} // namespace

TEST(HostLookup, ALookUpHasAThreadOfItsOwnAskedForAgainWhenRefusedAndIsNeverWaitedFor)
{
    KyOsClock::installFake(1000);
    released = false;
    calls = 0;
    answered = 0;
    onCaller = false;
    caller = std::this_thread::get_id();
    KyOsSocket::installResolver(&heldResolver);
    {
        KyHostLookup lookup;
        // No thread to be had: the look-up waits for one, and the caller
        // never resolves in its place.
        KyOsThread::setCreationRefused(true);
        lookup.start(KyString("adverts.example:8080"));
        KyOsThread::setCreationRefused(false);
        EXPECT_FALSE(lookup.isDone());
        EXPECT_EQ(calls.load(), 0);
        KyOsClock::advanceFake(KyHostLookup::kRetryMicroseconds);
        EXPECT_FALSE(lookup.isDone());
        ASSERT_TRUE(waitFor([] { return calls == 1; }));
        EXPECT_FALSE(onCaller.load());
        // Dropped while the resolver holds its thread: nothing waits.
        lookup.drop();
        EXPECT_FALSE(lookup.isStarted());
        released = true;
        ASSERT_TRUE(waitFor([] { return answered == 1; }));

        lookup.start(KyString("adverts.example:8080"));
        ASSERT_TRUE(waitFor([&] { return lookup.isDone(); }));
        EXPECT_TRUE(lookup.succeeded());
        EXPECT_STREQ(lookup.address().c_str(), "127.0.0.1:8080");
        EXPECT_FALSE(onCaller.load());
    }
    KyOsSocket::installResolver(nullptr);
    KyOsClock::install(nullptr);
}
