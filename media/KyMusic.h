#ifndef KY_MUSIC_H
#define KY_MUSIC_H

#include <atomic>
#include <memory>

#include "core/KyArray.h"
#include "core/KyICallback0Param.h"
#include "core/KyPath.h"
#include "core/KyResource.h"
#include "core/KyThread.h"
#include "media/KySoundStreamed.h"

// A long sound played by streaming: a thread of its own decodes the file
// chunk by chunk and four OpenAL buffers queued on one source are refilled
// with those chunks as they are played, one pass every 50 ms. The main
// thread controls it (play, stop, pause, volume, repeat); the sound manager
// fires onFinished once it has ended without repeating.
//
// Each play has a state of its own, shared by the music and its thread: the
// decoder (the thread's alone once it runs), the chunks decoded and not yet
// queued, the OpenAL names and the flags. Its mutex guards the OpenAL calls
// on the source and the hand-over of decoded chunks, and is never held
// across a decode, a file read or a sleep, so no call of the main thread
// waits for the disk. The questions of the frame (playing, paused, repeat)
// read atomics. A stop asks the thread to end: one between two passes ends
// at once and is waited for; one inside a read is left to end on its own,
// holding its share of the state and touching nothing else once it wakes.
//
// On a sound manager that mixes by the engine's clock, the thread only
// decodes, ahead of the mix; the manager's slices queue what it decoded
// (streamNow), so the main thread never decodes. A stream that has fallen
// behind the mix says the frame waits on it (KyFrameWait, through the
// manager), for kMaxStreamWait of real time at most.
class KyMusic : public KyResource, public KyThread {
public:
    // Number of buffers queued ahead on the source.
    static constexpr u32 kBufferCount = 4;
    // Pause between two passes of the streaming thread, in milliseconds.
    static constexpr u32 kPassInterval = 50;
    // Chunks a clocked stream keeps decoded beyond those queued, so that the
    // frames of a scripted run, which may mix far faster than real time,
    // seldom find it behind.
    static constexpr u32 kClockedAhead = 4;
    // A clocked stream holding less than this much sound not yet mixed
    // (microseconds) is behind: a scripted frame mixes a sixtieth of a
    // second, a tenth covers it six times over.
    static constexpr u64 kClockedLead = 100000;
    // The longest real time (microseconds) the frames wait for a stream that
    // is behind; a read that stalls longer is given up on, and the mix goes
    // on without the music until its chunks come.
    static constexpr u64 kMaxStreamWait = 3000000;

    KyMusic();
    // Stops the music and drops it from the sound manager's list.
    ~KyMusic() override;

    // Stores the path to play (nothing when it is the path already stored);
    // the file is looked for in the language folders. Stops a playing music.
    void load(const KyString& path) override;

    // Starts streaming from the start of the file at the stored volume and
    // registers the music with the sound manager. True at once when already
    // playing; false when the file cannot be opened or its sample layout has
    // no OpenAL format. The file's headers are read here, on the calling
    // thread; its samples only by the stream thread.
    bool Play();
    // Ends the play and frees the OpenAL names; never waits for a read or a
    // decode of the stream thread.
    void Stop();
    // Toggles between playing and paused; a pause lasts until the next Pause.
    // A pause asked while the music starts (before its first chunks have
    // made the source play, or while it restarts after an underrun) holds the
    // start: nothing is heard until the next Pause.
    void Pause();
    // Sets the gain (1.0 = full); kept for the next Play.
    void Volume(f32 volume);
    // A play under way stands paused (by Pause), its start held included.
    bool isPaused();
    // The playing flag: set by Play, cleared when the play has run out or
    // is stopped.
    bool IsPlaying();
    // Writes in the log what the stream thread logged since the last call
    // (the decoder's lines); the sound manager calls it once a frame.
    void tellLog();
    // Whether the stream starts again at the end of the file (true by default).
    void Repeat(bool repeat);
    bool repeat();

    // Hands the chunks the stream thread has decoded over to the source:
    // unqueues the buffers played, queues decoded chunks in their place,
    // starts the source and wakes the thread for more. A play that has run
    // out is no longer playing when it returns. Decodes and reads nothing.
    // The sound manager's clocked device calls it before each slice it
    // mixes.
    void streamNow();
    // Whether a clocked play has fallen behind its mix: playing, not paused,
    // its file not ended, and less than kClockedLead of sound decoded and not
    // yet mixed. Gives up (false) once it has been behind kMaxStreamWait of
    // real time, until it has caught up again. False on a device that is
    // not clocked.
    bool streamBehind();

    // The thread's work.
    void run() override { Entry(); }
    void Entry();

    // The path given to load, and the file actually played.
    KyPath requestedPath();
    KyPath playPath();
    f32 volume();
    // OpenAL names and format of the current play (0 when none).
    u32 source();
    u32 format();

    // Fired by the sound manager when the music has ended and does not repeat.
    KyArray<KyICallback0Param*> onFinished;

protected:
    // Opens the decoder of a new play on the calling thread; the stream
    // thread then decodes from it alone. False (with the decoder owner's
    // message) when no decoder accepts the file.
    virtual bool openDecoder(const KyPath& path, KySoundStreamed& stream);

private:
    struct Stream;

    // The OpenAL format for the open decoder's layout; 0 when none.
    static u32 chooseFormat(KySoundStreamed& stream);
    // Ends the current play, if any: the thread asked to stop and waited
    // for when it is between passes, left to end on its own when it is
    // inside a read; the names freed.
    void endPlay();

    KyPath m_requestedPath;
    KyPath m_playPath;
    std::atomic<bool> m_repeat;
    u32 m_format;
    f32 m_volume;
    // When the current play was first found behind its mix (real
    // microseconds), 0 while it is not.
    u64 m_behindSince;
    // The current play, shared with its thread; null before the first Play
    // and after a Stop.
    std::shared_ptr<Stream> m_play;
};

#endif
