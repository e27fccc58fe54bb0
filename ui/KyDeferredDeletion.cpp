#include "ui/KyDeferredDeletion.h"

#include <unordered_set>

namespace {

// The queue, and what it holds as a set, to answer in one step whether an
// object is queued (an unload queues a whole page of widgets in one frame).
struct Queue {
    KyArray<KyObject*> objects;
    std::unordered_set<KyObject*> members;
};

Queue& queue()
{
    // Built on first use. At exit only the storage is freed: what was
    // queued after the last pass is not deleted.
    static Queue pending;
    return pending;
}

bool g_purging = false;

} // namespace

void KyDeferredDeletion::deleteLater(KyObject* object)
{
    // During a pass the entries already deleted stay in the queue until it
    // ends, so a destructor that queues an object deleted earlier in the
    // same pass (or the object being deleted) is ignored as well.
    if (!object || !queue().members.insert(object).second)
        return;
    queue().objects.pushBack(object);
}

void KyDeferredDeletion::deletePending()
{
    if (g_purging)
        return;
    g_purging = true;
    KyArray<KyObject*>& pending = queue().objects;
    // The bound is read again after every deletion: destructors may queue
    // more, and those go in this same pass.
    for (u32 i = 0; i < pending.count(); ++i) {
        if (pending[i])
            delete pending[i];
    }
    pending.resize(0);
    queue().members.clear();
    g_purging = false;
}

const KyArray<KyObject*>& KyDeferredDeletion::pendingDeletes()
{
    return queue().objects;
}
