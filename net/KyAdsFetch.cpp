#include "net/KyAdsFetch.h"

#include "core/KyCallback1Param.h"
#include "core/KyDirectory.h"
#include "core/KyFile.h"
#include "core/KyLog.h"
#include "net/KyAdsIndex.h"
#include "net/KyAdsSet.h"
#include "net/KySocketBase.h"
#include "os/KyOsSocket.h"

namespace {

const char* const kIndexName = "index.xml";
// The most an XML file of a set is fetched with its response header: more
// could never be read, so it is neither received nor written.
const u32 kMaxXmlResponse = KyAdsIndex::kMaxXmlBytes + 64u * 1024u;

} // namespace

KyAdsFetch::KyAdsFetch(KyAdsLane& lane)
    : m_lane(lane), m_state(Idle), m_end(NotEnded), m_roomChecked(false), m_started(0), m_listings(0)
{
    m_xmlAllowance.left = KyAdsIndex::kMaxXmlBytes;
    m_fileAllowance.left = KyAdsSet::allowanceFor(KyAdsSet::kMaxSetFiles);
}

KyAdsFetch::~KyAdsFetch()
{
    clear();
}

u64 KyAdsFetch::roomNeeded()
{
    return kRoomMargin + KyAdsIndex::kMaxXmlBytes + KyAdsSet::allowanceFor(KyAdsSet::kMaxSetFiles);
}

bool KyAdsFetch::start(const KyString& webLocation, const KyPath& tempFolder, const KyPath& prefix,
                       const FreeSpace& room, const KyWriteTicketPtr& mark, const KyString& markFile)
{
    u32 slash = 0;
    if (!webLocation.find(KyString("/"), &slash))
        return false;
    m_webLocation = webLocation;
    m_tempFolder = tempFolder;
    m_prefix = prefix;
    m_room = room;
    m_mark = mark;
    m_markFile = markFile;
    m_state = Preparing;
    // What an earlier fetch left goes, and the disk tells its room, before
    // anything is written. A set with its index stays: the run that left it
    // may have found it whole, and it is checked before a new one is fetched.
    const KyPath temp = m_tempFolder;
    m_lane.post([this, temp, room]() -> std::function<void()> {
        if (KyFile::exists(KyAdsSet::fileIn(temp, kIndexName)))
            return [this] { prepared(false, 0, true); };
        KyDirectory::removeAll(temp);
        u64 free = 0;
        const bool known = room && room(temp, free);
        return [this, known, free] { prepared(known, free, false); };
    });
    m_lookup.start(webLocation.substr(0, slash));
    return true;
}

void KyAdsFetch::prepared(bool known, u64 free, bool setLeft)
{
    if (m_state != Preparing)
        return;
    m_roomChecked = true;
    if (setLeft) {
        logPrint("[KyAds::update] %s holds the advert set of an earlier run, which is checked first: no advert set "
                 "is fetched in this run\n",
                 m_tempFolder.c_str());
        m_lookup.drop();
        m_state = Ended;
        m_end = SetLeft;
        return;
    }
    if (known && free < roomNeeded()) {
        logPrint("[KyAds::update] the disk of %s has %llu bytes free, fewer than the %llu an advert fetch leaves "
                 "free: no advert set is fetched\n",
                 m_tempFolder.c_str(), static_cast<unsigned long long>(free),
                 static_cast<unsigned long long>(roomNeeded()));
        m_lookup.drop();
        m_state = Ended;
        m_end = NoRoomToStart;
        return;
    }
    startDownloads();
}

void KyAdsFetch::startDownloads()
{
    if (m_state != Preparing || !m_roomChecked || !m_lookup.isDone() || (m_mark && !m_mark->done()))
        return;
    // A disk that cannot take the cache's mark takes no advert set either.
    if (m_mark && !m_mark->succeeded()) {
        logPrint("[KyAds::update] %s cannot be written: no advert set is fetched\n", m_markFile.c_str());
        m_state = Ended;
        m_end = NotMarked;
        return;
    }
    KyString name;
    u16 port = 0;
    KySocketBase::splitHostPort(m_lookup.host(), name, port);
    // A name that never resolves, or a dotted address, is the socket's to
    // answer at once; any other name needs the address looked up.
    if (!m_lookup.succeeded() && !KyOsSocket::answersAtOnce(name.c_str())) {
        logPrint("[KyAds::update] Unknown host : %s. Error : %d: no advert set is fetched\n", m_lookup.host().c_str(),
                 m_lookup.error());
        m_state = Ended;
        m_end = UnknownHost;
        return;
    }
    m_state = Downloading;
    makeDownload(KyString(kIndexName), true);
    startWaiting();
}

void KyAdsFetch::dropLookup()
{
    if (m_state != Preparing || !m_lookup.isStarted() || m_lookup.isDone())
        return;
    logPrint("[KyAds::update] %s was not looked up before the adverts ended: no advert set is fetched\n",
             m_lookup.host().c_str());
    m_lookup.drop();
    m_state = Ended;
    m_end = NotLookedUp;
}

KyHTTPDownloader* KyAdsFetch::makeDownload(const KyString& name, bool xml)
{
    KyHTTPDownloader* downloader = new KyHTTPDownloader;
    downloader->request.setField(KyString("filename"), name);
    downloader->location = m_webLocation + KyString("/index.php");
    downloader->file = KyAdsSet::fileIn(m_tempFolder, name);
    // Written, and made durable as it ends, on the lane, while the other
    // files still come: the set's check then reads files already on the disk.
    downloader->lane = &m_lane.lane();
    if (m_lookup.succeeded())
        downloader->request.setConnectHost(m_lookup.address());
    if (xml) {
        // XML files are read in turn, so that what they name is fetched.
        downloader->onSuccess.pushBack(kyNewCallback(this, &KyAdsFetch::onFileDownloaded, 0.0f));
        downloader->request.setMaxResponseSize(kMaxXmlResponse);
    }
    downloader->allowance = xml ? &m_xmlAllowance : &m_fileAllowance;
    downloader->onSuccess.pushBack(kyNewCallback(this, &KyAdsFetch::onDownloadEnded, 0.0f));
    downloader->onFailure.pushBack(kyNewCallback(this, &KyAdsFetch::onDownloadFailed, 0.0f));
    m_downloaders.pushBack(downloader);
    return downloader;
}

void KyAdsFetch::startWaiting()
{
    if (m_state != Downloading || m_end != NotEnded)
        return;
    u32 running = 0;
    for (u32 i = 0; i < m_started; ++i)
        running += m_downloaders[i]->isFinished() ? 0 : 1;
    while (running < kMaxRunningDownloads && m_started < m_downloaders.count()) {
        KyHTTPDownloader* downloader = m_downloaders[m_started++];
        // Each file is made only while the set's allowance left and the
        // margin stay free.
        const u64 needed = kRoomMargin + m_xmlAllowance.left + m_fileAllowance.left;
        const FreeSpace room = m_room;
        const KyPath file = downloader->file;
        downloader->roomCheck = [room, file, needed] {
            u64 free = 0;
            return !room || !room(file, free) || free >= needed;
        };
        downloader->start();
        ++running;
    }
}

bool KyAdsFetch::onFileDownloaded(KyHTTPDownloader& downloader)
{
    ++m_listings;
    const KyPath temp = m_tempFolder;
    const KyPath prefix = m_prefix;
    const KyPath file = downloader.file;
    m_lane.post([this, temp, prefix, file]() -> std::function<void()> {
        const KyAdsSet found(temp, prefix, file);
        const bool tooMany = found.namesTooMany();
        const bool foreign = !found.isSelfContained();
        KyArray<KyString> names;
        names.copy(found.names());
        return [this, file, tooMany, foreign, names] {
            --m_listings;
            // Too many names, or a page that holds or names what no advert
            // page may (its reading said what): such a set is never whole,
            // and nothing more of it is fetched.
            if (tooMany || foreign) {
                if (tooMany)
                    logPrint("[KyAds::onFileDownloaded] %s names more than %u files: the advert set is refused\n",
                             file.c_str(), KyAdsSet::kMaxSetFiles);
                endWith(RefusedSet);
                return;
            }
            if (m_state != Downloading)
                return;
            for (u32 i = 0; i < names.count(); ++i) {
                bool known = false;
                for (u32 j = 0; j < m_downloaders.count() && !known; ++j)
                    known = m_downloaders[j]->request.field(KyString("filename")) == names[i];
                if (known)
                    continue;
                if (m_downloaders.count() >= KyAdsSet::kMaxSetFiles) {
                    logPrint("[KyAds::onFileDownloaded] more than %u files in the advert set: %s is not fetched\n",
                             KyAdsSet::kMaxSetFiles, names[i].c_str());
                    break;
                }
                makeDownload(names[i], KyAdsIndex::isXmlName(names[i]));
            }
            startWaiting();
        };
    });
    return false;
}

bool KyAdsFetch::onDownloadEnded(KyHTTPDownloader&)
{
    // The next download takes its place at once.
    startWaiting();
    return false;
}

bool KyAdsFetch::onDownloadFailed(u32)
{
    // Called from inside the socket pump: the fetch ends between frames.
    if (m_xmlAllowance.passed || m_fileAllowance.passed)
        endWith(PassedAllowance);
    for (u32 i = 0; i < m_downloaders.count(); ++i) {
        if (m_downloaders[i]->failedForRoom())
            endWith(NoRoom);
    }
    endWith(Failed);
    m_lane.wake();
    return false;
}

void KyAdsFetch::endWith(End cause)
{
    if (cause > m_end)
        m_end = cause;
}

void KyAdsFetch::endFetch()
{
    switch (m_end) {
    case PassedAllowance:
        logPrint("[KyAds::onFileDownloaded] the files of the advert set pass what a set may hold: the advert set "
                 "downloaded into %s is refused\n",
                 m_tempFolder.c_str());
        break;
    case NoRoom:
        logPrint("[KyAds::update] the disk of %s is full: the advert fetch ends\n", m_tempFolder.c_str());
        break;
    case RefusedSet:
        logPrint("[KyAds::onFileDownloaded] the advert set downloaded into %s is refused\n", m_tempFolder.c_str());
        break;
    default:
        logPrint("[KyAds::update] a file of the advert set could not be fetched: the advert set downloaded into %s "
                 "is removed\n",
                 m_tempFolder.c_str());
        break;
    }
    cancelDownloads();
    m_state = Ended;
    const KyPath temp = m_tempFolder;
    m_lane.post([temp]() -> std::function<void()> {
        KyDirectory::removeAll(temp);
        return nullptr;
    });
}

void KyAdsFetch::cancelDownloads()
{
    for (u32 i = 0; i < m_downloaders.count(); ++i) {
        if (!m_downloaders[i]->isFinished())
            m_downloaders[i]->request.cancel();
    }
}

bool KyAdsFetch::downloading() const
{
    if (m_listings > 0)
        return true;
    for (u32 i = 0; i < m_downloaders.count(); ++i) {
        if (!m_downloaders[i]->isFinished())
            return true;
    }
    return false;
}

bool KyAdsFetch::isRunning() const
{
    return m_state == Preparing || (m_state == Downloading);
}

void KyAdsFetch::onFrame()
{
    startDownloads();
    if (m_state == Downloading && m_end != NotEnded)
        endFetch();
    startWaiting();
    // Once every download has ended, what they fetched is the owner's to
    // check.
    if (m_state == Downloading && !downloading())
        m_state = Fetched;
}

void KyAdsFetch::clear()
{
    m_lookup.drop();
    for (u32 i = 0; i < m_downloaders.count(); ++i)
        delete m_downloaders[i];
    m_downloaders.clear();
    m_started = 0;
}
