#ifndef KY_ADS_LANE_H
#define KY_ADS_LANE_H

#include "core/KySerialLane.h"
#include "core/KyTypes.h"
#include "core/KyWorkerPool.h"

#include <functional>
#include <memory>

// The adverts' file work off the frame: one serial lane (KySerialLane) that
// goes first on the worker pool, ahead of the read-ahead of pictures and
// tiles, since the frames wait for what it reads and the downloads for what
// it writes. A job runs on the lane and returns what the frame then does
// with its result; take, called by the frames, runs those in the order the
// jobs ended, and logs what each job logged (captured on the lane) first.
//
// The frames never wait for a job. The lane is dropped with its owner: a
// job running then ends on its own, and what it returns is never run, so a
// job owns what it uses (copies of paths, shared state) and only what it
// returns may reach its owner.
class KyAdsLane {
public:
    // A job of the lane: it returns what the frame does with its result
    // (null for nothing).
    typedef std::function<std::function<void()>()> Job;

    // wake asks for a frame's take soon.
    KyAdsLane(KyWorkerPool& pool, std::function<void()> wake);
    ~KyAdsLane();
    KyAdsLane(const KyAdsLane&) = delete;
    KyAdsLane& operator=(const KyAdsLane&) = delete;

    void post(Job job);
    // Runs, on the calling thread (the frame), what the jobs that ended
    // returned.
    void take();
    // Asks for a frame's take soon (a download ended meanwhile).
    void wake() { m_wake(); }
    // With no thread to be had, runs the next job here (one a frame).
    void step() { m_lane.step(); }
    // Jobs whose results are not taken yet.
    u32 waiting() const { return m_waiting; }
    // The lane itself, for downloads that write their files on it.
    KySerialLane& lane() { return m_lane; }
    // Waits for every job given, at most microseconds (for the end only).
    bool finish(u64 microseconds) { return m_lane.finish(microseconds); }

private:
    struct Inbox;

    std::function<void()> m_wake;
    std::shared_ptr<Inbox> m_inbox;
    u32 m_waiting;
    KySerialLane m_lane;
};

#endif
