#include "core/KyBufferedFile.h"

#include "core/KyArray.h"
#include "core/KyMutex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

// ---- content --------------------------------------------------------------

struct KyBufferedFileContent {
    typedef KyBufferedFile::Sector Sector;

    explicit KyBufferedFileContent(u32 sectorSize);
    ~KyBufferedFileContent();
    KyBufferedFileContent(const KyBufferedFileContent&) = delete;
    KyBufferedFileContent& operator=(const KyBufferedFileContent&) = delete;

    // The reader thread's loop: runs of sectors in file order, until every
    // sector is loaded or the run is asked to end.
    void load();
    // Whether every sector of [begin, end) is loaded, without the lock.
    bool rangeLoaded(u32 begin, u32 end) const;
    // The reading thread's side: claims the sectors of [begin, end) that are
    // not loaded, reads them from disk (outside the lock) and publishes them.
    void loadRange(u32 begin, u32 end, std::vector<u32>& claimed);
    // Under the lock: the first run of at most maxCount sectors from index
    // `from` on that are neither loaded nor claimed; false when there is none.
    bool nextPendingRun(u32 from, u32 maxCount, u32* first, u32* count);
    // Under the lock: copies from bytes (the run of count sectors from first)
    // the sectors still neither loaded nor claimed, and marks them loaded.
    void publishRun(u32 first, u32 count, const u8* bytes);
    // Reads count sectors from first from disk into out; what the disk no
    // longer holds reads as zeros. Takes no lock.
    void readSectors(u32 first, u32 count, u8* out) const;
    // Under the lock: one sector fewer to load.
    void sectorLoaded(Sector& sector);

    KyFile inner;
    KyMutex mutex;
    // Set at open, then only read.
    u32 fileSize;
    const u32 sectorSize;
    // The whole file. Bytes of a loaded sector are never written again; the
    // others are written only by the thread that claimed them, or under the
    // lock.
    u8* data;
    KyArray<Sector*> sectors;
    u32 pendingCount;
    // Set (under the lock) once every sector is loaded: reads then take no
    // lock at all.
    std::atomic<bool> allLoaded;
    // One flag per sector, set (under the lock) when it is loaded: a read of
    // loaded sectors takes no lock either.
    std::unique_ptr<std::atomic<bool>[]> loaded;
    // Under the lock: the reader is asked to end; the reader is reading
    // from disk without the lock.
    bool quit;
    bool readerBusy;
};

KyBufferedFileContent::KyBufferedFileContent(u32 sectors)
    : fileSize(0)
    , sectorSize(sectors)
    , data(nullptr)
    , pendingCount(0)
    , allLoaded(false)
    , quit(false)
    , readerBusy(false)
{
}

KyBufferedFileContent::~KyBufferedFileContent()
{
    for (u32 i = 0; i < sectors.count(); ++i)
        delete sectors[i];
    delete[] data;
}

void KyBufferedFileContent::load()
{
    if (sectorSize == 0)
        return;
    // Sectors in file order, a run at a time; those loaded or claimed by the
    // reading thread are skipped.
    std::vector<u8> buffer(size_t(std::min<u64>(u64(KyBufferedFileReader::runSectors) * sectorSize, fileSize)));
    u32 next = 0;
    u32 first = 0;
    u32 count = 0;
    KyMutexLock hold(mutex);
    while (!quit && nextPendingRun(next, KyBufferedFileReader::runSectors, &first, &count)) {
        readerBusy = true;
        mutex.Unlock();
        readSectors(first, count, buffer.data());
        mutex.Lock();
        readerBusy = false;
        if (quit)
            break;
        publishRun(first, count, buffer.data());
        next = first + count;
    }
}

void KyBufferedFileContent::readSectors(u32 first, u32 count, u8* out) const
{
    const u64 offset = u64(first) * sectorSize;
    const u64 end = std::min<u64>(offset + u64(count) * sectorSize, fileSize);
    const u32 length = u32(end - offset);
    const u32 got = inner.readAt(u32(offset), out, length);
    // A file that shrank or failed since it was opened reads as zeros
    // rather than as whatever the memory held.
    if (got < length)
        std::memset(out + got, 0, length - got);
}

void KyBufferedFileContent::sectorLoaded(Sector& sector)
{
    sector.pending = 0;
    sector.claimed = 0;
    loaded[sector.offset / sectorSize].store(true, std::memory_order_release);
    if (--pendingCount == 0)
        allLoaded.store(true, std::memory_order_release);
}

bool KyBufferedFileContent::rangeLoaded(u32 begin, u32 end) const
{
    const u32 last = (end - 1) / sectorSize;
    for (u32 i = begin / sectorSize; i <= last; ++i) {
        if (!loaded[i].load(std::memory_order_acquire))
            return false;
    }
    return true;
}

bool KyBufferedFileContent::nextPendingRun(u32 from, u32 maxCount, u32* first, u32* count)
{
    const u32 total = sectors.count();
    u32 i = from;
    while (i < total && (!sectors[i]->pending || sectors[i]->claimed))
        ++i;
    if (i >= total || pendingCount == 0)
        return false;
    u32 j = i;
    while (j < total && j - i < maxCount && sectors[j]->pending && !sectors[j]->claimed)
        ++j;
    *first = i;
    *count = j - i;
    return true;
}

void KyBufferedFileContent::publishRun(u32 first, u32 count, const u8* bytes)
{
    const u32 runOffset = first * sectorSize;
    for (u32 i = first; i < first + count && i < sectors.count(); ++i) {
        Sector& sector = *sectors[i];
        // Loaded meanwhile, or being loaded, by the reading thread: its
        // bytes are that thread's.
        if (!sector.pending || sector.claimed)
            continue;
        std::memcpy(data + sector.offset, bytes + (sector.offset - runOffset), sector.length);
        sectorLoaded(sector);
    }
}

void KyBufferedFileContent::loadRange(u32 begin, u32 end, std::vector<u32>& claimed)
{
    claimed.clear();
    {
        KyMutexLock hold(mutex);
        const u32 last = std::min((end - 1) / sectorSize, sectors.count() - 1);
        for (u32 i = begin / sectorSize; i <= last; ++i) {
            Sector& sector = *sectors[i];
            if (sector.pending && !sector.claimed) {
                sector.claimed = 1;
                claimed.push_back(i);
            }
        }
    }
    if (claimed.empty())
        return;
    // Claimed sectors are this thread's alone until published: each run of
    // them is read with one call, straight into the data.
    for (size_t k = 0; k < claimed.size();) {
        size_t run = k + 1;
        while (run < claimed.size() && claimed[run] == claimed[run - 1] + 1)
            ++run;
        readSectors(claimed[k], u32(run - k), data + size_t(claimed[k]) * sectorSize);
        k = run;
    }
    KyMutexLock hold(mutex);
    for (u32 index : claimed)
        sectorLoaded(*sectors[index]);
}

// ---- reader thread --------------------------------------------------------

KyBufferedFileReader::KyBufferedFileReader() {}

KyBufferedFileReader::~KyBufferedFileReader()
{
    finish();
}

void KyBufferedFileReader::prepare(std::shared_ptr<KyBufferedFileContent> content)
{
    m_content = std::move(content);
}

void KyBufferedFileReader::finish()
{
    if (!m_content)
        return;
    bool inRead = false;
    {
        KyMutexLock hold(m_content->mutex);
        m_content->quit = true;
        inRead = m_content->readerBusy;
    }
    requestStop();
    // A thread between two runs (or not yet started) sees the request at
    // once; one inside a read ends when the read does, on its own share.
    if (inRead)
        detach();
    else
        wait();
    m_content.reset();
}

void KyBufferedFileReader::run()
{
    // The share is taken first: from here on the thread uses nothing of the
    // file nor of this object, which a close may leave behind.
    std::shared_ptr<KyBufferedFileContent> content = m_content;
    if (content)
        content->load();
}

// ---- buffered file --------------------------------------------------------

KyBufferedFile::KyBufferedFile()
    : m_sectorSize(2048)
{
}

KyBufferedFile::~KyBufferedFile()
{
    close();
}

bool KyBufferedFile::Open_2(const KyString& path, u32 mode)
{
    close();
    // Read-only: opening the disk file in a write mode would truncate it.
    if (mode != ModeRead)
        return false;
    std::shared_ptr<KyBufferedFileContent> content(new (std::nothrow) KyBufferedFileContent(m_sectorSize));
    if (!content)
        return false;
    KyBufferedFileContent& c = *content;
    if (!c.inner.Open_2(path, ModeRead))
        return false;
    const u32 size = c.inner.GetFileSize();
    c.fileSize = size;
    const u32 count = u32((u64(size) + m_sectorSize - 1) / m_sectorSize);
    c.data = new (std::nothrow) u8[size == 0 ? 1 : size];
    c.loaded.reset(new (std::nothrow) std::atomic<bool>[count == 0 ? 1 : count]);
    if (!c.data || !c.loaded)
        return false;
    for (u32 i = 0; i < count; ++i)
        c.loaded[i].store(false, std::memory_order_relaxed);
    for (u32 i = 0; i < count; ++i) {
        u32 offset = i * m_sectorSize;
        u32 length = size - offset < m_sectorSize ? size - offset : m_sectorSize;
        c.sectors.pushBack(new Sector{offset, length, 1, 0});
    }
    c.pendingCount = count;
    c.allLoaded.store(count == 0, std::memory_order_release);

    m_content = content;
    m_reader.prepare(content);
    m_reader.start();
    return true;
}

bool KyBufferedFile::isOpen() const
{
    return m_content && m_content->inner.isOpen();
}

void KyBufferedFile::close()
{
    m_reader.finish();
    m_content.reset();
    m_position = 0;
    m_claimed.clear();
}

u32 KyBufferedFile::GetFileSize() const
{
    return m_content ? m_content->fileSize : 0;
}

u32 KyBufferedFile::sectorCount() const
{
    return m_content ? m_content->sectors.count() : 0;
}

u32 KyBufferedFile::read(void* out, u32 n)
{
    const u32 size = GetFileSize();
    if (m_position >= size || n == 0)
        return 0;
    if (n > size - m_position)
        n = size - m_position;
    const u32 end = m_position + n;
    KyBufferedFileContent& c = *m_content;
    if (!c.allLoaded.load(std::memory_order_acquire) && !c.rangeLoaded(m_position, end))
        c.loadRange(m_position, end, m_claimed);
    // Loaded bytes are never written again, so they are copied without the lock.
    std::memcpy(out, c.data + m_position, n);
    m_position = end;
    return n;
}

u32 KyBufferedFile::write(const void*, u32)
{
    return 0;
}

bool KyBufferedFile::seek(u32 offset)
{
    if (offset >= GetFileSize())
        return false;
    m_position = offset;
    return true;
}

u32 KyBufferedFile::tell() const
{
    return m_position;
}

bool KyBufferedFile::eof() const
{
    return m_position >= GetFileSize();
}

u32 KyBufferedFile::sectorState(u32 position, u32* index)
{
    u32 i = position / m_sectorSize;
    if (index)
        *index = i;
    if (!m_content)
        return 0;
    KyMutexLock hold(m_content->mutex);
    return i < m_content->sectors.count() ? m_content->sectors[i]->pending : 0;
}

u32 KyBufferedFile::pendingCount()
{
    if (!m_content)
        return 0;
    KyMutexLock hold(m_content->mutex);
    return m_content->pendingCount;
}

bool KyBufferedFile::sectorAt(u32 index, Sector* sector)
{
    if (!m_content)
        return false;
    KyMutexLock hold(m_content->mutex);
    if (index >= m_content->sectors.count())
        return false;
    if (sector)
        *sector = *m_content->sectors[index];
    return true;
}
