#ifndef KY_ARRAY_H
#define KY_ARRAY_H

#include "core/KyCallbackOrder.h"
#include "core/KyICallback0Param.h"
#include "core/KyICallback1Param.h"
#include "core/KyObject.h"
#include "core/KyTypes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

// The engine's growable array. A small array takes no more memory than its
// content: an append into a full array of fewer than kExactGrowth elements
// reallocates it to exactly count + 1. A fuller array grows by half its
// count, so that a long run of appends (a curve, the listeners of a page of
// many widgets) costs a few reallocations rather than one each. Removing a
// value keeps the capacity. Pointer arrays never delete what they point to.
//
// Elements that are trivially copyable travel as bytes (realloc, memmove).
// Any other element (strings, counted references) is moved into its new slot
// with its own constructors and destroyed in the old one, so it never sees
// its bytes copied behind its back.
//
// KyArray<T> is this template; arrays of callback pointers are signals and
// get the operations of KyCallbackArray below.
template <class T>
class KyArrayBase : public KyObject {
public:
    typedef int (*Compare)(const void* a, const void* b);

    KyArrayBase() : m_data(nullptr), m_count(0), m_capacity(0) {}
    KyArrayBase(const KyArrayBase& other) : KyArrayBase() { copy(other); }
    KyArrayBase& operator=(const KyArrayBase& other)
    {
        copy(other);
        return *this;
    }
    ~KyArrayBase() override { clear(); }

    // Arrays up to this count grow (and signals shrink) exactly.
    static constexpr u32 kExactGrowth = 16;

    u32 count() const { return m_count; }
    u32 capacity() const { return m_capacity; }
    bool isEmpty() const { return m_count == 0; }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](u32 index) { return m_data[index]; }
    const T& operator[](u32 index) const { return m_data[index]; }

    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    // Appends a copy of value. The copy is taken before the storage moves,
    // so value may be an element of this very array.
    void pushBack(const T& value) { insert(m_count, value); }

    void pushFront(const T& value) { insert(0, value); }

    // Inserts a copy of value before position index (index == count appends).
    // An index past the count is refused and changes nothing.
    void insert(u32 index, const T& value)
    {
        if (index > m_count)
            return;
        T copyOfValue(value);
        if (m_count >= m_capacity)
            reallocateExact(grownCapacity(m_count));
        if constexpr (std::is_trivially_copyable<T>::value) {
            if (index < m_count)
                std::memmove(static_cast<void*>(m_data + index + 1), m_data + index,
                             (m_count - index) * sizeof(T));
        } else {
            for (u32 i = m_count; i > index; --i)
                relocate(m_data + i, m_data + i - 1);
        }
        new (m_data + index) T(std::move(copyOfValue));
        ++m_count;
    }

    // Removes the first element equal to value; the capacity stays.
    bool remove(const T& value)
    {
        u32 index;
        if (!find(value, &index))
            return false;
        return removeAt(index);
    }

    // Removes the element at index; the capacity stays. False when index is
    // past the end.
    bool removeAt(u32 index)
    {
        if (index >= m_count)
            return false;
        if constexpr (std::is_trivially_copyable<T>::value) {
            std::memmove(static_cast<void*>(m_data + index), m_data + index + 1,
                         (m_count - index - 1) * sizeof(T));
        } else {
            m_data[index].~T();
            for (u32 i = index; i + 1 < m_count; ++i)
                relocate(m_data + i, m_data + i + 1);
        }
        --m_count;
        return true;
    }

    // The first element equal to value (for string arrays: the same text,
    // byte for byte); its index is stored when index is non-null.
    bool find(const T& value, u32* index = nullptr) const
    {
        for (u32 i = 0; i < m_count; ++i) {
            if (m_data[i] == value) {
                if (index)
                    *index = i;
                return true;
            }
        }
        return false;
    }

    bool contains(const T& value) const { return find(value, nullptr); }

    // Destroys every element and frees the storage.
    void clear()
    {
        destroyElements(0, m_count);
        std::free(m_data);
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    // Makes this array a copy of source. The storage grows to exactly the
    // source's count when it is short, and otherwise keeps its capacity.
    void copy(const KyArrayBase& source)
    {
        if (&source == this)
            return;
        destroyElements(0, m_count);
        m_count = 0;
        if (m_capacity < source.m_count)
            reallocateExact(source.m_count);
        if constexpr (std::is_trivially_copyable<T>::value) {
            if (source.m_count > 0)
                std::memcpy(static_cast<void*>(m_data), source.m_data, source.m_count * sizeof(T));
            m_count = source.m_count;
        } else {
            for (; m_count < source.m_count; ++m_count)
                new (m_data + m_count) T(source.m_data[m_count]);
        }
    }

    // Sets the count. Shrinking destroys the elements past the new count and
    // keeps the capacity; growing reallocates to exactly the new count when
    // the capacity is short, and every new element is value-initialised
    // (0 for numbers), including those that reuse spare capacity.
    void resize(u32 newCount)
    {
        if (newCount <= m_count) {
            destroyElements(newCount, m_count);
            m_count = newCount;
            return;
        }
        if (m_capacity < newCount)
            reallocateExact(newCount);
        for (; m_count < newCount; ++m_count)
            new (m_data + m_count) T();
    }

    // Sorts with a qsort-style comparator given pointers to two elements
    // (negative: the first goes first). The sort is stable, and never reads
    // outside the array even when the comparator is inconsistent (NaN keys).
    // An array already in order costs one comparison an element.
    void sort(Compare compare)
    {
        if (m_count < 2)
            return;
        if (m_count <= kInsertionSortLimit)
            insertionSort(compare);
        else if (!isSorted(compare))
            mergeSort(compare);
    }

protected:
    // The capacity an append into a full array of count elements gives.
    static u32 grownCapacity(u32 count)
    {
        if (count == 0xFFFFFFFFu)
            throw std::bad_alloc();
        if (count < kExactGrowth)
            return count + 1;
        const u64 grown = u64(count) + count / 2;
        return grown > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(grown);
    }

    // After an element left: a small array shrinks to exactly its count, a
    // larger one only once its count falls to a quarter of its capacity, so
    // that removals, like appends, cost no more than a constant each.
    void shrinkToFit()
    {
        if (m_capacity != m_count && (m_count <= kExactGrowth || m_count <= m_capacity / 4))
            reallocateExact(m_count);
    }

    // Reallocates the storage to exactly n elements (n >= count); n == 0
    // frees it.
    void reallocateExact(u32 n)
    {
        if (n == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        if constexpr (std::is_trivially_copyable<T>::value) {
            void* block = std::realloc(static_cast<void*>(m_data), size_t(n) * sizeof(T));
            if (!block)
                throw std::bad_alloc();
            m_data = static_cast<T*>(block);
        } else {
            T* block = static_cast<T*>(std::malloc(size_t(n) * sizeof(T)));
            if (!block)
                throw std::bad_alloc();
            for (u32 i = 0; i < m_count; ++i)
                relocate(block + i, m_data + i);
            std::free(m_data);
            m_data = block;
        }
        m_capacity = n;
    }

    T* m_data;
    u32 m_count;
    u32 m_capacity;

private:
    static constexpr u32 kInsertionSortLimit = 32;

    // Moves the element at from into the raw slot to and ends from's life.
    static void relocate(T* to, T* from)
    {
        new (to) T(std::move(*from));
        from->~T();
    }

    void destroyElements(u32 first, u32 last)
    {
        if constexpr (!std::is_trivially_destructible<T>::value) {
            for (u32 i = first; i < last; ++i)
                m_data[i].~T();
        }
    }

    bool isSorted(Compare compare) const
    {
        for (u32 i = 1; i < m_count; ++i) {
            if (compare(m_data + i, m_data + i - 1) < 0)
                return false;
        }
        return true;
    }

    void insertionSort(Compare compare)
    {
        for (u32 i = 1; i < m_count; ++i) {
            u32 j = i;
            while (j > 0 && compare(m_data + i, m_data + j - 1) < 0)
                --j;
            if (j == i)
                continue;
            T moving(std::move(m_data[i]));
            m_data[i].~T();
            for (u32 k = i; k > j; --k)
                relocate(m_data + k, m_data + k - 1);
            new (m_data + j) T(std::move(moving));
        }
    }

    // Bottom-up merge sort of element indices, then one pass that moves the
    // elements into a new block in sorted order.
    void mergeSort(Compare compare)
    {
        u32* order = static_cast<u32*>(std::malloc(size_t(m_count) * 2 * sizeof(u32)));
        if (!order)
            throw std::bad_alloc();
        u32* from = order;
        u32* to = order + m_count;
        for (u32 i = 0; i < m_count; ++i)
            from[i] = i;
        for (u32 width = 1; width < m_count; width *= 2) {
            for (u32 low = 0; low < m_count; low += 2 * width) {
                u32 mid = low + width < m_count ? low + width : m_count;
                u32 high = mid + width < m_count ? mid + width : m_count;
                u32 i = low, j = mid, k = low;
                while (i < mid && j < high)
                    to[k++] = compare(m_data + from[j], m_data + from[i]) < 0 ? from[j++] : from[i++];
                while (i < mid)
                    to[k++] = from[i++];
                while (j < high)
                    to[k++] = from[j++];
            }
            std::swap(from, to);
        }
        T* block = static_cast<T*>(std::malloc(size_t(m_capacity) * sizeof(T)));
        if (!block) {
            std::free(order);
            throw std::bad_alloc();
        }
        for (u32 i = 0; i < m_count; ++i)
            relocate(block + i, m_data + from[i]);
        std::free(m_data);
        m_data = block;
        std::free(order);
    }
};

template <class T>
class KyArray : public KyArrayBase<T> {
};

// The qsort-style comparator that orders callbacks by priority, greatest
// first: -1 when a's priority is greater, 0 when equal, 1 otherwise.
template <class Callback>
int callbackPriorityGreater(const void* a, const void* b)
{
    f32 pa = (*static_cast<Callback* const*>(a))->priority();
    f32 pb = (*static_cast<Callback* const*>(b))->priority();
    if (pa > pb)
        return -1;
    if (pa == pb)
        return 0;
    return 1;
}

// The listeners of a signal of many by the object they are bound to (a
// listener bound to none is not kept): one block of slots, looked through
// from a slot of the object's own, so that adding and removing a listener
// allocates nothing as a rule. The block doubles once three quarters of it
// are taken; a removal moves back the listeners after it that it would
// otherwise cut off from their own slot, so no mark is left behind.
template <class Callback>
class KyCallbackLookup {
public:
    void add(const void* object, Callback* callback)
    {
        if (!object)
            return;
        if ((m_live + 1) * 4 > m_slots.size() * 3)
            grow();
        size_t i = home(object);
        while (m_slots[i].object != nullptr)
            i = next(i);
        m_slots[i] = Slot{object, callback};
        ++m_live;
    }

    void remove(const void* object, Callback* callback)
    {
        if (!object || m_slots.empty())
            return;
        size_t i = home(object);
        while (m_slots[i].object != nullptr && !(m_slots[i].object == object && m_slots[i].callback == callback))
            i = next(i);
        if (m_slots[i].object == nullptr)
            return;
        --m_live;
        // Each listener after the gap moves into it unless its own slot lies
        // after the gap, up to the first free slot.
        for (size_t j = next(i);; j = next(j)) {
            if (m_slots[j].object == nullptr)
                break;
            const size_t own = home(m_slots[j].object);
            const bool reachable = i <= j ? (i < own && own <= j) : (i < own || own <= j);
            if (reachable)
                continue;
            m_slots[i] = m_slots[j];
            i = j;
        }
        m_slots[i] = Slot{nullptr, nullptr};
    }

    // Calls visit with every listener kept for the object.
    template <class Visit>
    void forEach(const void* object, Visit visit) const
    {
        if (!object || m_slots.empty())
            return;
        for (size_t i = home(object); m_slots[i].object != nullptr; i = next(i)) {
            if (m_slots[i].object == object)
                visit(m_slots[i].callback);
        }
    }

private:
    struct Slot {
        const void* object;
        Callback* callback;
    };

    size_t next(size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    size_t home(const void* object) const
    {
        // Objects lie on aligned addresses: the multiplication spreads the
        // bits that differ over the ones the mask keeps.
        const u64 bits = u64(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
        return size_t(bits >> 32) & (m_slots.size() - 1);
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 16 : m_slots.size() * 2, Slot{nullptr, nullptr});
        old.swap(m_slots);
        m_live = 0;
        for (const Slot& slot : old) {
            if (slot.object != nullptr)
                add(slot.object, slot.callback);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_live = 0;
};

// A signal: an array of listener pointers fired by priority, greatest first,
// until one listener reports the event handled. Listeners may add and remove
// callbacks while the signal fires (even on this very signal, even by firing
// it again): a listener removed during a fire is not called afterwards in it
// and, when the array owns it, is deleted only once the outermost fire has
// returned; a listener added during a fire is not called in it. When the
// signal itself is destroyed by a listener, the fire stops after that
// listener.
//
// A signal may hold the listeners of a whole page of widgets, each of them
// coming and going on its own, so a signal of more than kLookupFrom
// listeners asks none of them for its priority as a rule:
//  - it remembers that it found its listeners in priority order (no
//    priority above the one before it, none not a number), for as long as
//    no registered priority changed (KyCallbackOrder). While that holds, a
//    fire does not sort, a listener of a priority not above the last one's
//    is appended, and any other is placed by a binary search; otherwise the
//    listeners are read in turn, as the rule reads, and their order learnt
//    on the way;
//  - it keeps its listeners by the object they are bound to, so that a
//    removal compares the callback given with the few bound to its object,
//    then looks for the one found next to the two places last added at or
//    removed from (a listener re-registered, a page's listeners leaving in
//    order or in reverse), else among the listeners of its priority from
//    both ends.
// A smaller signal reads its few listeners in turn, and sorts them at each
// fire (in one pass when they are in order).
// The listeners are read through the const accessors only: writing into the
// array would bypass all that.
template <class Callback>
class KyCallbackArray : public KyArrayBase<Callback*> {
    typedef KyArrayBase<Callback*> Base;

public:
    // A signal keeps its listeners by object from more than this many, and
    // lets go of them below kLookupUntil.
    static constexpr u32 kLookupFrom = 32;
    static constexpr u32 kLookupUntil = 16;

    KyCallbackArray() : m_firing(nullptr) {}
    KyCallbackArray(const KyCallbackArray&) = delete;
    KyCallbackArray& operator=(const KyCallbackArray&) = delete;

    // Deletes the callbacks the array owns; the others are left to their
    // owners.
    ~KyCallbackArray() override
    {
        for (Firing* frame = m_firing; frame; frame = frame->outer)
            frame->signal = nullptr;
        Firing* outermost = outermostFiring();
        for (u32 i = 0; i < this->m_count; ++i)
            disposeOwned(this->m_data[i], outermost);
    }

    Callback* operator[](u32 index) const { return this->m_data[index]; }
    Callback* const* data() const { return this->m_data; }
    Callback* const* begin() const { return this->m_data; }
    Callback* const* end() const { return this->m_data + this->m_count; }

    // Fires the listeners in priority order; true as soon as one returns true.
    // The array is left sorted (stable: equal priorities keep their order).
    template <class Invoke>
    bool fire(Invoke invoke)
    {
        if (!m_large)
            Base::sort(&callbackPriorityGreater<Callback>);
        else if (!knownOrdered())
            putInOrder();
        if (this->m_count == 0)
            return false;
        Firing frame(this);
        bool handled = false;
        for (u32 i = 0; i < frame.snapshot.count() && !handled; ++i) {
            Callback* callback = frame.snapshot[i];
            if (!frame.removed.empty() && frame.removed.count(callback) != 0)
                continue;
            handled = invoke(callback);
            if (!frame.signal)
                break;
        }
        return handled;
    }

    // Inserts before the first listener of strictly lower priority, else
    // appends: among equal priorities the new one comes last.
    void insertByPriority(Callback* callback)
    {
        if (!callback)
            return;
        const f32 priority = callback->priority();
        u32 index;
        if (knownOrdered()) {
            index = firstLowerInOrder(priority);
        } else {
            // As the rule reads, learning the order on the way.
            index = this->m_count;
            for (u32 i = 0; i < this->m_count; ++i) {
                if (this->m_data[i]->priority() < priority) {
                    index = i;
                    break;
                }
            }
            learnOrder();
        }
        Base::insert(index, callback);
        if (m_large) {
            m_large->ordered = m_large->ordered && priority == priority;
            m_large->noteSeen(index);
        }
        added(callback);
    }

    // Appends and inserts at a place, as for any array (a null callback is
    // not added: it could never be called).
    void pushBack(Callback* const& callback) { insert(this->m_count, callback); }
    void pushFront(Callback* const& callback) { insert(0, callback); }
    void insert(u32 index, Callback* const& callback)
    {
        if (!callback || index > this->m_count)
            return;
        Callback* const listener = callback;
        const bool ordered = knownOrdered() && fitsAt(index, listener->priority());
        Base::insert(index, listener);
        if (m_large) {
            m_large->ordered = ordered;
            m_large->noteSeen(index);
        }
        added(listener);
    }

    // Unregisters one listener: the very pointer when it is registered, else
    // the first registered callback that callback->equals accepts. The one
    // found is deleted when the array owns it, and the storage shrinks to
    // the new count (at once for a small signal, see KyArrayBase). The
    // callback passed in stays the caller's unless it is itself the
    // registered, owned one.
    bool removeCallback(Callback* callback)
    {
        if (!callback)
            return false;
        u32 index;
        if (!locate(callback, index))
            return false;
        Callback* found = this->m_data[index];
        forget(found, index);
        Base::removeAt(index);
        this->shrinkToFit();
        noteRemoved(found);
        disposeOwned(found, outermostFiring());
        return true;
    }

    // Removal by pointer, as for any pointer array: nothing is deleted and
    // the capacity stays; a fire in progress no longer calls the callback.
    bool remove(Callback* const& callback)
    {
        u32 index;
        if (!Base::find(callback, &index))
            return false;
        return removeAt(index);
    }

    bool removeAt(u32 index)
    {
        if (index >= this->m_count)
            return false;
        Callback* callback = this->m_data[index];
        forget(callback, index);
        Base::removeAt(index);
        noteRemoved(callback);
        return true;
    }

    // Empties the signal, deleting the callbacks it owns.
    void clear()
    {
        m_large.reset();
        Firing* outermost = outermostFiring();
        while (this->m_count > 0) {
            Callback* callback = this->m_data[this->m_count - 1];
            --this->m_count;
            noteRemoved(callback);
            disposeOwned(callback, outermost);
        }
        Base::clear();
    }

    // Any other order is the caller's; the fire's own comes back at the
    // next fire.
    void sort(typename Base::Compare compare)
    {
        Base::sort(compare);
        if (m_large)
            m_large->ordered = false;
    }

    // Copying would share owned callbacks; enlarging would add null
    // listeners.
    void copy(const Base&) = delete;
    void resize(u32) = delete;

private:
    // One fire in progress. Frames nest when a listener fires the signal
    // again; they live on the stack so they survive the signal's destruction.
    struct Firing {
        explicit Firing(KyCallbackArray* owner) : signal(owner), outer(owner->m_firing)
        {
            snapshot.copy(*owner);
            owner->m_firing = this;
        }
        ~Firing()
        {
            if (signal)
                signal->m_firing = outer;
            for (Callback* callback : pendingDelete)
                delete callback;
        }
        Firing(const Firing&) = delete;
        Firing& operator=(const Firing&) = delete;

        KyCallbackArray* signal; // null once the signal is destroyed
        Firing* outer;
        KyArrayBase<Callback*> snapshot;          // the listeners this fire calls
        std::unordered_set<Callback*> removed;    // removed since this fire began
        std::vector<Callback*> pendingDelete;     // outermost frame only, in order
        std::unordered_set<Callback*> toDelete;   // the same, to find one
    };

    // What a signal of many listeners keeps beside them: the order it
    // found, with the count of priority changes it was found at, and the
    // listeners by the object they are bound to.
    struct Large {
        bool ordered = false;
        u64 orderChanges = 0;
        // The two places last added at or removed from, newest first: a
        // widget's listeners of one signal come and go in pairs (a button's
        // release and its bookkeeping of releases).
        u32 lastPlaces[2] = {0, 0};
        void noteSeen(u32 index)
        {
            lastPlaces[1] = lastPlaces[0];
            lastPlaces[0] = index;
        }
        KyCallbackLookup<Callback> lookup;
    };

    // The order found is still the order.
    bool knownOrdered() const
    {
        return m_large && m_large->ordered && m_large->orderChanges == KyCallbackOrder::changes();
    }

    // Reads every priority in turn (a signal of many): whether none is above
    // the one before it and each is a number.
    void learnOrder()
    {
        if (!m_large)
            return;
        bool ordered = true;
        f32 before = 0.0f;
        for (u32 i = 0; i < this->m_count && ordered; ++i) {
            const f32 priority = this->m_data[i]->priority();
            ordered = priority == priority && (i == 0 || !(priority > before));
            before = priority;
        }
        m_large->ordered = ordered;
        m_large->orderChanges = KyCallbackOrder::changes();
    }

    // The fire's sort, when the listeners are not known to be in order.
    void putInOrder()
    {
        learnOrder();
        if (m_large->ordered)
            return;
        Base::sort(&callbackPriorityGreater<Callback>);
        learnOrder();
    }

    // In a signal known to be in order: the first listener of a priority
    // strictly lower than priority, or the count.
    u32 firstLowerInOrder(f32 priority) const
    {
        const u32 n = this->m_count;
        if (n == 0 || !(this->m_data[n - 1]->priority() < priority))
            return n;
        u32 low = 0, high = n - 1;
        while (low < high) {
            const u32 middle = low + (high - low) / 2;
            if (this->m_data[middle]->priority() < priority)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }

    // In a signal known to be in order: the first listener of a priority not
    // above priority.
    u32 firstNotAboveInOrder(f32 priority) const
    {
        u32 low = 0, high = this->m_count;
        while (low < high) {
            const u32 middle = low + (high - low) / 2;
            if (this->m_data[middle]->priority() > priority)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // Whether a listener of that priority at index keeps a signal in order.
    bool fitsAt(u32 index, f32 priority) const
    {
        if (priority != priority)
            return false;
        if (index > 0 && this->m_data[index - 1]->priority() < priority)
            return false;
        return index == this->m_count || !(this->m_data[index]->priority() > priority);
    }

    void added(Callback* callback)
    {
        if (m_large) {
            m_large->lookup.add(callback->boundObject(), callback);
        } else if (this->m_count > kLookupFrom) {
            m_large.reset(new Large);
            for (u32 i = 0; i < this->m_count; ++i)
                m_large->lookup.add(this->m_data[i]->boundObject(), this->m_data[i]);
            learnOrder();
        }
    }

    // Before a registered callback leaves the array from index.
    void forget(Callback* callback, u32 index)
    {
        if (!m_large)
            return;
        if (this->m_count <= kLookupUntil) {
            m_large.reset();
            return;
        }
        m_large->lookup.remove(callback->boundObject(), callback);
        m_large->noteSeen(index);
    }

    // The index of the listener removeCallback(callback) removes.
    bool locate(Callback* callback, u32& index) const
    {
        const void* object = m_large ? callback->boundObject() : nullptr;
        if (!object) {
            if (Base::find(callback, &index))
                return true;
            return firstEqual(callback, index);
        }
        u32 same = 0, equal = 0;
        Callback* equalOne = nullptr;
        m_large->lookup.forEach(object, [&](Callback* listener) {
            if (listener == callback) {
                ++same;
            } else if (callback->equals(listener)) {
                ++equal;
                equalOne = listener;
            }
        });
        // Registered more than once, the first registration goes: found in
        // turn, as the rule reads.
        if (same > 1)
            return Base::find(callback, &index);
        if (same == 1)
            return position(callback, index);
        if (equal > 1)
            return firstEqual(callback, index);
        return equal == 1 && position(equalOne, index);
    }

    bool firstEqual(Callback* callback, u32& index) const
    {
        for (index = 0; index < this->m_count; ++index) {
            if (callback->equals(this->m_data[index]))
                return true;
        }
        return false;
    }

    // The index of a callback registered once: among the listeners of its
    // priority when the signal is known to be in order, else among all of
    // them, looked for from both ends.
    bool position(Callback* registered, u32& index) const
    {
        // Next to the last place added to or removed from: the listener
        // just added, or the next of a page's listeners leaving in order or
        // in reverse.
        for (u32 near : m_large->lastPlaces) {
            for (u32 at = near > 2 ? near - 2 : 0; at < near + 3 && at < this->m_count; ++at) {
                if (this->m_data[at] == registered) {
                    index = at;
                    return true;
                }
            }
        }
        if (knownOrdered()) {
            const f32 priority = registered->priority();
            const u32 first = firstNotAboveInOrder(priority);
            if (fromBothEnds(registered, first, firstLowerInOrder(priority), index))
                return true;
        }
        return fromBothEnds(registered, 0, this->m_count, index);
    }

    bool fromBothEnds(Callback* registered, u32 first, u32 end, u32& index) const
    {
        while (first < end) {
            if (this->m_data[first] == registered) {
                index = first;
                return true;
            }
            --end;
            if (this->m_data[end] == registered) {
                index = end;
                return true;
            }
            ++first;
        }
        return false;
    }

    Firing* outermostFiring() const
    {
        Firing* frame = m_firing;
        while (frame && frame->outer)
            frame = frame->outer;
        return frame;
    }

    void noteRemoved(Callback* callback)
    {
        for (Firing* frame = m_firing; frame; frame = frame->outer)
            frame->removed.insert(callback);
    }

    static void disposeOwned(Callback* callback, Firing* outermost)
    {
        if (!callback->isOwnedByArray())
            return;
        if (outermost) {
            if (outermost->toDelete.insert(callback).second)
                outermost->pendingDelete.push_back(callback);
        } else {
            delete callback;
        }
    }

    Firing* m_firing;
    // Only for a signal of more than kLookupFrom listeners.
    std::unique_ptr<Large> m_large;
};

// Signal of an event without argument: `KyArray<KyICallback0Param*> s; s.call();`
template <>
class KyArray<KyICallback0Param*> : public KyCallbackArray<KyICallback0Param> {
public:
    bool call()
    {
        return fire([](KyICallback0Param* callback) { return callback->call(); });
    }
};

// Signal of an event with one argument; every listener receives it as A
// (a by-value argument is copied for each listener).
template <class A>
class KyArray<KyICallback1Param<A>*> : public KyCallbackArray<KyICallback1Param<A>> {
public:
    bool call(A argument)
    {
        return this->fire([&argument](KyICallback1Param<A>* callback) {
            return callback->call(static_cast<A>(argument));
        });
    }
};

#endif
