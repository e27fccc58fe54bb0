/*
 * Checks KyArray's growth policy, element placement, copying, resizing, lookup and sorting, both
 * for plain values and for elements with real constructors. Tracked records its own address and a
 * live count, so any element moved as raw bytes, any leak and any double destruction shows up as a
 * failed expectation. The values helpers flatten an array into a std::vector<int> so whole
 * contents compare in one check. The two comparison functions drive the sort tests, one of them
 * inconsistent on NaN keys on purpose.
 */
#include "core/KyArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// An element that knows its own address: moving it with memmove or realloc
// instead of its constructors leaves self pointing at the old slot.
struct Tracked {
    // Elements constructed minus elements destroyed; the tests read it to catch leaks or extra
    // destructions.
    static int live;

    Tracked(int v = 0) : self(this), value(v) { ++live; }
    // The source must still sit where it was built, or it was copied as bytes.
    Tracked(const Tracked& o) : self(this), value(o.value)
    {
        EXPECT_EQ(o.self, &o);
        ++live;
    }
    // The target of an assignment must not have been moved as bytes either.
    Tracked& operator=(const Tracked& o)
    {
        EXPECT_EQ(self, this);
        value = o.value;
        return *this;
    }
    ~Tracked()
    {
        EXPECT_EQ(self, this) << "element was moved as bytes";
        --live;
    }
    bool operator==(const Tracked& o) const { return value == o.value; }

    Tracked* self;
    int value;
};
int Tracked::live = 0;

template <class T>
std::vector<int> values(const KyArray<T>& a)
{
    std::vector<int> out;
    for (u32 i = 0; i < a.count(); ++i)
        out.push_back(int(a[i]));
    return out;
}

std::vector<int> values(const KyArray<Tracked>& a)
{
    std::vector<int> out;
    // Walks the array with its iterators, so these get exercised too.
    for (const Tracked& t : a)
        out.push_back(t.value);
    return out;
}

int compareInts(const void* a, const void* b)
{
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Compares instead of subtracting, so values near the int limits cannot overflow.
    return x < y ? -1 : (x > y ? 1 : 0);
}

struct Keyed {
    double key;
    int order;
    bool operator==(const Keyed& o) const { return key == o.key && order == o.order; }
};

// Greatest key first; NaN makes it inconsistent on purpose.
int compareKeyedGreater(const void* a, const void* b)
{
    double x = static_cast<const Keyed*>(a)->key, y = static_cast<const Keyed*>(b)->key;
    // A NaN key is neither greater nor equal, so the result is 1 whichever side it is on: each of
    // a and b sorts after the other.
    if (x > y)
        return -1;
    if (x == y)
        return 0;
    return 1;
}

} // namespace

TEST(Array, SmallArraysGrowByExactlyOneAndRemoveKeepsCapacity)
{
    KyArray<int> a;
    EXPECT_EQ(a.count(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    // Each of the first pushes grows the capacity by exactly one.
    for (int i = 1; i <= 4; ++i) {
        a.pushBack(i);
        EXPECT_EQ(a.count(), u32(i));
        EXPECT_EQ(a.capacity(), u32(i));
    }
    a.pushBack(2);
    // Only the first 2 is removed and the rest shift down in order, so {1, 2, 3, 4, 2} becomes {1,
    // 3, 4, 2}.
    EXPECT_TRUE(a.remove(2));
    EXPECT_EQ(values(a), (std::vector<int>{1, 3, 4, 2}));
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_FALSE(a.remove(7));
    a.pushBack(9); // fits in the kept capacity
    EXPECT_EQ(a.capacity(), 5u);
    // clear releases the storage as well as the elements.
    a.clear();
    EXPECT_EQ(a.count(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
}

// Past the first few elements an append grows the storage by half its
// count: a long run (a curve of many points, a page's listeners) costs a
// few reallocations, not one an append.
TEST(Array, LongRunsOfAppendsReallocateRarely)
{
    KyArray<double> curve;
    KyArray<Tracked> values;
    u32 curveGrowths = 0, valueGrowths = 0;
    for (int i = 0; i < 5000; ++i) {
        const u32 before = curve.capacity();
        curve.pushBack(double(i));
        curveGrowths += curve.capacity() != before ? 1 : 0;
        if (i < 300) {
            const u32 had = values.capacity();
            // At the front: every element moves, by its constructors.
            values.pushFront(Tracked(i));
            valueGrowths += values.capacity() != had ? 1 : 0;
        }
    }
    // Growing by half, about 21 growths reach 5000 (1.5 to the 21st is about 4990). The bound of
    // 40 leaves room for the one-at-a-time steps at the start, and 30 does the same for 300
    // elements.
    EXPECT_LE(curveGrowths, 40u);
    EXPECT_LE(valueGrowths, 30u);
    EXPECT_EQ(curve[4999], 4999.0);
    // Pushing at the front reverses the order, so the last pushed comes first.
    EXPECT_EQ(values[0].value, 299);
    EXPECT_EQ(values[299].value, 0);
    EXPECT_GE(curve.capacity(), curve.count());
}

TEST(Array, PushFrontAndInsertPlaceElements)
{
    KyArray<int> a;
    a.pushBack(1);
    a.pushBack(2);
    a.pushFront(7);
    EXPECT_EQ(values(a), (std::vector<int>{7, 1, 2}));

    KyArray<int> b;
    b.pushBack(1);
    b.pushBack(2);
    b.insert(1, 7);
    EXPECT_EQ(values(b), (std::vector<int>{1, 7, 2}));
    // An index equal to the count appends.
    b.insert(b.count(), 8);
    EXPECT_EQ(values(b), (std::vector<int>{1, 7, 2, 8}));
    // The capacity is still exact: four elements, grown one at a time.
    EXPECT_EQ(b.capacity(), 4u);

    // Past the count: refused, nothing written out of bounds.
    b.insert(6, 5);
    EXPECT_EQ(values(b), (std::vector<int>{1, 7, 2, 8}));
    EXPECT_EQ(b.capacity(), 4u);
}

TEST(Array, AppendingOwnElementCopiesBeforeGrowing)
{
    KyArray<std::string> s;
    s.pushBack(std::string(100, 'a'));
    s.pushBack(std::string(100, 'b'));
    s.pushBack(s[0]);  // full: the storage moves while value refers into it
    // Trace: after the pushBack the array is {a, b, a}. Putting s[2] = a in front gives {a, a, b,
    // a}, then inserting s[1] = a at index 2 gives {a, a, a, b, a}.
    s.pushFront(s[2]);
    s.insert(2, s[1]);
    ASSERT_EQ(s.count(), 5u);
    EXPECT_EQ(s[0], std::string(100, 'a'));
    EXPECT_EQ(s[1], std::string(100, 'a'));
    EXPECT_EQ(s[2], std::string(100, 'a'));
    EXPECT_EQ(s[3], std::string(100, 'b'));
    EXPECT_EQ(s[4], std::string(100, 'a'));

    KyArray<int> n;
    n.pushBack(42);
    // Each push copies the last element while growth by one makes the push reallocate, so the
    // value must be copied before the storage moves.
    for (int i = 0; i < 5; ++i)
        n.pushBack(n[n.count() - 1]);
    EXPECT_EQ(values(n), std::vector<int>(6, 42));
}

TEST(Array, NonTrivialElementsAreMovedByTheirConstructors)
{
    {
        KyArray<Tracked> a;
        for (int i = 0; i < 6; ++i)
            a.pushBack(Tracked(i));
        EXPECT_EQ(a.capacity(), 6u);
        a.pushFront(Tracked(-1));
        a.insert(3, Tracked(100));
        EXPECT_TRUE(a.remove(Tracked(2)));
        // Trace: {0..5} with -1 in front and 100 at index 3 gives {-1, 0, 1, 100, 2, 3, 4, 5};
        // removing 2 leaves seven.
        EXPECT_EQ(values(a), (std::vector<int>{-1, 0, 1, 100, 3, 4, 5}));
        // Growth by one reached 8 at the insert, and remove does not shrink it.
        EXPECT_EQ(a.capacity(), 8u);
        // The temporaries passed in are gone, so only the seven stored elements are live.
        EXPECT_EQ(Tracked::live, 7);

        KyArray<Tracked> b(a);
        // A copy is sized to the count, not to the source's capacity.
        EXPECT_EQ(b.capacity(), 7u);
        b.resize(3);
        EXPECT_EQ(b.capacity(), 7u);
        EXPECT_EQ(values(b), (std::vector<int>{-1, 0, 1}));
        b.copy(a);
        EXPECT_EQ(values(b), values(a));
        // b holds its own seven copies beside a's.
        EXPECT_EQ(Tracked::live, 14);
        b.clear();
        EXPECT_EQ(Tracked::live, 7);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(Array, CopyGrowsOnlyWhenShort)
{
    int x = 1, y = 2, z = 3;
    KyArray<int*> src;
    src.pushBack(&x);
    src.pushBack(&y);
    KyArray<int*> dst;
    // Copying into an empty array allocates exactly the source count.
    dst.copy(src);
    EXPECT_EQ(dst.count(), 2u);
    EXPECT_EQ(dst.capacity(), 2u);
    EXPECT_EQ(dst[1], &y);

    KyArray<int*> big;
    big.pushBack(&z);
    big.pushBack(&z);
    big.pushBack(&z);
    big.copy(src);
    EXPECT_EQ(big.count(), 2u);
    // A copy that fits keeps the larger storage.
    EXPECT_EQ(big.capacity(), 3u);
    EXPECT_EQ(big[0], &x);
    // Copying an array onto itself must leave it unchanged.
    big.copy(big);
    EXPECT_EQ(big.count(), 2u);

    KyArray<int*> assigned;
    assigned = src;
    EXPECT_EQ(assigned[0], &x);
}

TEST(Array, ResizeOfDoublesFillsZeros)
{
    KyArray<double> d;
    d.resize(3);
    EXPECT_EQ(d.capacity(), 3u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(d[i], 0.0);
    d[0] = 1.5;
    d[1] = 2.5;
    d[2] = 3.5;
    d.resize(1);
    EXPECT_EQ(d.count(), 1u);
    EXPECT_EQ(d.capacity(), 3u);
    // Regrowing within the capacity must not bring the old values back.
    d.resize(3);
    EXPECT_EQ(d.capacity(), 3u);
    EXPECT_EQ(d[0], 1.5);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_EQ(d[2], 0.0);
    // Growing past the capacity allocates exactly the new count and zero-fills the added elements.
    d.resize(5);
    EXPECT_EQ(d.capacity(), 5u);
    EXPECT_EQ(d[4], 0.0);
}

TEST(Array, PointerArrayLeavesPointeesAlive)
{
    std::string* s = new std::string("kept");
    {
        KyArray<std::string*> a;
        a.pushBack(s);
        a.pushBack(s);
        // Removes one of the two equal pointers and deletes neither pointee.
        EXPECT_TRUE(a.remove(s));
        EXPECT_EQ(a.count(), 1u);
    }
    EXPECT_EQ(*s, "kept");
    delete s;

    // Arrays are engine objects: deletable through the root class.
    KyObject* o = new KyArray<int>();
    static_cast<KyArray<int>*>(o)->pushBack(3);
    // Deleting through KyObject* runs KyArray's destructor only when the base destructor is
    // virtual.
    delete o;
}

TEST(Array, FindGivesFirstIndex)
{
    KyArray<std::string> a;
    a.pushBack("x");
    a.pushBack("y");
    a.pushBack("y");
    u32 index = 99;
    EXPECT_TRUE(a.find("y", &index));
    EXPECT_EQ(index, 1u);
    // The index pointer may be null when only presence matters.
    EXPECT_TRUE(a.find("x", nullptr));
    index = 99;
    EXPECT_FALSE(a.find("z", &index));
    // A miss leaves the index untouched.
    EXPECT_EQ(index, 99u);
}

TEST(Array, SortIsStableAndSafe)
{
    KyArray<int> small;
    for (int v : {5, 1, 4, 1, 3})
        small.pushBack(v);
    small.sort(&compareInts);
    EXPECT_EQ(values(small), (std::vector<int>{1, 1, 3, 4, 5}));

    // Both the short and the long path keep equal keys in their order, and
    // NaN keys neither crash nor lose elements.
    for (int n : {10, 100}) {
        KyArray<Keyed> a;
        for (int i = 0; i < n; ++i)
            a.pushBack(Keyed{i % 7 == 3 ? std::nan("") : double(i % 4), i});
        a.sort(&compareKeyedGreater);
        ASSERT_EQ(a.count(), u32(n));
        std::vector<bool> seen(n, false);
        for (u32 i = 0; i < a.count(); ++i)
            seen[a[i].order] = true;
        // With the count equal to n and every order seen, each element appears exactly once.
        EXPECT_EQ(std::vector<bool>(n, true), seen);
    }
    KyArray<Keyed> b;
    for (int i = 0; i < 60; ++i)
        b.pushBack(Keyed{double(i % 3), i});
    b.sort(&compareKeyedGreater);
    // Stability: keys fall from 2 to 0, and within one key the insertion order rises.
    for (u32 i = 1; i < b.count(); ++i) {
        ASSERT_GE(b[i - 1].key, b[i].key);
        if (b[i - 1].key == b[i].key) {
            EXPECT_LT(b[i - 1].order, b[i].order);
        }
    }

    KyArray<Tracked> t;
    // 17 and 40 share no factor, so (i * 17) % 40 visits each of 0 to 39 once; once sorted, each
    // value equals its index.
    for (int i = 0; i < 40; ++i)
        t.pushBack(Tracked((i * 17) % 40));
    // The sort must move Tracked elements through their constructors or assignment, or their
    // destructors report it. The lambda captures nothing, so it converts to the comparison
    // function pointer.
    t.sort([](const void* a, const void* b) {
        return static_cast<const Tracked*>(a)->value - static_cast<const Tracked*>(b)->value;
    });
    for (u32 i = 0; i < t.count(); ++i)
        EXPECT_EQ(t[i].value, int(i));
}
