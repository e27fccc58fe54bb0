#ifndef KY_BUFFERED_FILE_H
#define KY_BUFFERED_FILE_H

#include "core/KyFile.h"
#include "core/KyThread.h"
#include "core/KyTypes.h"

#include <memory>
#include <vector>

// What an open buffered file holds (the disk file, its bytes in memory, the
// sector records and its lock), shared by the file and its reader thread so
// that a thread left inside a read keeps what it reads into.
struct KyBufferedFileContent;

// The worker that loads a buffered file's sectors from disk in file order,
// skipping those the reading thread loaded or is loading itself. It reads
// runs of up to runSectors sectors into a buffer of its own, outside the
// file's lock, and takes the lock only to find the next run and to publish
// the sectors of a run that are still not loaded. Once started it uses only
// its share of the content, never the file object nor its own.
class KyBufferedFileReader : public KyThread {
public:
    KyBufferedFileReader();
    ~KyBufferedFileReader() override;

    void run() override;

    static const u32 runSectors = 32;

    // Prepares a run over the content of a file just opened.
    void prepare(std::shared_ptr<KyBufferedFileContent> content);
    // Asks the run to end before its next read, and lets the content go: a
    // thread between two reads is waited for (it ends at once), one inside
    // a read is left to end on its own when the read returns.
    void finish();

private:
    std::shared_ptr<KyBufferedFileContent> m_content;
};

// A read-only file held whole in memory and filled from disk in sectors of
// 2048 bytes: ahead of time by its reader thread, and on demand when a read
// reaches a sector not loaded yet. Each sector is loaded into memory once;
// once all are loaded, reads are plain memory copies.
//
// Neither thread holds the file's lock across a disk read, so neither waits
// for the other's: a read claims the sectors it needs that are not loaded,
// reads them from disk straight into memory and publishes them under the
// lock; the reader thread skips claimed sectors, and of a run it read, keeps
// only the sectors still not loaded when it publishes. The two threads may
// then read one sector from disk both, but never wait for each other.
// Closing never waits for a disk read either: a reader inside one is left
// to end on its own, holding the content it reads into.
class KyBufferedFile : public KyFile {
public:
    struct Sector {
        u32 offset;
        u32 length;
        u32 pending; // 1 not loaded yet, 0 loaded
        u32 claimed; // 1 while a read loads it itself
    };

    KyBufferedFile();
    ~KyBufferedFile() override;

    // Opens path for reading (mode 1; any other mode is refused, since the
    // file is never written) and starts the reader thread. False when the
    // file cannot be opened or held in memory.
    bool Open_2(const KyString& path, u32 mode) override;
    bool isOpen() const override;
    // Stops the reader (left to end on its own when it is inside a read)
    // and lets the content go.
    void close() override;

    // Copies up to n bytes from the position, loading the sectors they lie
    // in when the reader has not yet; returns the count copied.
    u32 read(void* out, u32 n) override;
    // Nothing is written: returns 0.
    u32 write(const void* data, u32 n) override;
    // Refused (false) at or past the end of the file.
    bool seek(u32 offset) override;
    u32 tell() const override;
    bool eof() const override;

    // The size of the open file in bytes (0 when closed).
    u32 GetFileSize() const;
    u32 sectorSize() const { return m_sectorSize; }

    // Under the file's mutex: stores the index of the sector holding position
    // and returns its pending value (0 past the last sector).
    u32 sectorState(u32 position, u32* index);
    // Under the file's mutex: the number of sectors not loaded yet.
    u32 pendingCount();
    u32 sectorCount() const;
    // Under the file's mutex: a copy of a sector record; false past the end.
    bool sectorAt(u32 index, Sector* sector);

private:
    KyBufferedFile(const KyBufferedFile&) = delete;
    KyBufferedFile& operator=(const KyBufferedFile&) = delete;

    // The open file's content; null while closed.
    std::shared_ptr<KyBufferedFileContent> m_content;
    KyBufferedFileReader m_reader;
    u32 m_sectorSize;
    // The sectors the current read claimed.
    std::vector<u32> m_claimed;
};

#endif
