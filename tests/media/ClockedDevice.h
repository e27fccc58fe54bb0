#ifndef KY_TEST_CLOCKED_DEVICE_H
#define KY_TEST_CLOCKED_DEVICE_H

#include <chrono>
#include <thread>

#include "core/KyFrameWait.h"
#include "core/KySingleton.h"
#include "media/KySoundManager.h"
#include "os/KyOsClock.h"

namespace SoundTest {

// A sound manager that mixes by the fake clock, for one test; the next test
// gets the usual device back.
struct ClockedDevice {
    // One frame of a scripted run, in microseconds.
    static const u64 kFrame = 16667;

    ClockedDevice()
    {
        KySingleton<KySoundManager>::destroy();
        KyOsClock::installFake(5000000);
        KySoundManager::setFollowsClock(true);
        manager = KySingleton<KySoundManager>::instance();
    }
    ~ClockedDevice()
    {
        KySingleton<KySoundManager>::destroy();
        KySoundManager::setFollowsClock(false);
        KyOsClock::install(nullptr);
    }
    // Frames with the clock held while the frame waits on background work
    // (a music's thread behind its mix), as a scripted run makes them; false
    // when a guard, far beyond what a loaded machine takes, ended the wait.
    bool framesWhileWaiting()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (KyFrameWait::isAnyWaiting() && std::chrono::steady_clock::now() < deadline) {
            manager->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !KyFrameWait::isAnyWaiting();
    }
    // One frame whatever the frame waits on: the clock moves on, the
    // manager mixes.
    void rawFrame()
    {
        KyOsClock::advanceFake(kFrame);
        manager->update();
    }
    // One frame as a scripted run makes it.
    void frame()
    {
        framesWhileWaiting();
        rawFrame();
    }

    KySoundManager* manager = nullptr;
};

} // namespace SoundTest

#endif
