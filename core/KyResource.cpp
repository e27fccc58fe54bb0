/*
 * Gives each resource a generated hexadecimal name when it is built, counts its users, and keeps
 * the manager's listing in step. A release to zero or the destructor unlists the resource, and a
 * path change on a listed resource tells the manager, which files it again. The manager is reached
 * only while m_listed is set and its singleton still exists.
 */
#include "core/KyResource.h"

#include "core/KyResourceManager.h"
#include "core/KySingleton.h"

#include <atomic>

namespace {

// Pictures decoded on worker threads make their palettes there: the names
// are counted without a race.
std::atomic<u64> s_nameCounter{0};

} // namespace

KyResource::KyResource()
    : m_useCount(0)
    , m_listed(false)
{
    generateName();
}

KyResource::~KyResource()
{
    if (m_listed && KySingleton<KyResourceManager>::exists())
        KySingleton<KyResourceManager>::instance()->remove(this);
}

void KyResource::generateName()
{
    static const char digits[] = "0123456789ABCDEF";
    char name[17];
    // fetch_add returns the value before the increment, and the loop fills the name from its last
    // character, one hex digit at a time: 26 (0x1A) puts 'A' at 15 and '1' at 14, giving
    // "000000000000001A".
    u64 value = s_nameCounter.fetch_add(1);
    for (int i = 15; i >= 0; --i) {
        name[i] = digits[value & 0xF];
        value >>= 4;
    }
    name[16] = '\0';
    setPath(KyPath(name));
}

void KyResource::retain()
{
    ++m_useCount;
}

void KyResource::release()
{
    // Returning before the decrement keeps the u32 count from wrapping around at 0.
    if (m_useCount == 0)
        return;
    if (--m_useCount > 0)
        return;
    if (m_listed && KySingleton<KyResourceManager>::exists())
        KySingleton<KyResourceManager>::instance()->remove(this);
    delete this;
}

void KyResource::setPath(const KyString& path)
{
    if (!m_listed) {
        m_path = path;
        return;
    }
    // The old path is kept so that the manager can find the listings filed under its hash.
    const KyPath old = m_path;
    m_path = path;
    if (KySingleton<KyResourceManager>::exists())
        KySingleton<KyResourceManager>::instance()->renamed(this, old);
}

void KyResource::lowerCasePath()
{
    KyPath lower = m_path;
    lower.makeLower();
    setPath(lower);
}

u64 KyResource::nameCounter()
{
    return s_nameCounter;
}

void kyIntrusiveRetain(KyResource* resource)
{
    resource->retain();
}

void kyIntrusiveRelease(KyResource* resource)
{
    resource->release();
}
