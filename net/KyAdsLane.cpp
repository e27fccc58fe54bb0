/*
 * Jobs go onto a serial lane; each job's log output and the follow-up it returns are queued in a
 * shared inbox under a mutex. take, on the frame's thread, empties that inbox and replays the logs
 * and follow-ups in the order the jobs ended. m_waiting counts the posts whose results are not yet
 * taken.
 */
#include "net/KyAdsLane.h"

#include "core/KyLog.h"
#include "os/KyOsLog.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct KyAdsLane::Inbox {
    struct Result {
        std::string logged;
        std::function<void()> then;
    };
    std::mutex lock;
    // Under the lock.
    std::vector<Result> results;
};

KyAdsLane::KyAdsLane(KyWorkerPool& pool, std::function<void()> wake)
    : m_wake(std::move(wake)), m_inbox(std::make_shared<Inbox>()), m_waiting(0),
      m_lane(pool, KyWorkerPool::First)
{
}

KyAdsLane::~KyAdsLane() {}

void KyAdsLane::post(Job job)
{
    // Counted before the job can end, so waiting() never drops below the results still to come.
    ++m_waiting;
    // The job holds its own share of the inbox, so a job ending after its owner is gone still has
    // somewhere to put its result.
    std::shared_ptr<Inbox> inbox = m_inbox;
    m_lane.post([inbox, job] {
        Inbox::Result result;
        {
            // The capture ends before the lock is taken, so the push itself is never captured.
            KyOsLog::Capture capture(result.logged);
            result.then = job();
        }
        std::lock_guard<std::mutex> hold(inbox->lock);
        inbox->results.push_back(std::move(result));
    });
    m_wake();
}

void KyAdsLane::take()
{
    std::vector<Inbox::Result> results;
    {
        std::lock_guard<std::mutex> hold(m_inbox->lock);
        // Swapped out so the lock is not held while the follow-ups run, which may post again.
        results.swap(m_inbox->results);
    }
    for (Inbox::Result& result : results) {
        --m_waiting;
        if (!result.logged.empty())
            logPrint("%s", result.logged.c_str());
        if (result.then)
            result.then();
    }
}
