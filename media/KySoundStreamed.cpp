/*
 * Holds at most one sound decoder and owns it: open and adopt each delete the current one before
 * taking another, and close and the destructor delete it. The forwarders call through the pointer
 * without a check, so they need an open decoder.
 */
#include "media/KySoundStreamed.h"

#include "core/KyLog.h"
#include "core/KyString.h"
#include "media/KyISound.h"

KySoundStreamed::KySoundStreamed()
    : m_sound(nullptr)
{
}

KySoundStreamed::~KySoundStreamed()
{
    close();
}

void KySoundStreamed::close()
{
    delete m_sound;
    m_sound = nullptr;
}

void KySoundStreamed::adopt(KyISound* sound)
{
    close();
    m_sound = sound;
}

bool KySoundStreamed::open(const KyString& filename)
{
    close();

    // A null result leaves the stream closed, and open returns false.
    m_sound = KyISound::openAny(filename);
    if (m_sound)
        return true;

    logPrint("[KySoundStreamed::open(const KyString& filename)] can't open file : %s. File type may "
             "not be supported.\n",
             filename.c_str());
    return false;
}

bool KySoundStreamed::decode(u8** buffer, size_t& size)
{
    return m_sound->decode(buffer, size);
}

u32 KySoundStreamed::rate()
{
    return m_sound->rate();
}

u8 KySoundStreamed::channels()
{
    return m_sound->channels();
}

u32 KySoundStreamed::bits()
{
    return m_sound->bits();
}
