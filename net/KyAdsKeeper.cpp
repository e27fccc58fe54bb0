#include "net/KyAdsKeeper.h"

#include "core/KyCallback1Param.h"
#include "core/KyCore.h"
#include "core/KyDirectory.h"
#include "core/KyFile.h"
#include "core/KyLog.h"
#include "core/KyXmlDocument.h"
#include "net/KyAdsFolders.h"
#include "net/KyAdsIndex.h"
#include "os/KyOsLog.h"

#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <ctime>
#include <string>
#include <utility>

const char* const KyAdsKeeper::kCacheFile = "Backup/KyCache.xml";

namespace {

const char* const kIndexName = "index.xml";

s64 now()
{
    return static_cast<s64>(std::time(nullptr));
}

TiXmlElement* findOrCreate(TiXmlNode* parent, const char* name)
{
    TiXmlElement* element = parent->FirstChildElement(name);
    if (!element)
        element = parent->InsertEndChild(TiXmlElement(name))->ToElement();
    return element;
}

s32 intAttribute(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    if (!text)
        return 0;
    long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<s32>(value);
}

void setIntAttribute(TiXmlElement* element, const char* name, s64 value)
{
    KyString text;
    text.format("%d", static_cast<int>(value));
    element->SetAttribute(name, text.c_str());
}

// The jobs of the lane: each takes its folders by value and touches
// nothing of the keeper.

// Copies the shipped set of the system language (or English) into the
// local folder; false when it names nothing.
bool copyDefaultSet(const KyPath& defaultFolder, const KyPath& localFolder)
{
    KyString language = KyCore::systemLanguage();
    KyPath index = KyAdsSet::fileIn(KyAdsSet::fileIn(defaultFolder, language), kIndexName);
    if (!KyFile::exists(index)) {
        language = "en";
        index = KyAdsSet::fileIn(KyAdsSet::fileIn(defaultFolder, language), kIndexName);
    }
    const KyPath source = KyAdsSet::fileIn(defaultFolder, language);
    const KyAdsSet shipped(source, localFolder, index);
    if (shipped.names().isEmpty())
        return false;
    // Copied beside the local set and moved into its place whole: a copy
    // cut short never stands as the local set.
    if (!KyAdsFolders::copyIn(source, localFolder, shipped.names())) {
        logPrint("[KyAds::next] the shipped advert set could not be copied into %s\n", localFolder.c_str());
        return false;
    }
    return true;
}

// The local set read, refilled from the shipped one first when it is not
// showable; changed tells whether the local folder was written.
KyAdsSet readLocal(const KyPath& localFolder, const KyPath& defaultFolder, bool& changed)
{
    changed = false;
    KyAdsSet local(localFolder, localFolder);
    if (local.isShowable() || !copyDefaultSet(defaultFolder, localFolder))
        return local;
    changed = true;
    return KyAdsSet(localFolder, localFolder);
}

} // namespace

KyAdsKeeper::KyAdsKeeper(KyWorkerPool& pool, std::function<void()> wake)
    : cacheValidity(kDefaultCacheValidity)
    , freeSpace(&KyFile::freeSpace)
    , m_lastFetchTime(0)
    , m_timeKnown(false)
    , m_previousTime(0)
    , m_previousKnown(false)
    , m_corrupted(false)
    , m_localReadings(0)
    , m_localTaken(true)
    , m_localChanged(false)
    , m_check(pool)
    , m_verdict(Unchecked)
    , m_lane(pool, std::move(wake))
    , m_fetch(m_lane)
{
}

KyAdsKeeper::~KyAdsKeeper()
{
    m_fetch.clear();
    m_check.cancel();
    // A set found whole is moved in by the lane after what is queued there
    // (its staging among it), and the end waits a moment for the renames;
    // a move the end cuts is finished by the next start.
    if ((m_verdict == Whole || m_verdict == Staging) && m_localFolder.length() > 0) {
        const KyPath local = m_localFolder;
        // What the move logs is written here once it has ended: a worker
        // the end leaves behind writes nothing.
        std::shared_ptr<std::string> told = std::make_shared<std::string>();
        m_lane.lane().post([local, told] {
            KyOsLog::Capture capture(*told);
            if (!KyAdsFolders::commit(local))
                logPrint("[KyAds::commit] the advert set could not be moved whole into %s\n", local.c_str());
        });
        if (m_lane.finish(kEndCommitWait) && !told->empty())
            logPrint("%s", told->c_str());
        m_verdict = Committed;
    }
    writeCache();
}

bool KyAdsKeeper::update(const KyString& localFolder, const KyString& tempFolder, const KyString& defaultFolder,
                         const KyString& webLocation)
{
    m_localFolder = KyPath(localFolder);
    m_tempFolder = KyPath(tempFolder);
    m_defaultFolder = KyPath(defaultFolder);
    m_webLocation = webLocation;

    KyXmlDocument cache;
    if (!KyAdsIndex::loadDocument(kCacheFile, cache))
        cache = KyXmlDocument();
    TiXmlElement* ads = findOrCreate(&cache, "KyAds");

    // Before anything reads a set: what a cut move of folders left is
    // finished or undone, so that the local folder holds one whole set.
    const KyPath local = m_localFolder;
    m_lane.post([local]() -> std::function<void()> {
        KyAdsFolders::repair(local);
        return nullptr;
    });

    TiXmlElement* corrupted = ads->FirstChildElement("corrupted");
    if (corrupted && intAttribute(corrupted, "value") > 0) {
        // The last run ended while it fetched: nothing is fetched or shown
        // in this one. What it left is checked meanwhile, so that a set
        // that is not whole goes.
        m_corrupted = true;
        startCheck();
        return false;
    }
    corrupted = findOrCreate(ads, "corrupted");
    corrupted->SetAttribute("value", "1");
    // Written in the background; the fetch waits for it to be made.
    const KyWriteTicketPtr mark = saveCache(cache);

    readLocalSet();
    if (const TiXmlElement* time = ads->FirstChildElement("time")) {
        m_lastFetchTime = readTime(time);
        m_timeKnown = true;
        s64 age = now() - m_lastFetchTime;
        // A fetch time in the future (the clock was put back) is stale.
        if (age >= 0 && age < s64(cacheValidity)) {
            // A set an earlier run downloaded (or did not finish checking)
            // is checked while the splashes show.
            startCheck();
            return true;
        }
    }
    m_corrupted = false;
    if (!m_fetch.start(webLocation, m_tempFolder, m_localFolder, freeSpace, mark, KyString(kCacheFile)))
        return false;
    m_previousTime = m_lastFetchTime;
    m_previousKnown = m_timeKnown;
    m_lastFetchTime = now();
    m_timeKnown = true;
    return true;
}

void KyAdsKeeper::readLocalSet()
{
    ++m_localReadings;
    const KyPath local = m_localFolder;
    const KyPath shipped = m_defaultFolder;
    m_lane.post([this, local, shipped]() -> std::function<void()> {
        bool changed = false;
        KyAdsSet set = readLocal(local, shipped, changed);
        return [this, set, changed] {
            --m_localReadings;
            m_localSet = set;
            m_localTaken = false;
            m_localChanged = m_localChanged || changed;
        };
    });
}

bool KyAdsKeeper::takeLocalSet(KyAdsSet& set, bool& changed)
{
    if (m_localTaken || m_localReadings > 0)
        return false;
    set = m_localSet;
    changed = m_localChanged;
    m_localTaken = true;
    m_localChanged = false;
    return true;
}

bool KyAdsKeeper::isFetching() const
{
    return m_fetch.isRunning() || m_lane.waiting() > 0 || m_verdict == Reading || m_verdict == Checking ||
           m_verdict == Staging || m_verdict == Committing;
}

void KyAdsKeeper::listFiles(const KyString& xmlPath, const KyString& root, KyArray<KyString>& names)
{
    const KyAdsSet found(root, m_localFolder, xmlPath);
    for (const KyString& name : found.names()) {
        if (!names.contains(name))
            names.pushBack(name);
    }
}

bool KyAdsKeeper::isComplete(const KyString& indexPath)
{
    return KyAdsSet(KyPath(indexPath).directory(), m_localFolder, indexPath).isComplete();
}

void KyAdsKeeper::startCheck()
{
    m_verdict = Reading;
    const KyPath temp = m_tempFolder;
    const KyPath local = m_localFolder;
    m_lane.post([this, temp, local]() -> std::function<void()> {
        if (!KyFile::exists(KyAdsSet::fileIn(temp, kIndexName))) {
            // Leftovers without an index are no set.
            KyDirectory::removeAll(temp);
            return [this] { m_verdict = Incomplete; };
        }
        // Its files were made durable as they were downloaded.
        const KyAdsSet found(temp, local);
        if (!found.isShowable(true)) {
            logPrint("[KyAds::commit] the advert set in %s is not whole: it is removed\n", temp.c_str());
            KyDirectory::removeAll(temp);
            return [this] { m_verdict = Incomplete; };
        }
        return [this, found] {
            if (m_verdict != Reading)
                return;
            // The set moved into place is the one checked.
            m_checked = found;
            m_check.start(found.pictures(), false, KyAdsSet::kMaxPictureSide, KyAdsSet::kMaxSetPixels,
                          found.byteAllowance());
            m_verdict = Checking;
        };
    });
}

void KyAdsKeeper::takeCheck()
{
    if (m_verdict != Checking || !m_check.isDone())
        return;
    const std::string log = m_check.log();
    if (!log.empty())
        logPrint("%s", log.c_str());
    const bool whole = m_check.isWhole();
    const KyString failure = m_check.failure();
    m_check.cancel();
    if (!whole) {
        // The downloads have ended: such a set never becomes whole, and is
        // not checked again at every start.
        logPrint("[KyAds::isWhole] %s\n", failure.c_str());
        logPrint("[KyAds::commit] the advert set downloaded into %s is refused\n", m_tempFolder.c_str());
        const KyPath temp = m_tempFolder;
        m_lane.post([temp]() -> std::function<void()> {
            KyDirectory::removeAll(temp);
            return nullptr;
        });
        m_verdict = Refused;
        return;
    }
    // Found whole: the set alone, in a folder of its own, waits for its
    // commit; from there no cut end loses it.
    m_verdict = Staging;
    const KyPath temp = m_tempFolder;
    const KyPath local = m_localFolder;
    KyArray<KyString> names;
    names.copy(m_checked.names());
    m_lane.post([this, temp, local, names]() -> std::function<void()> {
        const bool staged = KyAdsFolders::stage(temp, local, names);
        if (!staged)
            logPrint("[KyAds::commit] the advert set could not be moved whole into %s\n",
                     KyAdsFolders::checkedFolder(local).c_str());
        return [this, staged] {
            if (m_verdict == Staging)
                m_verdict = staged ? Whole : Incomplete;
        };
    });
}

void KyAdsKeeper::takeFetch()
{
    if (m_verdict != Unchecked)
        return;
    if (m_fetch.state() == KyAdsFetch::Fetched) {
        // Once every download has ended, what they fetched is checked.
        startCheck();
    } else if (m_fetch.state() == KyAdsFetch::Ended) {
        m_verdict = Refused;
        const KyAdsFetch::End end = m_fetch.end();
        if (end == KyAdsFetch::NoRoomToStart || end == KyAdsFetch::NotMarked || end == KyAdsFetch::SetLeft) {
            // Not fetched: the next start asks again.
            m_lastFetchTime = m_previousTime;
            m_timeKnown = m_previousKnown;
        }
        // The set an earlier run left is checked, and taken when whole.
        if (end == KyAdsFetch::SetLeft)
            startCheck();
    }
}

bool KyAdsKeeper::onFrame()
{
    m_lane.take();
    // With no thread to be had, the frames run the lane, a job a frame.
    m_lane.step();
    m_fetch.onFrame();
    takeFetch();
    // With no thread to be had, the frames check the pictures, one a frame.
    if (m_verdict == Checking)
        m_check.step();
    takeCheck();
    return isFetching() || m_localReadings > 0;
}

bool KyAdsKeeper::commit()
{
    if (m_verdict != Whole)
        return false;
    m_verdict = Committing;
    ++m_localReadings;
    const KyPath local = m_localFolder;
    const KyPath shipped = m_defaultFolder;
    m_lane.post([this, local, shipped]() -> std::function<void()> {
        const bool moved = KyAdsFolders::commit(local);
        if (!moved)
            logPrint("[KyAds::commit] the advert set could not be moved whole into %s\n", local.c_str());
        bool refilled = false;
        KyAdsSet set = readLocal(local, shipped, refilled);
        return [this, moved, set] {
            --m_localReadings;
            m_verdict = moved ? Committed : Incomplete;
            m_localSet = set;
            m_localTaken = false;
            m_localChanged = true;
        };
    });
    return true;
}

void KyAdsKeeper::writeTime(TiXmlElement* time, s64 seconds)
{
    setIntAttribute(time, "days", seconds / 86400);
    setIntAttribute(time, "hours", (seconds / 3600) % 24);
    setIntAttribute(time, "minutes", (seconds / 60) % 60);
    setIntAttribute(time, "seconds", seconds % 60);
}

s64 KyAdsKeeper::readTime(const TiXmlElement* time)
{
    s64 days = intAttribute(time, "days");
    s64 hours = intAttribute(time, "hours");
    s64 minutes = intAttribute(time, "minutes");
    s64 seconds = intAttribute(time, "seconds");
    return ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
}

void KyAdsKeeper::writeCache()
{
    KyXmlDocument cache;
    if (!KyAdsIndex::loadDocument(kCacheFile, cache)) {
        cache = KyXmlDocument();
        cache.InsertEndChild(TiXmlDeclaration("1.0", "", ""));
        TiXmlElement version("FileFormatVersion");
        version.SetAttribute("major", "1");
        version.SetAttribute("minor", "0");
        cache.InsertEndChild(version);
    }
    TiXmlElement* ads = findOrCreate(&cache, "KyAds");
    TiXmlElement* time = findOrCreate(ads, "time");
    TiXmlElement* corrupted = findOrCreate(ads, "corrupted");
    // Without a fetch time of this run the one on file stays.
    if (m_timeKnown || !time->Attribute("days"))
        writeTime(time, m_timeKnown ? m_lastFetchTime : 0);
    // The rotator is destroyed in order: this run was not cut short.
    corrupted->SetAttribute("value", "0");
    saveCache(cache);
}

KyWriteTicketPtr KyAdsKeeper::saveCache(TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    // The frame never waits for the disk: the writer makes the file, and
    // whatever reads it afterwards (the end's own update of it) meets it
    // written.
    KyString failure;
    failure.format("[KyAds::writeCache] %s cannot be written\n", kCacheFile);
    return KyFile::writeAtomicallyLater(kCacheFile, printer.CStr(), static_cast<u32>(printer.Size()), failure);
}
