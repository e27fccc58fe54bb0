#ifndef KY_WRITE_TICKET_H
#define KY_WRITE_TICKET_H

#include <atomic>
#include <memory>

// What the caller of a background write learns of it without waiting: the
// frame may look at it every turn. A write replaced by a newer one of the
// same file (see KyFileWriter) ends with the newer one, and with its outcome;
// one replaced by the file's removal ends unwritten.
class KyWriteTicket {
public:
    // The write has been made, or has failed.
    bool done() const { return m_done.load(std::memory_order_acquire); }
    // The write has been made and the file holds its bytes (or a newer
    // write's bytes); false while not done.
    bool succeeded() const { return m_succeeded.load(std::memory_order_acquire); }

    // Sets the outcome; for the writer.
    void settle(bool succeeded)
    {
        m_succeeded.store(succeeded, std::memory_order_release);
        m_done.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_succeeded{false};
};
typedef std::shared_ptr<const KyWriteTicket> KyWriteTicketPtr;

#endif
