/*
 * Looks up a host's address once, off the main thread, in a shared Answer. start splits host and
 * port and either answers at once or launches a thread that holds its own share of the answer.
 * isDone polls that answer and asks again for a refused thread after kRetryMicroseconds. drop
 * releases only the owner's share, so a running look-up ends on its own and its answer goes
 * nowhere.
 */
#include "net/KyHostLookup.h"

#include "net/KySocketBase.h"
#include "os/KyOsClock.h"
#include "os/KyOsSocket.h"
#include "os/KyOsThread.h"

#include <cstdint>
#include <mutex>
#include <string>

struct KyHostLookup::Answer {
    // Set before the thread starts, read by it.
    std::string name;
    u16 port = 0;
    mutable std::mutex lock;
    // Under the lock.
    bool done = false;
    bool found = false;
    std::uint32_t address = 0;
    int error = 0;

    void resolve()
    {
        std::uint32_t value = 0;
        int code = 0;
        // The resolver runs without the lock, so a poll never blocks behind it; the results are
        // published together under the lock.
        const bool ok = KyOsSocket::resolve(name.c_str(), value, code);
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        found = ok;
        address = value;
        error = code;
    }
};

u32 KyHostLookup::run(void* share)
{
    // Takes ownership of the heap share made by launch, so it is released when the thread ends.
    std::unique_ptr<std::shared_ptr<Answer>> answer(static_cast<std::shared_ptr<Answer>*>(share));
    (*answer)->resolve();
    return 0;
}

KyHostLookup::KyHostLookup() : m_waiting(false), m_refusedAt(0) {}

KyHostLookup::~KyHostLookup()
{
    drop();
}

void KyHostLookup::start(const KyString& host)
{
    drop();
    m_host = host;
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    m_answer = answer;
    KyString name;
    u16 port = KySocketBase::kDefaultPort;
    // A host that cannot be split is answered at once with error -1 and no thread.
    if (!KySocketBase::splitHostPort(host, name, port)) {
        std::lock_guard<std::mutex> hold(answer->lock);
        answer->done = true;
        answer->error = -1;
        return;
    }
    answer->name = std::string(name.c_str(), name.length());
    answer->port = port;
    if (KyOsSocket::answersAtOnce(name.c_str())) {
        answer->resolve();
        return;
    }
    // A refused thread leaves the look-up waiting for a later poll to ask again.
    m_waiting = !launch();
}

bool KyHostLookup::launch()
{
    // A heap copy for the thread; it is deleted here only when no thread was made to take it.
    std::shared_ptr<Answer>* share = new std::shared_ptr<Answer>(m_answer);
    KyOsThread::Thread* thread = nullptr;
    if (!KyOsThread::createThread(&KyHostLookup::run, share, &thread)) {
        delete share;
        m_refusedAt = KyOsClock::microseconds();
        return false;
    }
    // Never waited for: the thread ends on its own.
    KyOsThread::closeThread(thread);
    return true;
}

bool KyHostLookup::isDone()
{
    if (!m_answer)
        return false;
    {
        std::lock_guard<std::mutex> hold(m_answer->lock);
        if (m_answer->done)
            return true;
    }
    // A thread refused a while ago may be had again.
    if (m_waiting && KyOsClock::microseconds() - m_refusedAt >= kRetryMicroseconds)
        m_waiting = !launch();
    return false;
}

void KyHostLookup::drop()
{
    m_answer.reset();
    m_waiting = false;
}

bool KyHostLookup::succeeded() const
{
    if (!m_answer)
        return false;
    std::lock_guard<std::mutex> hold(m_answer->lock);
    return m_answer->done && m_answer->found;
}

KyString KyHostLookup::address() const
{
    if (!succeeded())
        return KyString();
    char text[32];
    std::uint32_t address;
    {
        std::lock_guard<std::mutex> hold(m_answer->lock);
        address = m_answer->address;
    }
    KyOsSocket::formatAddress(address, text, sizeof(text));
    KyString result;
    // The port was set before any thread started and is never written after, so it is read without
    // the lock.
    result.format("%s:%u", text, unsigned(m_answer->port));
    return result;
}

int KyHostLookup::error() const
{
    if (!m_answer)
        return 0;
    std::lock_guard<std::mutex> hold(m_answer->lock);
    return m_answer->error;
}
