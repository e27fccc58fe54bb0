#ifndef KY_HOST_LOOKUP_H
#define KY_HOST_LOOKUP_H

#include "core/KyString.h"
#include "core/KyTypes.h"

#include <memory>

// The address of a host ("name" or "name:port") looked up off the main
// thread, once, for the connections to come. The resolver
// (KyOsSocket::resolve) may block for as long as it likes, and no one can
// end it: it runs on a thread of its own, never on a worker of the pool
// that other background work queues behind. A dotted address, and a name
// that never resolves, are answered at once without a thread.
//
// The owner polls for the answer and never waits: a look-up dropped (drop,
// a new start, the destructor) goes on on its thread, which owns the answer
// and touches nothing else, and ends on its own, its answer going nowhere.
// When the system gives no thread, the look-up waits for one, asked for
// again at a poll once kRetryMicroseconds have passed; the frames never run
// the resolver.
class KyHostLookup {
public:
    // How long after a refused thread a poll asks for one again.
    static const u64 kRetryMicroseconds = 1000000;

    KyHostLookup();
    // Drops a look-up in progress; never waits.
    ~KyHostLookup();
    KyHostLookup(const KyHostLookup&) = delete;
    KyHostLookup& operator=(const KyHostLookup&) = delete;

    void start(const KyString& host);
    // Whether a look-up was started and not dropped.
    bool isStarted() const { return m_answer != nullptr; }
    // Whether the answer came; never waits.
    bool isDone();
    void drop();

    // After the answer: whether the host has an address, the address with
    // the port ("a.b.c.d:port", for KyHTTPRequest::setConnectHost), and the
    // resolver's code on failure.
    bool succeeded() const;
    KyString address() const;
    int error() const;
    // The host as given to start.
    const KyString& host() const { return m_host; }

private:
    struct Answer;

    // Starts the look-up's thread; false when the system refused it.
    bool launch();
    // The look-up's thread: it holds its own share of the answer, so that
    // an owner gone meanwhile leaves it nothing torn down to touch.
    static u32 run(void* share);

    std::shared_ptr<Answer> m_answer;
    KyString m_host;
    // The look-up waits for a thread, refused at m_refusedAt.
    bool m_waiting;
    u64 m_refusedAt;
};

#endif
