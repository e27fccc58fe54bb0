#include "media/KyMusic.h"

#include <AL/al.h>

#include <deque>
#include <string>
#include <vector>

#include "core/KyCore.h"
#include "core/KyLog.h"
#include "core/KyMutex.h"
#include "core/KyResourceManager.h"
#include "core/KySingleton.h"
#include "media/KySoundManager.h"
#include "os/KyOsClock.h"
#include "os/KyOsLog.h"
#include "os/KyOsThread.h"

// One play's state, shared by the music and its stream thread. The mutex
// guards every field but the atomics and the decoder; it is held only for
// the OpenAL calls on the source and for handing chunks over, never across
// a decode, a read or a sleep.
struct KyMusic::Stream {
    Stream() : wake(KyOsThread::createSignal()) {}
    ~Stream() { KyOsThread::closeSignal(wake); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // The stream thread's loop, until the play is stopped or has run out.
    void stream();
    // Without the lock, on the stream thread: decodes the next chunk into
    // out; false when the file has ended (and, with repeat, could not start
    // again).
    bool decodeChunk(std::vector<u8>& out);
    // Under the lock: unqueues the buffers played, queues decoded chunks in
    // their place and starts the source. False when the play has run out
    // (nothing queued or decoded is left and the file has ended) or has no
    // source at all.
    bool feed();
    // Under the lock: the chunks the thread is to decode now.
    u32 wanted() const;
    // Under the lock: sound frames queued on the source and not yet played.
    u64 unplayedFrames() const;
    // Under the lock (or before the state is shared): deletes the source and
    // the buffers.
    void releaseNames();

    KyMutex mutex;
    // Wakes the thread before its pass interval is over: a stop, or chunks
    // taken by a clocked mix.
    KyOsThread::Signal* wake;

    // Set before the thread starts, then only read.
    KyPath path;
    u32 format = 0;
    u32 rate = 0;
    u32 frameBytes = 0;
    // Fed by the main thread's clocked mix rather than by the stream thread.
    bool clocked = false;
    // The stream thread's alone once it has started.
    KySoundStreamed decoder;

    u32 source = 0;
    u32 buffers[kBufferCount] = {};
    // Bytes in each buffer, as last filled.
    u32 bufferBytes[kBufferCount] = {};
    // Buffers are refilled in this fixed cyclic order, which is the queue
    // order, so the names unqueued are not needed.
    u32 nextBuffer = 0;
    s32 queued = 0;
    // Decoded chunks not yet queued, oldest first.
    std::deque<std::vector<u8>> ready;
    u64 readyBytes = 0;
    // The thread holds its share and no longer reads the music object.
    bool taken = false;
    // The thread decodes (and reads the file) without the lock.
    bool busy = false;
    // Written under the lock; also read without it by a thread inside a
    // decode.
    std::atomic<bool> stopped{false};
    // The decoder has given its last chunk.
    bool ended = false;
    // Frames queued and not yet mixed, as the last clocked hand-over left them.
    u64 unmixedQueued = 0;
    // What the decoder logged on the stream thread, for the main thread to
    // write: the log is a file, whose lock a thread must not hold across a
    // write the frame waits behind.
    std::string told;

    std::atomic<bool> playing{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> repeat{true};
};

namespace {

// The most of the stream thread's log kept for the main thread; a thread
// whose lines are not taken (a play the end left behind) keeps no more.
const size_t kMaxTold = 64 * 1024;

} // namespace

void KyMusic::Stream::stream()
{
    std::vector<u8> chunk;
    mutex.Lock();
    taken = true;
    while (!stopped) {
        if (!clocked && !feed()) {
            playing = false; // the music has run out
            break;
        }
        if (!ended && wanted() > 0) {
            // One chunk at a time, each handed over as soon as it is
            // decoded, so the first ones play while the next are read.
            busy = true;
            mutex.Unlock();
            std::string logged;
            bool end = false;
            {
                KyOsLog::Capture capture(logged);
                end = !decodeChunk(chunk);
            }
            mutex.Lock();
            busy = false;
            if (told.size() < kMaxTold)
                told += logged;
            if (stopped)
                break;
            if (!chunk.empty()) {
                readyBytes += chunk.size();
                ready.push_back(std::move(chunk));
                chunk.clear();
            }
            ended = end;
            continue;
        }
        // A clocked play with nothing left to decode: the mix plays the rest.
        if (clocked && ended)
            break;
        // Cleared under the lock, so a wake given after this pass is not lost.
        KyOsThread::clearSignal(wake);
        mutex.Unlock();
        KyOsThread::waitSignal(wake, kPassInterval);
        mutex.Lock();
    }
    mutex.Unlock();
    decoder.close();
}

bool KyMusic::Stream::decodeChunk(std::vector<u8>& out)
{
    if (!decoder.isOpen())
        return false;
    u8* data = nullptr;
    size_t size = 0;
    if (!decoder.decode(&data, size)) {
        decoder.close();
        // Start again from the top; a file that gives nothing even from its
        // start ends the music instead of being reopened forever. A stopped
        // play opens nothing more: its thread may be the one left behind at
        // the exit, when the file layer is being torn down.
        if (!repeat.load() || stopped.load() || !decoder.open(path) || !decoder.decode(&data, size)) {
            decoder.close();
            return false;
        }
    }
    out.assign(data, data + size);
    return true;
}

bool KyMusic::Stream::feed()
{
    // No source (no audio device): nothing can play, the music is over.
    if (source == 0)
        return false;

    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (processed > queued)
        processed = queued;
    if (processed > 0) {
        ALuint unqueued[kBufferCount];
        alSourceUnqueueBuffers(source, processed, unqueued);
        queued -= processed;
    }

    while (queued < s32(kBufferCount) && !ready.empty()) {
        const std::vector<u8>& chunk = ready.front();
        const ALuint buffer = buffers[nextBuffer];
        alBufferData(buffer, ALenum(format), chunk.data(), ALsizei(chunk.size()), ALsizei(rate));
        alSourceQueueBuffers(source, 1, &buffer);
        bufferBytes[nextBuffer] = u32(chunk.size());
        readyBytes -= chunk.size();
        ready.pop_front();
        ++queued;
        nextBuffer = (nextBuffer + 1) % kBufferCount;
    }

    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
        // Nothing to play: over once the file has ended, else waiting for
        // the thread's next chunks.
        if (queued <= 0)
            return !ended;
        // First start, or restart after an underrun; a paused source, or a
        // start held by a pause, waits for the next Pause.
        if (state != AL_PAUSED && !paused.load())
            alSourcePlay(source);
    }
    return true;
}

u32 KyMusic::Stream::wanted() const
{
    const s32 target = s32(kBufferCount) + (clocked ? s32(kClockedAhead) : 0);
    const s32 missing = target - queued - s32(ready.size());
    return missing > 0 ? u32(missing) : 0;
}

u64 KyMusic::Stream::unplayedFrames() const
{
    if (source == 0 || frameBytes == 0)
        return 0;
    u64 bytes = 0;
    for (s32 i = 0; i < queued; ++i)
        bytes += bufferBytes[(nextBuffer + kBufferCount - u32(queued) + u32(i)) % kBufferCount];
    // The played buffers were just unqueued: the offset is within the first
    // one still queued.
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    const u64 frames = bytes / frameBytes;
    const u64 played = offset > 0 ? u64(offset) : 0;
    return played < frames ? frames - played : 0;
}

void KyMusic::Stream::releaseNames()
{
    if (source != 0) {
        alDeleteSources(1, &source);
        alDeleteBuffers(kBufferCount, buffers);
    }
    source = 0;
    for (u32 i = 0; i < kBufferCount; ++i)
        buffers[i] = 0;
    queued = 0;
}

KyMusic::KyMusic()
    : m_repeat(true)
    , m_format(0)
    , m_volume(1.0f)
    , m_behindSince(0)
{
    KySingleton<KySoundManager>::instance();
}

KyMusic::~KyMusic()
{
    Stop();
    // After the manager's own teardown there is no list to leave.
    if (KySingleton<KySoundManager>::exists())
        KySingleton<KySoundManager>::instance()->removeMusic(this);
}

void KyMusic::load(const KyString& path)
{
    if (path == m_requestedPath)
        return;
    Stop();

    // Stored as given, so that the next load of the same text is recognised.
    setPath(path);
    m_requestedPath = path;
    m_playPath = path;
    if (!KySingleton<KyCore>::instance()->recursiveSearch)
        KyResourceManager::findLanguageFile(path, &m_playPath);
}

bool KyMusic::openDecoder(const KyPath& path, KySoundStreamed& stream)
{
    return stream.open(path);
}

bool KyMusic::Play()
{
    if (IsPlaying())
        return true;
    KySoundManager* manager = KySingleton<KySoundManager>::instance();
    if (manager)
        manager->ready();
    // The names of a play that ended on its own or failed; its thread is
    // gone or going.
    endPlay();

    std::shared_ptr<Stream> play = std::make_shared<Stream>();
    Stream& s = *play;
    s.path = m_playPath;
    alGenBuffers(kBufferCount, s.buffers);
    alGenSources(1, &s.source);
    if (!openDecoder(m_playPath, s.decoder)) {
        s.releaseNames();
        return false;
    }
    m_format = chooseFormat(s.decoder);
    if (m_format == 0) {
        logPrint("[KyMusic::Play()] file name : %s error : %s\n", m_playPath.c_str(),
                 "Unsupported sample format.");
        s.decoder.close();
        s.releaseNames();
        return false;
    }
    s.format = m_format;
    s.rate = s.decoder.rate();
    s.frameBytes = u32(s.decoder.channels()) * (s.decoder.bits() / 8);
    s.clocked = manager && s.source != 0 && manager->followsClock();
    s.repeat = m_repeat.load();
    if (s.source != 0)
        alSourcef(s.source, AL_GAIN, m_volume);
    if (manager)
        manager->addMusic(this);
    s.playing = true;
    m_play = play;
    m_behindSince = 0;

    start();
    if (!hasThread()) {
        s.playing = false;
        return false;
    }
    return true;
}

u32 KyMusic::chooseFormat(KySoundStreamed& stream)
{
    u8 channels = stream.channels();
    u32 bits = stream.bits();
    if (bits != 8 && bits != 16)
        return 0;
    bool eight = bits == 8;
    ALenum format = 0;
    switch (channels) {
    case 1: format = eight ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16; break;
    case 2: format = eight ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16; break;
    case 4: format = alGetEnumValue(eight ? "AL_FORMAT_QUAD8" : "AL_FORMAT_QUAD16"); break;
    case 6: format = alGetEnumValue(eight ? "AL_FORMAT_51CHN8" : "AL_FORMAT_51CHN16"); break;
    default: break;
    }
    return format > 0 ? static_cast<u32>(format) : 0;
}

void KyMusic::endPlay()
{
    if (!m_play)
        return;
    Stream& s = *m_play;
    bool inRead = false;
    {
        KyMutexLock lock(s.mutex);
        s.stopped = true;
        inRead = s.busy;
        s.releaseNames();
        s.ready.clear();
        s.readyBytes = 0;
        s.playing = false;
        s.paused = false;
        KyOsThread::setSignal(s.wake);
    }
    // A thread between passes sees the stop at once; one inside a read
    // ends when the read does, on its own share of the state.
    if (inRead)
        detach();
    else
        wait();
    tellLog();
    m_play.reset();
    m_behindSince = 0;
}

void KyMusic::tellLog()
{
    if (!m_play)
        return;
    std::string told;
    {
        KyMutexLock lock(m_play->mutex);
        told.swap(m_play->told);
    }
    if (!told.empty())
        logPrint("%s", told.c_str());
}

void KyMusic::Stop()
{
    endPlay();
}

void KyMusic::Pause()
{
    if (!m_play)
        return;
    Stream& s = *m_play;
    KyMutexLock lock(s.mutex);
    if (s.source == 0)
        return;
    ALint state = 0;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourcePause(s.source);
        s.paused = true;
    } else if (state == AL_PAUSED) {
        alSourcePlay(s.source);
        s.paused = false;
    } else if (s.playing.load()) {
        // Not started yet, or between an underrun and its restart: the next
        // hand-over starts it only once the pause is undone.
        s.paused = !s.paused.load();
    }
}

void KyMusic::Volume(f32 volume)
{
    m_volume = volume;
    if (!m_play)
        return;
    Stream& s = *m_play;
    KyMutexLock lock(s.mutex);
    if (s.source != 0)
        alSourcef(s.source, AL_GAIN, volume);
}

bool KyMusic::isPaused()
{
    return m_play && m_play->playing.load() && m_play->paused.load();
}

bool KyMusic::IsPlaying()
{
    return m_play && m_play->playing.load();
}

void KyMusic::Repeat(bool repeat)
{
    m_repeat = repeat;
    if (m_play)
        m_play->repeat = repeat;
}

bool KyMusic::repeat()
{
    return m_repeat.load();
}

KyPath KyMusic::requestedPath()
{
    return m_requestedPath;
}

KyPath KyMusic::playPath()
{
    return m_playPath;
}

f32 KyMusic::volume()
{
    return m_volume;
}

u32 KyMusic::source()
{
    if (!m_play)
        return 0;
    KyMutexLock lock(m_play->mutex);
    return m_play->source;
}

u32 KyMusic::format()
{
    return m_format;
}

void KyMusic::Entry()
{
    // The share is taken first: from here on the thread uses nothing of the
    // music object, which a stop may leave behind while the thread reads.
    std::shared_ptr<Stream> play = m_play;
    if (play)
        play->stream();
}

void KyMusic::streamNow()
{
    if (!m_play)
        return;
    Stream& s = *m_play;
    KyMutexLock lock(s.mutex);
    if (s.stopped || !s.playing.load())
        return;
    const size_t before = s.ready.size();
    if (!s.feed())
        s.playing = false;
    if (s.clocked)
        s.unmixedQueued = s.unplayedFrames();
    if (s.ready.size() < before)
        KyOsThread::setSignal(s.wake);
}

bool KyMusic::streamBehind()
{
    bool behind = false;
    if (m_play) {
        Stream& s = *m_play;
        KyMutexLock lock(s.mutex);
        if (s.clocked && !s.stopped && s.playing.load() && !s.paused.load() && !s.ended && s.frameBytes != 0) {
            const u64 frames = s.unmixedQueued + s.readyBytes / s.frameBytes;
            behind = frames * 1000000u < kClockedLead * s.rate;
        }
    }
    if (!behind) {
        m_behindSince = 0;
        return false;
    }
    const u64 now = KyOsClock::realMicroseconds();
    if (m_behindSince == 0)
        m_behindSince = now;
    return now - m_behindSince < kMaxStreamWait;
}
