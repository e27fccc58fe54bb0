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

#include "media/KyISound.h"
#include "media/KyMusic.h"
#include "tests/media/ClockedDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// The decodes of one play, counted by thread; the one numbered holdAt, made
// by a thread other than the test's, waits until released, or until a guard
// far beyond anything a loaded machine takes (something waited for it).
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    const std::thread::id testThread = std::this_thread::get_id();
    int holdAt = -1;
    int decodes = 0;
    int decodesOnTestThread = 0;
    bool holding = false;
    bool released = false;
    bool guardReleased = false;
    bool gone = false;

    // A field read under the lock.
    template <class T>
    T get(const T& field)
    {
        std::lock_guard<std::mutex> hold(lock);
        return field;
    }
    // Waits (up to a guard) until field is set; its value.
    bool waitFor(const bool& field)
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(30), [&] { return field; });
    }
    void set(bool& field)
    {
        std::lock_guard<std::mutex> hold(lock);
        field = true;
        changed.notify_all();
    }
};

// A mono 22050 Hz square tone made on the fly, a quarter of a second a chunk.
class HeldTone : public KyISound {
public:
    explicit HeldTone(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)), m_chunk(5512) {}
    ~HeldTone() override { m_gate->set(m_gate->gone); }
    bool open(const KyString&) override { return false; }
    void close() override {}
    u8 channels() override { return 1; }
    u32 rate() override { return 22050; }
    u32 bits() override { return 16; }
    void setBufferDuration(u32) override {}
    u32 bufferDuration() override { return 250; }
    u8* decodeAll(size_t&) override { return nullptr; }

    bool decode(u8** buffer, size_t& size) override
    {
        {
            Gate& g = *m_gate;
            std::unique_lock<std::mutex> hold(g.lock);
            const bool onTestThread = std::this_thread::get_id() == g.testThread;
            g.decodesOnTestThread += onTestThread ? 1 : 0;
            if (++g.decodes == g.holdAt && !onTestThread) {
                g.holding = true;
                g.changed.notify_all();
                g.guardReleased = !g.changed.wait_for(hold, std::chrono::seconds(10), [&] { return g.released; });
                g.holding = false;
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
    ASSERT_TRUE(gate->waitFor(gate->holding));

    // The frame's questions and the controls, answered while the read holds.
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_TRUE(music.repeat());
    EXPECT_FALSE(music.isPaused());
    manager->update();
    music.Volume(0.5f);
    music.Pause();
    EXPECT_TRUE(music.isPaused());
    music.Pause();
    EXPECT_TRUE(gate->get(gate->holding));

    // Stopped while the read holds: Stop returns first, and a new play
    // starts at once beside the thread left behind.
    music.Stop();
    EXPECT_TRUE(gate->get(gate->holding));
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(0u, music.source());
    music.gate = std::make_shared<Gate>();
    ASSERT_TRUE(music.Play());
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (sourceState(music) != AL_PLAYING && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(AL_PLAYING, sourceState(music));
    music.Stop();
    EXPECT_TRUE(gate->get(gate->holding));

    // The read ends: the thread left behind goes on its own.
    gate->set(gate->released);
    EXPECT_TRUE(gate->waitFor(gate->gone));
    EXPECT_FALSE(gate->get(gate->guardReleased));

    // Destroyed while its thread is held in a read.
    std::shared_ptr<Gate> third = std::make_shared<Gate>();
    third->holdAt = 1;
    HeldMusic* doomed = new HeldMusic(third);
    ASSERT_TRUE(doomed->Play());
    ASSERT_TRUE(third->waitFor(third->holding));
    delete doomed;
    EXPECT_TRUE(third->get(third->holding));
    third->set(third->released);
    EXPECT_TRUE(third->waitFor(third->gone));
    EXPECT_FALSE(third->get(third->guardReleased));
}

TEST(MusicStream, OnTheClockedDeviceTheMainThreadNeverDecodesAndTheFrameWaitsForAThreadBehind)
{
    SoundTest::ClockedDevice device;
    ASSERT_TRUE(device.manager->followsClock());
    // The ninth decode holds: eight chunks (two seconds) come, then the mix
    // eats into them while the thread reads.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    gate->holdAt = 9;
    HeldMusic music(gate);
    ASSERT_TRUE(music.Play());
    // Frames as a scripted run makes them (the clock held while the thread
    // is merely late) until it is held in its read and the mix has eaten
    // what it had decoded.
    int frames = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!(KyFrameWait::isAnyWaiting() && gate->get(gate->holding)) && frames < 1000 && Clock::now() < deadline) {
        if (!KyFrameWait::isAnyWaiting()) {
            device.rawFrame();
            ++frames;
            ASSERT_GT(device.manager->takePeak(), 1000u) << frames;
        } else {
            device.manager->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_TRUE(KyFrameWait::isAnyWaiting()) << frames;
    EXPECT_TRUE(gate->get(gate->holding)) << frames;
    EXPECT_TRUE(music.IsPlaying());

    // Released, the thread catches up; the frames meanwhile (the clock held)
    // only hand its chunks over.
    gate->set(gate->released);
    EXPECT_TRUE(device.framesWhileWaiting());
    device.rawFrame();
    EXPECT_GT(device.manager->takePeak(), 1000u);
    EXPECT_EQ(0, gate->get(gate->decodesOnTestThread));
    EXPECT_FALSE(gate->get(gate->guardReleased));
}
