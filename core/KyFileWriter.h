#ifndef KY_FILE_WRITER_H
#define KY_FILE_WRITER_H

#include "core/KyMutex.h"
#include "core/KyString.h"
#include "core/KyThread.h"
#include "core/KyTypes.h"
#include "core/KyWriteTicket.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Writes files as KyFile::writeAtomically does (a temporary file flushed to
// the disk, then renamed over the old one) on a thread of its own, so that
// the caller never waits for the disk. The thread is started at the first
// write and lives to the end of the program, asleep between writes.
//
// A write of a file whose previous write is queued and not begun replaces
// it: the file gets the newest bytes only (the last state is the one that
// matters), and the file on the disk stays whole until they are committed.
// A write already being made goes on, and the new one follows it.
//
// Nothing waits for the writer but a read: whatever opens, tests or sizes
// the file through KyFile waits for that file's writes (KyFile::openDisk,
// regularFileSize), so it meets the newest state. A removal or a move of
// such a file is queued behind its writes (removeAfterWrites,
// moveAfterWrites) instead of waiting for them.
//
// The one writer of the program finishes every write it was given before
// the program ends (waitForAll; the end of the game calls it). When its
// thread cannot be started the writes are made at once on the calling
// thread, in order, with one line in the log for as long as threads cannot
// be made, and the thread is asked for again at the next write.
//
// A write that fails logs the line it was given, in the log and on the
// console (logAlert), but never from the writer's thread, where it could
// land inside a line another thread is writing: the line waits for the next
// write asked for or the next waitForAll, and is logged by the thread that
// calls them (logFailures).
class KyFileWriter : public KyThread {
public:
    // Never destroyed: a thread that reads a file while the program ends
    // still finds it.
    static KyFileWriter& instance();
    // The program writes through instance(); a writer of its own is for
    // tests. Its destructor makes every job given, then ends its thread.
    KyFileWriter();
    ~KyFileWriter() override;

    // Queues size bytes of data to be written as the whole of the file at
    // diskPath (a resolved path); failureLine, when not empty, is logged as
    // it stands (and on the console) if the write fails. Logs the failures
    // met so far (logFailures). Never waits for the disk while the writer
    // has its thread.
    KyWriteTicketPtr write(const KyString& diskPath, const void* data, u32 size, const KyString& failureLine);
    // When a write of diskPath is queued or being made, queues the removal
    // of the file behind it and returns true (the removal replaces a write
    // not begun); a removal that fails then logs failureLine. False, with
    // nothing queued, when no write of it is pending: the caller removes the
    // file itself.
    bool removeAfterWrites(const KyString& diskPath, const KyString& failureLine);
    // The same for moving the file at from to to, when a write of either is
    // pending.
    bool moveAfterWrites(const KyString& from, const KyString& to, const KyString& failureLine);
    // Whether a write (or a removal or move queued behind one) of diskPath
    // is queued or being made.
    bool isPending(const KyString& diskPath);
    // For a read: returns once nothing of diskPath is queued or being made;
    // at once when nothing is.
    void waitFor(const KyString& diskPath);
    // Returns once everything asked for has been made, then logs the
    // failures met (logFailures). For the end of the game, whose files must
    // be on the disk before it ends.
    void waitForAll();
    // Logs, on the calling thread, the failure lines of the writes that
    // failed since the last call, on the console as well.
    void logFailures();

    // For tests: called on the thread that makes each job, with the path of
    // the job, before the job touches the disk (empty to remove). A gate
    // that blocks holds the writer as a stalled disk would.
    typedef std::function<void(const KyString& path)> JobGate;
    void setJobGate(JobGate gate);

    void run() override;

private:
    KyFileWriter(const KyFileWriter&) = delete;
    KyFileWriter& operator=(const KyFileWriter&) = delete;

    enum Kind { Write, Remove, Move };
    struct Job {
        Kind kind = Write;
        KyString path;
        // A move's destination.
        KyString target;
        std::string bytes;
        KyString failureLine;
        // Whether a failure is told on the console as well.
        bool alert = true;
        std::vector<std::shared_ptr<KyWriteTicket>> tickets;
        bool touches(const KyString& diskPath) const { return path == diskPath || (kind == Move && target == diskPath); }
    };

    // Queues the job, replacing the last queued job of its file when that
    // one is a write or a removal not begun; then makes sure a thread (or
    // the calling thread) makes it.
    void queue(Job job);
    // Under the lock: whether a job queued or being made touches diskPath.
    bool touchedLocked(const KyString& diskPath) const;
    // Starts the thread when there is none; without one, makes the queued
    // jobs here.
    void ensureMaker();
    // Makes the first queued job on the calling thread; false when none
    // waits (or another thread is making one).
    bool makeNext();
    // The disk work of one job; whether it succeeded.
    static bool perform(const Job& job);

    // The writer's mutex as the standard waits take it.
    struct Hold {
        KyMutex& mutex;
        void lock() { mutex.Lock(); }
        void unlock() { mutex.Unlock(); }
    };

    // Guards everything below. Held only to look at and change these
    // members: never across the disk work, a wait or the thread's start.
    KyMutex m_mutex;
    // The jobs not begun, in order.
    std::deque<Job> m_jobs;
    // The job being made, whether there is one.
    Job m_current;
    bool m_making;
    // The thread is running, or being started by a caller; asked to end.
    bool m_threadUp;
    bool m_starting;
    bool m_stop;
    // Set while threads cannot be started (the writes are made in place),
    // so that this is logged once.
    bool m_inPlace;
    // The failure lines not logged yet, with whether each goes to the
    // console too.
    std::vector<std::pair<std::string, bool>> m_failures;
    JobGate m_gate;
    // Told when a job is queued: the sleeping thread wakes for it.
    std::condition_variable_any m_work;
    // Told when a job ends: a read waiting for its file looks again.
    std::condition_variable_any m_settled;
    // Jobs queued or being made: read without the lock for the common case
    // of none.
    std::atomic<u32> m_pending;
};

#endif
