#include "core/KyFileWriter.h"

#include "core/KyFile.h"
#include "core/KyLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

void finishWrites()
{
    KyFileWriter::instance().waitForAll();
}

} // namespace

KyFileWriter& KyFileWriter::instance()
{
    // Never deleted, so that whatever reads a file while the program ends
    // still finds it. A program that ends by returning from main (the
    // tools, the tests) finishes its writes at exit; the game finishes them
    // itself before it ends.
    static KyFileWriter* const writer = [] {
        KyFileWriter* made = new KyFileWriter;
        std::atexit(finishWrites);
        return made;
    }();
    return *writer;
}

KyFileWriter::KyFileWriter()
    : m_making(false)
    , m_threadUp(false)
    , m_starting(false)
    , m_stop(false)
    , m_inPlace(false)
    , m_pending(0)
{
}

KyFileWriter::~KyFileWriter()
{
    // run() reads the queue: every job is made, then the thread ends,
    // before the writer goes.
    waitForAll();
    {
        KyMutexLock lock(m_mutex);
        m_stop = true;
        m_work.notify_all();
    }
    wait();
}

KyWriteTicketPtr KyFileWriter::write(const KyString& diskPath, const void* data, u32 size,
                                     const KyString& failureLine)
{
    Job job;
    job.kind = Write;
    job.path = diskPath;
    if (data && size > 0)
        job.bytes.assign(static_cast<const char*>(data), size);
    job.failureLine = failureLine;
    std::shared_ptr<KyWriteTicket> ticket = std::make_shared<KyWriteTicket>();
    job.tickets.push_back(ticket);
    queue(std::move(job));
    logFailures();
    return ticket;
}

bool KyFileWriter::removeAfterWrites(const KyString& diskPath, const KyString& failureLine)
{
    if (!isPending(diskPath))
        return false;
    Job job;
    job.kind = Remove;
    job.path = diskPath;
    job.failureLine = failureLine;
    job.alert = false;
    queue(std::move(job));
    return true;
}

bool KyFileWriter::moveAfterWrites(const KyString& from, const KyString& to, const KyString& failureLine)
{
    if (!isPending(from) && !isPending(to))
        return false;
    Job job;
    job.kind = Move;
    job.path = from;
    job.target = to;
    job.failureLine = failureLine;
    job.alert = false;
    queue(std::move(job));
    return true;
}

void KyFileWriter::queue(Job job)
{
    {
        KyMutexLock lock(m_mutex);
        bool replaced = false;
        // The last queued job of the same file stands for its newest state:
        // a write or a removal not begun is replaced (its tickets end with
        // the new job); a move of the file is kept, and the job follows it.
        for (std::deque<Job>::reverse_iterator it = m_jobs.rbegin(); it != m_jobs.rend(); ++it) {
            if (!it->touches(job.path) && !(job.kind == Move && it->touches(job.target)))
                continue;
            if (job.kind != Move && it->kind != Move) {
                // A write that a removal replaces is never made.
                if (job.kind == Remove) {
                    for (const std::shared_ptr<KyWriteTicket>& ticket : it->tickets)
                        ticket->settle(false);
                } else {
                    job.tickets.insert(job.tickets.begin(), it->tickets.begin(), it->tickets.end());
                }
                *it = std::move(job);
                replaced = true;
            }
            break;
        }
        if (!replaced) {
            m_jobs.push_back(std::move(job));
            ++m_pending;
        }
        m_work.notify_all();
    }
    ensureMaker();
}

void KyFileWriter::ensureMaker()
{
    {
        KyMutexLock lock(m_mutex);
        // Another caller starting the thread makes this job too, on the
        // thread or in place.
        if (m_threadUp || m_starting)
            return;
        m_starting = true;
    }
    // No thread is held, so the start waits for none: it only asks the
    // system for one.
    start();
    bool firstInPlace = false;
    {
        KyMutexLock lock(m_mutex);
        m_starting = false;
        m_threadUp = hasThread();
        if (m_threadUp) {
            m_inPlace = false;
            return;
        }
        firstInPlace = !m_inPlace;
        m_inPlace = true;
    }
    if (firstInPlace)
        logPrint("[KyFileWriter] no thread for the writes: files are written as they are asked for\n");
    while (makeNext()) {
    }
}

bool KyFileWriter::touchedLocked(const KyString& diskPath) const
{
    if (m_making && m_current.touches(diskPath))
        return true;
    for (const Job& job : m_jobs) {
        if (job.touches(diskPath))
            return true;
    }
    return false;
}

bool KyFileWriter::isPending(const KyString& diskPath)
{
    if (m_pending.load() == 0)
        return false;
    KyMutexLock lock(m_mutex);
    return touchedLocked(diskPath);
}

bool KyFileWriter::makeNext()
{
    JobGate gate;
    {
        KyMutexLock lock(m_mutex);
        if (m_making || m_jobs.empty())
            return false;
        m_current = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_making = true;
        gate = m_gate;
    }
    // The job being made is left alone by every other thread until it ends:
    // a newer job of its file is queued after it.
    if (gate)
        gate(m_current.path);
    const bool made = perform(m_current);
    KyMutexLock lock(m_mutex);
    if (!made && m_current.failureLine.length() > 0)
        m_failures.emplace_back(std::string(m_current.failureLine.c_str(), m_current.failureLine.length()),
                                m_current.alert);
    for (const std::shared_ptr<KyWriteTicket>& ticket : m_current.tickets)
        ticket->settle(made);
    m_current = Job();
    m_making = false;
    --m_pending;
    m_settled.notify_all();
    if (!m_jobs.empty())
        m_work.notify_all();
    return true;
}

bool KyFileWriter::perform(const Job& job)
{
    switch (job.kind) {
    case Write:
        return KyFile::writeDiskAtomically(job.path, job.bytes.data(), u32(job.bytes.size()));
    case Remove:
        // The caller was told the file goes: one that never came (its write
        // replaced by this removal) is gone as asked.
        return unlink(job.path.c_str()) == 0 || errno == ENOENT;
    case Move:
        return std::rename(job.path.c_str(), job.target.c_str()) == 0;
    }
    return false;
}

void KyFileWriter::run()
{
    Hold hold{m_mutex};
    std::unique_lock<Hold> lock(hold);
    for (;;) {
        // A job made in place by a caller meanwhile tells the thread again
        // when it ends and others wait.
        if (!m_jobs.empty() && !m_making) {
            lock.unlock();
            makeNext();
            lock.lock();
            continue;
        }
        if (m_stop)
            return;
        m_work.wait(lock);
    }
}

void KyFileWriter::waitFor(const KyString& diskPath)
{
    if (m_pending.load() == 0)
        return;
    Hold hold{m_mutex};
    std::unique_lock<Hold> lock(hold);
    while (touchedLocked(diskPath)) {
        // Without a thread, and with no caller making one, the jobs are the
        // waiting caller's to make.
        if (!m_threadUp && !m_starting && !m_making) {
            lock.unlock();
            makeNext();
            lock.lock();
            continue;
        }
        m_settled.wait(lock);
    }
}

void KyFileWriter::waitForAll()
{
    if (m_pending.load() > 0) {
        Hold hold{m_mutex};
        std::unique_lock<Hold> lock(hold);
        while (!m_jobs.empty() || m_making) {
            if (!m_threadUp && !m_starting && !m_making) {
                lock.unlock();
                makeNext();
                lock.lock();
                continue;
            }
            m_settled.wait(lock);
        }
    }
    logFailures();
}

void KyFileWriter::logFailures()
{
    std::vector<std::pair<std::string, bool>> lines;
    {
        KyMutexLock lock(m_mutex);
        lines.swap(m_failures);
    }
    // The files written are the player's: a failed write is told on the
    // console too, the log being on the disk that may have refused them.
    for (const std::pair<std::string, bool>& line : lines) {
        if (line.second)
            logAlert("%s", line.first.c_str());
        else
            logPrint("%s", line.first.c_str());
    }
}

void KyFileWriter::setJobGate(JobGate gate)
{
    KyMutexLock lock(m_mutex);
    m_gate = std::move(gate);
}
