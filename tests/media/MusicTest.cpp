/*
 * Tests KyMusic streaming playback against OpenAL and the KySoundManager singleton. Each test
 * loads a tone file generated into a temporary folder, plays it, and checks the source state,
 * gain, format, the manager's musics list and the onFinished signal. Finished signals and removals
 * from the list are observed only after manager->update(). Playback runs in real time, so ends are
 * awaited with waitFor rather than fixed sleeps.
 */
#include <AL/al.h>

#include <gtest/gtest.h>

#include "core/KyCallback0Param.h"
#include "core/KyCore.h"
#include "core/KySingleton.h"
#include "media/KyMusic.h"
#include "media/KySoundManager.h"
#include "os/KyOsLog.h"
#include "tests/media/SoundTestSupport.h"
#include "tests/support/StdoutCapture.h"

using SoundTest::put;
using SoundTest::toneOgg;
using SoundTest::toneWav;
using SoundTest::waitFor;

namespace {

// Returns 0 when the music holds no source, as after Stop or before Play, so the state name 0 is
// never queried and comparisons with AL_PLAYING or AL_PAUSED simply fail.
ALint sourceState(KyMusic& music)
{
    ALint state = 0;
    if (music.source())
        alGetSourcei(music.source(), AL_SOURCE_STATE, &state);
    return state;
}

// Counts matches rather than testing membership, so a music listed twice after a replay shows as
// 2, not 1.
u32 listed(KySoundManager* manager, KyMusic* music)
{
    u32 n = 0;
    for (KyList<KyMusic*>::iterator it = manager->musics.begin(); it != manager->musics.end(); ++it)
        n += *it == music ? 1 : 0;
    return n;
}

// Counts the finished signals of one music and does what a test asks in them.
struct FinishedListener {
    int calls = 0;
    KyMusic* toDelete = nullptr;
    KyMusic* toPlay = nullptr;
    KyMusic* toStop = nullptr;

    // Actions run in the order stop, play, delete, so a listener can stop one music and replay its
    // own before any deletion.
    bool onFinished()
    {
        ++calls;
        if (toStop)
            toStop->Stop();
        if (toPlay)
            toPlay->Play();
        if (toDelete) {
            // toDelete is cleared before the delete, so a second signal to this listener cannot
            // delete the same music twice.
            KyMusic* doomed = toDelete;
            toDelete = nullptr;
            delete doomed;
        }
        return false;
    }

    void listen(KyMusic& music)
    {
        music.onFinished.pushBack(kyNewCallback(this, &FinishedListener::onFinished));
    }
};

class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = KySingleton<KySoundManager>::instance();
        ASSERT_NE(nullptr, manager);
        // The 3 s stereo file outlasts every step of a test, the 0.3 s mono one runs out quickly,
        // and the WAV gets an empty sample list: a header with no frames.
        longOgg = put(dir, "long.ogg", toneOgg(2, 22050, 3.0));
        shortOgg = put(dir, "short.ogg", toneOgg(1, 22050, 0.3));
        emptyWav = put(dir, "empty.wav", SoundWriters::makeWav(2, 22050, 16, {}));
    }
    // KyCore is a singleton that outlives each test, so the language one test sets to "fr" or "de"
    // is put back here.
    void TearDown() override { KySingleton<KyCore>::instance()->setLanguage("en"); }

    KySoundManager* manager = nullptr;
    TempDir dir;
    std::string longOgg, shortOgg, emptyWav;
};

} // namespace

TEST_F(Music, PlaysPausesResumesAndStops)
{
    KyMusic music;
    EXPECT_TRUE(music.repeat());
    EXPECT_FALSE(music.IsPlaying());
    music.load(longOgg.c_str());
    EXPECT_EQ(longOgg, music.requestedPath().c_str());
    EXPECT_EQ(longOgg, music.path().c_str());

    ASSERT_TRUE(music.Play());
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(static_cast<u32>(AL_FORMAT_STEREO16), music.format());
    EXPECT_EQ(1u, listed(manager, &music));
    ASSERT_TRUE(waitFor([&] { return sourceState(music) == AL_PLAYING; }));
    u32 source = music.source();
    // Play on a playing music returns true and keeps the same source name.
    EXPECT_TRUE(music.Play()); // already playing: nothing changes
    EXPECT_EQ(source, music.source());

    music.Volume(0.5f);
    ALfloat gain = 0;
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(0.5f, gain);

    // A pause lasts over several passes of the streaming thread.
    music.Pause();
    EXPECT_EQ(AL_PAUSED, sourceState(music));
    // Four passes of the streaming thread give it time to restart a paused source, if it were
    // going to.
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * KyMusic::kPassInterval));
    EXPECT_EQ(AL_PAUSED, sourceState(music));
    // A paused music still counts as playing.
    EXPECT_TRUE(music.IsPlaying());
    // Pause toggles: this second call resumes the source.
    music.Pause();
    EXPECT_EQ(AL_PLAYING, sourceState(music));

    music.Stop();
    EXPECT_FALSE(music.IsPlaying());
    // Stop releases the source name, so source() reads 0.
    EXPECT_EQ(0u, music.source());
    // Stopped with repeat on: still listed, never signalled.
    FinishedListener listener;
    listener.listen(music);
    manager->update();
    EXPECT_EQ(0, listener.calls);
    EXPECT_EQ(1u, listed(manager, &music));

    // Played again: from the start with new names, still listed once.
    ASSERT_TRUE(music.Play());
    EXPECT_NE(0u, music.source());
    EXPECT_FLOAT_EQ(0.5f, music.volume());
    EXPECT_EQ(1u, listed(manager, &music));
}

TEST_F(Music, VolumeSetBeforePlayIsApplied)
{
    KyMusic music;
    music.Volume(0.25f);
    music.load(shortOgg.c_str());
    ASSERT_TRUE(music.Play());
    ALfloat gain = 0;
    alGetSourcef(music.source(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(0.25f, gain);
}

TEST_F(Music, RunsOutWithoutRepeatAndSignalsOnce)
{
    KyMusic music;
    FinishedListener listener;
    listener.listen(music);
    music.Repeat(false);
    EXPECT_FALSE(music.repeat());
    music.load(shortOgg.c_str());
    ASSERT_TRUE(music.Play());
    // An update while the music still plays gives no signal.
    manager->update();
    EXPECT_EQ(0, listener.calls);
    ASSERT_TRUE(waitFor([&] { return !music.IsPlaying(); }));
    // The first update after the end signals once and drops the music from the list; the update
    // after that signals nothing more.
    manager->update();
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(0u, listed(manager, &music));
    manager->update();
    EXPECT_EQ(1, listener.calls);
}

TEST_F(Music, RepeatLoopsPastTheEndOfTheFile)
{
    // Mixed by the clock, a second of frames over a tenth of a second of
    // file: it starts again each time and is heard in every frame.
    std::string tiny = put(dir, "tiny.ogg", toneOgg(1, 22050, 0.1));
    SoundTest::ClockedDevice device;
    KyMusic music;
    music.load(tiny.c_str());
    ASSERT_TRUE(music.Play());
    // "<< frame" names the frame that failed. A peak above 1000 in every frame shows that no frame
    // fell silent while the file restarted.
    for (int frame = 0; frame < 60; ++frame) {
        device.frame();
        ASSERT_TRUE(music.IsPlaying()) << frame;
        ASSERT_EQ(AL_PLAYING, sourceState(music)) << frame;
        ASSERT_GT(device.manager->takePeak(), 1000u) << frame;
    }
    music.Stop();
}

// The stream thread never writes the log itself (a file, whose lock it
// would hold across the disk's write while the frame waits to log): the
// frames write what its decoder said.
TEST_F(Music, TheStreamThreadsLogLinesAreWrittenByTheFrames)
{
    std::string wave = put(dir, "tone.wav", toneWav(1, 22050, 0.5));
    SoundTest::ClockedDevice device;
    KyMusic music;
    music.load(wave.c_str());
    ASSERT_TRUE(music.Play());
    std::string told;
    {
        // The capture covers only the frames, not Play, so the decoder line found below was
        // written during a frame.
        KyOsLog::Capture frames(told);
        for (int frame = 0; frame < 10; ++frame)
            device.frame();
    }
    music.Stop();
    EXPECT_NE(told.find("[KyWav::decode(u8** buffer, size_t& bufferSize)] Not yet tested.\n"), std::string::npos);
}

TEST_F(Music, FileWithoutSamplesEndsEvenWithRepeat)
{
    KyMusic music;
    music.load(emptyWav.c_str());
    StdoutCapture log;
    ASSERT_TRUE(music.Play());
    EXPECT_TRUE(waitFor([&] { return !music.IsPlaying(); }));
    // Repeat on: listed, not signalled.
    FinishedListener listener;
    listener.listen(music);
    manager->update();
    EXPECT_EQ(0, listener.calls);
    EXPECT_EQ(1u, listed(manager, &music));
}

TEST_F(Music, ReplaysAfterAnEndOrAFailureLeakNoSources)
{
    // More plays than the device has sources: names of earlier plays must go.
    KyMusic music;
    music.Repeat(false);
    music.load(emptyWav.c_str());
    StdoutCapture log;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(music.Play()) << i;
        ASSERT_NE(0u, music.source()) << i;
        ASSERT_TRUE(waitFor([&] { return !music.IsPlaying(); })) << i;
    }
    KyMusic broken;
    broken.load(put(dir, "three.wav", toneWav(3, 8000, 0.05)).c_str());
    // A 3-channel WAV fails in Play. These 300 failures must also give back the names they took.
    for (int i = 0; i < 300; ++i)
        ASSERT_FALSE(broken.Play());
    // The device still has most of its sources free.
    ALuint probe[200];
    alGetError();
    // Succeeds only if the plays above leaked no more than the device can spare beside 200 new
    // sources.
    alGenSources(200, probe);
    ASSERT_EQ(AL_NO_ERROR, alGetError());
    alDeleteSources(200, probe);
}

TEST_F(Music, SampleFormatFollowsTheFile)
{
    KyMusic music;
    music.Repeat(false);
    std::string eight = put(dir, "eight.wav",
                            SoundWriters::makeWav(1, 11025, 8,
                                                  SoundWriters::sineU8(1, 11025, 2000, 440, 100)));
    music.load(eight.c_str());
    {
        StdoutCapture log;
        ASSERT_TRUE(music.Play());
        EXPECT_EQ(static_cast<u32>(AL_FORMAT_MONO8), music.format());
        EXPECT_TRUE(waitFor([&] { return !music.IsPlaying(); }));
    }

    std::string six = put(dir, "six.ogg", toneOgg(6, 22050, 0.2));
    music.load(six.c_str());
    ASSERT_TRUE(music.Play());
    // The 5.1 format is an extension enum missing from core al.h, so it is looked up by name.
    EXPECT_EQ(static_cast<u32>(alGetEnumValue("AL_FORMAT_51CHN16")), music.format());
    music.Stop();

    // Three channels and 24-bit samples are both refused. Each must leave the music unplayed,
    // unlisted, and logged with the exact message.
    for (const char* name : {"three.wav", "deep.wav"}) {
        std::string path = std::string(name) == "deep.wav"
                               ? put(dir, name, SoundWriters::makeWav(2, 8000, 24,
                                                                      SoundWriters::Bytes(600, 1)))
                               : put(dir, name, toneWav(3, 8000, 0.05));
        KyMusic odd;
        odd.load(path.c_str());
        StdoutCapture log;
        EXPECT_FALSE(odd.Play());
        EXPECT_FALSE(odd.IsPlaying());
        EXPECT_EQ(0u, listed(manager, &odd));
        EXPECT_EQ("[KyMusic::Play()] file name : " + path + " error : Unsupported sample format.\n",
                  log.text());
    }
}

TEST_F(Music, MissingFileDoesNotPlay)
{
    KyMusic music;
    music.load(dir.file("missing.ogg").c_str());
    StdoutCapture log;
    // A missing file makes Play return false without taking a source or joining the list.
    EXPECT_FALSE(music.Play());
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(0u, music.source());
    EXPECT_EQ(0u, listed(manager, &music));
    EXPECT_NE(std::string::npos, log.text().find("[KySoundStreamed::open(const KyString& filename)] "
                                                 "can't open file : "));
}

TEST_F(Music, LoadStoresThePathAndFindsTheLanguageFile)
{
    // Only fr and en folders exist. A language without a folder must fall back to en, as the last
    // check shows.
    put(dir, "music/fr/theme.ogg", toneOgg(1, 8000, 0.2));
    put(dir, "music/en/theme.ogg", toneOgg(1, 8000, 0.2));
    std::string theme = dir.file("music/theme.ogg");
    KySingleton<KyCore>::instance()->setLanguage("fr");

    KyMusic music;
    music.load(theme.c_str());
    EXPECT_EQ(theme, music.requestedPath().c_str());
    EXPECT_EQ(dir.file("music/fr/theme.ogg"), music.playPath().c_str());
    ASSERT_TRUE(music.Play());

    // The same path again changes nothing; another one stops the music.
    music.load(theme.c_str());
    EXPECT_TRUE(music.IsPlaying());
    KySingleton<KyCore>::instance()->setLanguage("de");
    music.load(longOgg.c_str());
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(longOgg, music.playPath().c_str());
    // With "de" set and no de folder, the en copy is chosen.
    music.load(theme.c_str());
    EXPECT_EQ(dir.file("music/en/theme.ogg"), music.playPath().c_str());
}

TEST_F(Music, ListenersMayStopPlayOrDeleteMusicsDuringTheUpdate)
{
    KyMusic* a = new KyMusic();
    KyMusic* b = new KyMusic();
    KyMusic* c = new KyMusic();
    KyMusic* d = new KyMusic();
    FinishedListener la, lb, lc, ld;
    // Each music is played then stopped with repeat off, so all four are listed and each is due to
    // signal at the next update.
    for (KyMusic* m : {a, b, c, d}) {
        m->Repeat(false);
        m->load(longOgg.c_str());
        ASSERT_TRUE(m->Play());
        m->Stop();
    }
    la.listen(*a);
    lb.listen(*b);
    lc.listen(*c);
    ld.listen(*d);
    la.toDelete = b; // a deletes the next music in the list
    lc.toDelete = c; // c deletes itself
    ld.toPlay = d;   // d plays again
    ld.toStop = a;   // and stops one already handled

    // The update reaches a, b, c, d in turn. a deletes b before b is reached, so b never signals.
    // c deletes itself. d plays itself again and stops a. Afterwards only d is listed.
    manager->update();
    EXPECT_EQ(1, la.calls);
    EXPECT_EQ(0, lb.calls);
    EXPECT_EQ(1, lc.calls);
    EXPECT_EQ(1, ld.calls);
    EXPECT_EQ(0u, listed(manager, a));
    EXPECT_EQ(1u, listed(manager, d));
    EXPECT_EQ(1u, manager->musics.count());
    EXPECT_TRUE(d->IsPlaying());

    ld.toPlay = nullptr;
    ld.toStop = nullptr;
    // With d stopped and no action left, the next update signals d a second time and empties the
    // list.
    d->Stop();
    manager->update();
    EXPECT_EQ(2, ld.calls);
    EXPECT_TRUE(manager->musics.isEmpty());
    delete a;
    delete d;
}

TEST_F(Music, ManagerTeardownStopsAndDropsItsMusics)
{
    KyMusic music;
    music.load(longOgg.c_str());
    ASSERT_TRUE(music.Play());
    // Destroying the singleton stops its musics and releases their sources. The new instance
    // starts with an empty list and takes the music back on Play.
    KySingleton<KySoundManager>::destroy();
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(0u, music.source());

    manager = KySingleton<KySoundManager>::instance();
    EXPECT_TRUE(manager->musics.isEmpty());
    ASSERT_TRUE(music.Play());
    EXPECT_EQ(1u, listed(manager, &music));
}

TEST_F(Music, DestroyedMusicLeavesTheList)
{
    KyMusic* music = new KyMusic();
    music->load(longOgg.c_str());
    ASSERT_TRUE(music->Play());
    music->Stop();
    ASSERT_TRUE(music->Play());
    EXPECT_EQ(1u, listed(manager, music));
    // listed compares pointers only and never dereferences them, so it can check the freed
    // address; the destructor must have taken the music off the list.
    delete music;
    EXPECT_EQ(0u, listed(manager, music));
}
