#ifndef KY_CALLBACK_ORDER_H
#define KY_CALLBACK_ORDER_H

#include "core/KyTypes.h"

#include <atomic>

// What lets a signal trust the order of its listeners between two fires.
// A signal that finds its listeners in priority order remembers it, so that
// adding a listener or firing again does not ask every listener for its
// priority. Some listeners change their priority while they are registered
// (a layout follows its depth): every such change is counted here, and a
// signal trusts the order it found only while the count has not moved.
//
// A listener whose priority() can change must count each change with
// changed(); KyMemberCallback::setPriority does.
class KyCallbackOrder {
public:
    static u64 changes() { return s_changes.load(std::memory_order_relaxed); }
    static void changed() { s_changes.fetch_add(1, std::memory_order_relaxed); }

private:
    KyCallbackOrder() = delete;

    static inline std::atomic<u64> s_changes{0};
};

#endif
