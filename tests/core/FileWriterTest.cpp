// Files written in the background: never waited for by the caller, the
// newest state of each file the one written, and met written by whatever
// reads the file through KyFile afterwards.

#include "core/KyFile.h"
#include "core/KyFileWriter.h"
#include "os/KyOsLog.h"
#include "os/KyOsThread.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

namespace {

std::string contentOf(const std::string& path)
{
    KyFile file;
    if (!file.Open_2(path.c_str(), KyFile::ModeRead))
        return "(none)";
    std::string text;
    char block[256];
    u32 n = 0;
    while ((n = file.read(block, sizeof block)) > 0)
        text.append(block, n);
    return text;
}

KyWriteTicketPtr writeLater(const std::string& path, const std::string& text, const char* failure = "")
{
    return KyFile::writeAtomicallyLater(path.c_str(), text.data(), u32(text.size()), failure);
}

// Holds a writer's first job as a stalled disk would, until open(), and
// counts the jobs made. A caller that waited for the held job would never
// reach open(): the hold then gives up after a while, so that the test
// fails instead of hanging, and tells it.
class HeldWriter {
public:
    HeldWriter()
    {
        std::shared_future<void> released = m_release.get_future().share();
        KyFileWriter::instance().setJobGate([this, released](const KyString&) {
            if (m_jobs++ > 0)
                return;
            m_holding.set_value();
            m_gaveUp = released.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
        });
    }
    ~HeldWriter()
    {
        open();
        KyFileWriter::instance().waitForAll();
        KyFileWriter::instance().setJobGate(nullptr);
    }
    void waitUntilHolding() { m_holding.get_future().wait(); }
    void open()
    {
        if (!m_opened.exchange(true))
            m_release.set_value();
    }
    bool waitedFor() const { return m_gaveUp; }
    int jobs() const { return m_jobs; }

private:
    std::promise<void> m_release;
    std::promise<void> m_holding;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_gaveUp{false};
    std::atomic<int> m_jobs{0};
};

} // namespace

TEST(FileWriterTest, WritesArriveInOrderAndAreMetByWhatComesAfter)
{
    TempDir dir;
    const std::string save = dir.path() + "/save.xml";
    const std::string other = dir.path() + "/other.xml";
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i <= round; ++i) {
            writeLater(save, std::string(size_t(1000 * i), 'x') + std::to_string(i));
            writeLater(other, "other " + std::to_string(i));
        }
        // Read, tested, written over, or deleted: the last write asked for
        // is there first.
        const std::string last = std::string(size_t(1000 * round), 'x') + std::to_string(round);
        switch (round % 4) {
        case 0:
            EXPECT_EQ(last, contentOf(save));
            break;
        case 1:
            EXPECT_TRUE(KyFile::exists(save.c_str()));
            EXPECT_EQ(last, contentOf(save));
            break;
        case 2:
            ASSERT_TRUE(KyFile::writeAtomically(save.c_str(), "now", 3));
            EXPECT_EQ("now", contentOf(save));
            break;
        default:
            ASSERT_TRUE(KyFile::DeleteFile(save.c_str()));
            EXPECT_FALSE(KyFile::exists(save.c_str()));
            break;
        }
        EXPECT_EQ("other " + std::to_string(round), contentOf(other));
    }
}

TEST(FileWriterTest, AWriteThatFailsLogsItsLine)
{
    TempDir dir;
    // Logged by the thread that waits, never by the writer's, where it
    // could land inside a line being written.
    std::string log;
    KyOsLog::Capture capture(log);
    // A folder that cannot be made: a file stands in its place.
    writeLater(dir.path() + "/kept.xml", "kept", "not logged\n");
    writeLater(dir.path() + "/kept.xml/save.xml", "text", "save refused\n");
    KyFileWriter::instance().waitForAll();
    EXPECT_EQ("save refused\n", log);
    EXPECT_EQ("kept", contentOf(dir.path() + "/kept.xml"));
}

// The disk holds the first save: the saves asked for meanwhile return at
// once, the newest replaces the one queued, and a read meets the newest
// bytes.
TEST(FileWriterTest, WritesAskedForWhileOneIsStalledNeverWaitAndTheNewestIsWritten)
{
    TempDir dir;
    const std::string save = dir.path() + "/save.xml";
    const std::string options = dir.path() + "/options.xml";
    KyWriteTicketPtr tickets[4];
    {
        HeldWriter held;
        tickets[0] = writeLater(save, "scene 1");
        held.waitUntilHolding();
        tickets[1] = writeLater(save, "scene 2");
        tickets[2] = writeLater(options, "options");
        tickets[3] = writeLater(save, "scene 3");
        ASSERT_FALSE(held.waitedFor()) << "a write waited for the stalled one before it";
        EXPECT_FALSE(tickets[0]->done());
        EXPECT_FALSE(tickets[1]->done());
        held.open();
        // The read waits for the file's writes, and only for them.
        EXPECT_EQ("scene 3", contentOf(save));
        EXPECT_TRUE(tickets[1]->done() && tickets[1]->succeeded());
        // Scene 2 never reached the disk: the newest state took its place.
        KyFileWriter::instance().waitForAll();
        EXPECT_EQ(3, held.jobs());
    }
    for (const KyWriteTicketPtr& ticket : tickets)
        EXPECT_TRUE(ticket->done() && ticket->succeeded());
    EXPECT_EQ("options", contentOf(options));
}

// A new game removes the save while the last one is still being written:
// the removal waits for nothing, and no save is left; a move of such a file
// is made after its write in the same way.
TEST(FileWriterTest, ARemovalOrMoveOfAFileBeingWrittenWaitsForNothingAndComesAfter)
{
    TempDir dir;
    const std::string save = dir.path() + "/save.xml";
    const std::string slot = dir.path() + "/3.xml";
    ASSERT_TRUE(dir.writeFile("save.xml", "the game before"));
    {
        HeldWriter held;
        writeLater(save, "scene 1");
        held.waitUntilHolding();
        writeLater(save, "scene 2");
        EXPECT_TRUE(KyFile::DeleteFile(save.c_str()));
        ASSERT_FALSE(held.waitedFor()) << "the removal waited for the write";
        held.open();
        EXPECT_FALSE(KyFile::exists(save.c_str()));
    }
    EXPECT_FALSE(dir.exists("save.xml"));
    {
        HeldWriter held;
        writeLater(save, "slot");
        held.waitUntilHolding();
        EXPECT_TRUE(KyFile::renameFile(save.c_str(), slot.c_str()));
        ASSERT_FALSE(held.waitedFor()) << "the move waited for the write";
        held.open();
        EXPECT_EQ("slot", contentOf(slot));
    }
    EXPECT_FALSE(dir.exists("save.xml"));
}

// Thread creation refused (a passing shortage): the writes of that while
// are made at once, with one line, and the writer has its thread again at
// the next write.
TEST(FileWriterTest, WithoutAThreadEveryWriteIsStillMade)
{
    TempDir dir;
    const std::string save = dir.path() + "/save.xml";
    StdoutCapture log;
    KyFileWriter writer;
    KyOsThread::setCreationRefused(true);
    for (const char* text : {"in place 1", "in place 2"}) {
        writer.write(save.c_str(), text, u32(std::string(text).size()), "");
        EXPECT_EQ(text, dir.readFile("save.xml"));
    }
    // One that fails is told as the thread's failures are.
    writer.write((save + "/kept.xml").c_str(), "x", 1, "save refused\n");
    EXPECT_NE(log.text().find("save refused\n"), std::string::npos);
    KyOsThread::setCreationRefused(false);
    for (int i = 0; i < 7; ++i) {
        const std::string text = "threaded " + std::to_string(i);
        writer.write(save.c_str(), text.data(), u32(text.size()), "");
    }
    EXPECT_TRUE(writer.hasThread());
    writer.waitForAll();
    EXPECT_EQ("threaded 6", dir.readFile("save.xml"));
    const size_t line = log.text().find("[KyFileWriter] no thread for the writes");
    EXPECT_TRUE(line != std::string::npos && line == log.text().rfind("[KyFileWriter]")) << log.text();
}
