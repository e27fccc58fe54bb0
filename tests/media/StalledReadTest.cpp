// Worker threads held inside a disk read by the file-trace module, in child
// runs of this program: a video closed while the reader thread of its file
// is held returns while the read still holds, and the program then ends
// cleanly, the reader still inside its read; the sound manager's frames go
// on while its opener waits for the device.
#include "media/KySoundManager.h"
#include "media/KyTheoraDecoder.h"
#include "tests/media/SoundTestSupport.h"
#include "tools/content/TheoraWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const char* kChildVariable = "KY_STALL_CHILD";

class CorePlayer : public KyTheoraDecoder {
public:
    bool open(const KyString& path) { return openStream(path, path, "KyVideo::Open"); }
    void close() { closeStream(); }
};

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

#ifdef KY_FILE_TRACE_MODULE
// Runs one child test with the file trace and the given fault rules; the
// child's log.
int runTracedChild(const TempDir& dir, const std::string& filter, const std::string& faults, std::string& log)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const int status = SoundTest::runChild(
        filter,
        {std::string("LD_PRELOAD=") + KY_FILE_TRACE_MODULE, "KY_FILE_TRACE=" + dir.file("trace.txt"),
         "KY_FAULTS=" + faults, "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0",
         std::string(kChildVariable) + "=" + dir.path()},
        {}, dir.file("child.log"));
    log = readText(dir.file("child.log"));
    return status;
}
#endif

// In a child: waits (up to a guard) until the trace shows a held read.
bool stallBegun(const std::string& trace)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readText(trace).find("stall-begin") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return readText(trace).find("stall-begin") != std::string::npos;
}

} // namespace

TEST(VideoReaderStall, AVideoClosedWhileItsReaderIsHeldInAReadEndsAtOnce)
{
#ifndef KY_FILE_TRACE_MODULE
    GTEST_SKIP() << "built without the file-trace module";
#else
    TempDir dir;
    TheoraVideoSpec spec;
    spec.frames = 50;
    ASSERT_TRUE(dir.writeFile("held.ogv", writeTheoraOgv(spec)));
    const std::string trace = dir.file("trace.txt");
    // Every read of the reader thread waits far longer than the run.
    std::string log;
    const int status = runTracedChild(dir, "VideoReaderStallChild.*", "read:held.ogv:delay=20000", log);
    ASSERT_EQ(0, status) << log;
    EXPECT_NE(std::string::npos, log.find("[  PASSED  ] 1 test")) << log;
    // The program ended while the read was still held.
    const std::string operations = readText(trace);
    EXPECT_NE(std::string::npos, operations.find("stall-begin")) << operations;
    EXPECT_EQ(std::string::npos, operations.find("stall-end")) << operations;
#endif
}

TEST(VideoReaderStallChild, ClosesWhileTheReaderIsHeld)
{
    const char* folder = std::getenv(kChildVariable);
    if (!folder)
        GTEST_SKIP() << "run by VideoReaderStall.AVideoClosedWhileItsReaderIsHeldInAReadEndsAtOnce";
    const std::string trace = std::getenv("KY_FILE_TRACE");
    CorePlayer player;
    // The headers are read by this thread itself, not held.
    ASSERT_TRUE(player.open((std::string(folder) + "/held.ogv").c_str()));
    ASSERT_TRUE(stallBegun(trace)) << "the reader never read";
    player.close();
    EXPECT_FALSE(player.file.isOpen());
    EXPECT_EQ(std::string::npos, readText(trace).find("stall-end")) << "the close waited for the read";
}

// The device opens into a FIFO (OpenAL's wave output), whose open waits for
// a reader: the opening holds until the test reads it.
TEST(SoundOpeningStall, TheFramesGoOnWhileTheDeviceOpens)
{
    TempDir dir;
    const std::string fifo = dir.file("device.fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string conf = dir.file("alsoft.conf");
    ASSERT_TRUE(dir.writeFile("alsoft.conf", "drivers=wave\n[wave]\nfile=" + fifo + "\n"));
    const int status = SoundTest::runChild("SoundOpeningStallChild.*",
                                           {"ALSOFT_CONF=" + conf, "ALSOFT_DRIVERS=wave",
                                            std::string(kChildVariable) + "=" + dir.path()},
                                           {}, dir.file("child.log"));
    const std::string log = readText(dir.file("child.log"));
    ASSERT_EQ(0, status) << log;
    EXPECT_NE(std::string::npos, log.find("[  PASSED  ] 1 test")) << log;
}

namespace {

// Reads the device's FIFO once released (or once a guard has passed, when
// something waited for the opening), until the device closes it.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : m_thread([this, path] { drain(path); }) {}
    ~FifoReader()
    {
        release();
        m_thread.join();
    }
    void release()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    bool openedByGuard()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_byGuard;
    }

private:
    void drain(const std::string& path)
    {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_byGuard = !m_changed.wait_for(hold, std::chrono::seconds(10), [this] { return m_released; });
        }
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        char bytes[4096];
        for (;;) {
            pollfd entry = {fd, POLLIN, 0};
            if (poll(&entry, 1, 100) < 0)
                break;
            if (entry.revents & POLLIN) {
                if (read(fd, bytes, sizeof bytes) == 0)
                    break;
            } else if (entry.revents & POLLHUP) {
                break;
            }
        }
        close(fd);
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_byGuard = false;
    std::thread m_thread;
};

} // namespace

TEST(SoundOpeningStallChild, UpdatesReturnWhileTheDeviceOpens)
{
    const char* folder = std::getenv(kChildVariable);
    if (!folder)
        GTEST_SKIP() << "run by SoundOpeningStall.TheFramesGoOnWhileTheDeviceOpens";
    FifoReader reader(std::string(folder) + "/device.fifo");
    {
        KySoundManager manager;
        manager.update();
        manager.update();
        EXPECT_FALSE(reader.openedByGuard()) << "an update waited for the opening";
        // What needs the device waits for it.
        reader.release();
        EXPECT_NE(nullptr, manager.device());
    }
}
