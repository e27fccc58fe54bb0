// A music's stream thread held inside a read, as on a disk that stalls: the
// main thread's calls never wait for it, a stop leaves it to end on its own,
// and on the clocked device the main thread decodes nothing and the frame
// is said to wait while the thread is behind the mix. Also run under
// ThreadSanitizer (tsan_tests).
#include <AL/al.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/KyFrameWait.h"
#include "core/KySingleton.h"
#include "media/KyISound.h"
#include "media/KyMusic.h"
#include "media/KySoundManager.h"
#include "os/KyOsClock.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only ends a test whose code waits where it must not: far beyond anything
// a loaded machine takes, and no assertion about time.
const auto kGuard = std::chrono::seconds(10);

// The decodes of one play, counted by thread; the one numbered holdAt, made
// by a thread other than the test's, waits until released.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    const std::thread::id testThread = std::this_thread::get_id();
    int holdAt = -1;
    int decodes = 0;
    int decodesOnTestThread = 0;
    bool holding = false;
    bool released = false;
    // The guard let a held decode go: something waited for it.
    bool guardReleased = false;
    bool gone = false;

    // Waits (up to the guard) until pred holds; its value.
    template <class Pred>
    bool waitUntil(Pred pred)
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(30), pred);
    }
    bool stillHolding()
    {
        std::lock_guard<std::mutex> hold(lock);
        return holding;
    }
    int testThreadDecodes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return decodesOnTestThread;
    }
    bool letGoByGuard()
    {
        std::lock_guard<std::mutex> hold(lock);
        return guardReleased;
    }
    void release()
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
};

// A mono 22050 Hz tone made on the fly, a quarter of a second a chunk.
class HeldTone : public KyISound {
public:
    explicit HeldTone(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)), m_chunk(5512) {}
    ~HeldTone() override
    {
        std::lock_guard<std::mutex> hold(m_gate->lock);
        m_gate->gone = true;
        m_gate->changed.notify_all();
    }
    bool open(const KyString&) override { return false; }
    void close() override {}
    u8 channels() override { return 1; }
    u32 rate() override { return 22050; }
    u32 bits() override { return 16; }
    void setBufferDuration(u32) override {}
    u32 bufferDuration() override { return 250; }
    u8* decodeAll(size_t& size) override
    {
        size = 0;
        return nullptr;
    }

    bool decode(u8** buffer, size_t& size) override
    {
        {
            std::unique_lock<std::mutex> hold(m_gate->lock);
            const int number = ++m_gate->decodes;
            const bool onTestThread = std::this_thread::get_id() == m_gate->testThread;
            m_gate->decodesOnTestThread += onTestThread ? 1 : 0;
            if (number == m_gate->holdAt && !onTestThread) {
                m_gate->holding = true;
                m_gate->changed.notify_all();
                if (!m_gate->changed.wait_for(hold, kGuard, [this] { return m_gate->released; }))
                    m_gate->guardReleased = true;
                m_gate->holding = false;
                m_gate->changed.notify_all();
            }
        }
        for (size_t i = 0; i < m_chunk.size(); ++i, ++m_frame)
            m_chunk[i] = s16((m_frame / 25) % 2 ? 8000 : -8000);
        *buffer = reinterpret_cast<u8*>(m_chunk.data());
        size = m_chunk.size() * sizeof(s16);
        return true;
    }

private:
    std::shared_ptr<Gate> m_gate;
    std::vector<s16> m_chunk;
    u64 m_frame = 0;
};

// A music whose next play decodes the held tone of its gate.
class HeldMusic : public KyMusic {
public:
    explicit HeldMusic(std::shared_ptr<Gate> first) : gate(std::move(first)) { load("held.ogg"); }

    std::shared_ptr<Gate> gate;

protected:
    bool openDecoder(const KyPath&, KySoundStreamed& stream) override
    {
        stream.adopt(new HeldTone(gate));
        return true;
    }
};

// Frames with the clock held, as a scripted run makes them while the frame
// waits on background work; false when the guard ended the wait.
bool heldFramesWhileWaiting(KySoundManager* manager)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (KyFrameWait::isAnyWaiting() && Clock::now() < deadline) {
        manager->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !KyFrameWait::isAnyWaiting();
}

ALint sourceState(KyMusic& music)
{
    ALint state = 0;
    if (music.source())
        alGetSourcei(music.source(), AL_SOURCE_STATE, &state);
    return state;
}

} // namespace

TEST(MusicStream, AThreadHeldInAReadHoldsNoCallOfTheMainThread)
{
    KySoundManager* manager = KySingleton<KySoundManager>::instance();
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    gate->holdAt = 2;
    HeldMusic music(gate);
    ASSERT_TRUE(music.Play());
    ASSERT_TRUE(gate->waitUntil([&] { return gate->holding; }));

    // The frame's questions and the controls, answered while the read holds.
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_TRUE(music.repeat());
    EXPECT_FALSE(music.isPaused());
    manager->update();
    music.Volume(0.5f);
    music.Pause();
    EXPECT_TRUE(music.isPaused());
    music.Pause();
    EXPECT_TRUE(gate->stillHolding());

    // Stopped while the read holds: Stop returns first, and a new play
    // starts at once beside the thread left behind.
    music.Stop();
    EXPECT_TRUE(gate->stillHolding());
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(0u, music.source());
    music.gate = std::make_shared<Gate>();
    ASSERT_TRUE(music.Play());
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (sourceState(music) != AL_PLAYING && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(AL_PLAYING, sourceState(music));
    music.Stop();
    EXPECT_TRUE(gate->stillHolding());

    // The read ends: the thread left behind goes on its own.
    gate->release();
    EXPECT_TRUE(gate->waitUntil([&] { return gate->gone; }));
    EXPECT_FALSE(gate->letGoByGuard());

    // Destroyed while its thread is held in a read.
    std::shared_ptr<Gate> third = std::make_shared<Gate>();
    third->holdAt = 1;
    HeldMusic* doomed = new HeldMusic(third);
    ASSERT_TRUE(doomed->Play());
    ASSERT_TRUE(third->waitUntil([&] { return third->holding; }));
    delete doomed;
    EXPECT_TRUE(third->stillHolding());
    third->release();
    EXPECT_TRUE(third->waitUntil([&] { return third->gone; }));
    EXPECT_FALSE(third->letGoByGuard());
}

TEST(MusicStream, OnTheClockedDeviceTheMainThreadNeverDecodesAndTheFrameWaitsForAThreadBehind)
{
    KySingleton<KySoundManager>::destroy();
    KyOsClock::installFake(5000000);
    KySoundManager::setFollowsClock(true);
    KySoundManager* manager = KySingleton<KySoundManager>::instance();
    ASSERT_TRUE(manager->followsClock());
    auto frame = [&] {
        KyOsClock::advanceFake(16667);
        manager->update();
    };
    {
        // The ninth decode holds: eight chunks (two seconds) come, then the
        // mix eats into them while the thread reads.
        std::shared_ptr<Gate> gate = std::make_shared<Gate>();
        gate->holdAt = 9;
        HeldMusic music(gate);
        ASSERT_TRUE(music.Play());
        ASSERT_TRUE(heldFramesWhileWaiting(manager));
        // Frames as a scripted run makes them, the clock held while the
        // thread is merely late, until it is held in its read and the mix
        // has eaten what it had decoded.
        int frames = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!(gate->stillHolding() && KyFrameWait::isAnyWaiting()) && frames < 1000 && Clock::now() < deadline) {
            if (KyFrameWait::isAnyWaiting()) {
                manager->update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            frame();
            ++frames;
            ASSERT_GT(manager->takePeak(), 1000u) << frames;
        }
        EXPECT_TRUE(KyFrameWait::isAnyWaiting()) << frames;
        EXPECT_TRUE(gate->stillHolding()) << frames;
        EXPECT_TRUE(music.IsPlaying());

        // Released, the thread catches up; the frames meanwhile (the clock
        // held) only hand its chunks over.
        gate->release();
        heldFramesWhileWaiting(manager);
        EXPECT_FALSE(KyFrameWait::isAnyWaiting());
        frame();
        EXPECT_GT(manager->takePeak(), 1000u);
        EXPECT_EQ(0, gate->testThreadDecodes());
        EXPECT_FALSE(gate->letGoByGuard());
    }
    KySingleton<KySoundManager>::destroy();
    KySoundManager::setFollowsClock(false);
    KyOsClock::install(nullptr);
}
