#ifndef KY_ADS_KEEPER_H
#define KY_ADS_KEEPER_H

#include "core/KyArray.h"
#include "core/KyPath.h"
#include "core/KyString.h"
#include "core/KyTypes.h"
#include "core/KyWorkerPool.h"
#include "net/KyAdsFetch.h"
#include "net/KyAdsLane.h"
#include "net/KyAdsPictures.h"
#include "net/KyAdsSet.h"
#include "net/KyHTTPDownloader.h"

#include <functional>

class TiXmlDocument;
class TiXmlElement;

// Keeps the advert set: fetches a new one from the advert host (KyAdsFetch)
// when the cache file says the last fetch is old, checks what was fetched,
// moves a set found whole into place, and hands the rotator the local set to
// show, read as a KyAdsSet.
//
// Three folders take part: the set shipped with the game (one subfolder per
// language), the local set that is shown, and a temporary folder a new set
// is downloaded into. A downloaded set replaces the local one only once it
// is whole: complete and showable (KyAdsSet), and every picture whole
// within the set's budget (KyAdsPictures), checked once, on a worker, when
// its downloads have ended (or at start-up for a set an earlier run left).
// A set found whole is moved in by whole folders (KyAdsFolders): a cut at
// any point leaves one whole set, which the next start completes or undoes
// before the local set is read. A fetch that ends without a whole set
// removes the temporary folder at once; the set shown last stays.
//
// The frame does no file work here: one lane (KyAdsLane) owns every file
// of the adverts - the temporary folder's removal, the downloads' files,
// the readings of the sets, the moves of the folders and the copy of the
// shipped set - and the frames take its results (onFrame), never waiting
// for them. Nothing here waits: what is in flight when the game ends is
// dropped, and a check the end cut short is made again at the next start,
// as after a kill.
//
// The cache file "KyCache.xml" in the user-data folder keeps the time of the
// last fetch and whether a run was cut short while it fetched.
class KyAdsKeeper {
public:
    typedef KyAdsFetch::FreeSpace FreeSpace;

    static const char* const kCacheFile;
    static const u32 kDefaultCacheValidity = 259200;
    // The longest the end waits for the lane to move a set found whole into
    // place: two renames of folders. A cut wait costs nothing but time: the
    // next start finishes the move.
    static const u64 kEndCommitWait = 500000;

    // wake asks for onFrame at the next frame.
    KyAdsKeeper(KyWorkerPool& pool, std::function<void()> wake);
    // Ends every download, moves in a set found whole, writes the cache
    // file; never waits for the look-up or the check, and the lane only a
    // moment.
    ~KyAdsKeeper();

    // The cache step, then the fetch of a stale set (see KyAds::update);
    // what a cut move left is finished first, and the local set is read
    // meanwhile (takeLocalSet).
    bool update(const KyString& localFolder, const KyString& tempFolder, const KyString& defaultFolder,
                const KyString& webLocation);
    // Reads the local set on the lane, refilled from the shipped one first
    // when it is not showable.
    void readLocalSet();
    // The local set read last, once: false while none came since the last
    // call. changed tells whether the local folder was written meanwhile.
    bool takeLocalSet(KyAdsSet& set, bool& changed);
    // A reading of the local set (or a commit) is on its way.
    bool isReadingLocalSet() const { return m_localReadings > 0; }
    // The work between frames: the lane's results, the fetch, the check of
    // a fetched set once its downloads have ended, and its verdict. Whether
    // there is more of it.
    bool onFrame();
    // The check found the downloaded set whole, and it waits to be
    // committed.
    bool hasWholeSet() const { return m_verdict == Whole; }
    // Queues the commit of a set found whole on the lane (the local set is
    // read again after it); false when there is none.
    bool commit();
    // The end of the adverts: a look-up not answered is dropped.
    void dropLookup() { m_fetch.dropLookup(); }

    bool onFileDownloaded(KyHTTPDownloader& downloader) { return m_fetch.onFileDownloaded(downloader); }
    void listFiles(const KyString& xmlPath, const KyString& root, KyArray<KyString>& names);
    bool isComplete(const KyString& indexPath);
    void writeCache();
    // Downloads run, the set they fetched is still being checked or
    // committed, or the lane has results to give.
    bool isFetching() const;

    u32 cacheValidity;
    // KyFile::freeSpace unless set otherwise (before update).
    FreeSpace freeSpace;

    const KyString& webLocation() const { return m_webLocation; }
    const KyPath& defaultFolder() const { return m_defaultFolder; }
    const KyPath& tempFolder() const { return m_tempFolder; }
    const KyPath& localFolder() const { return m_localFolder; }
    const KyArray<KyHTTPDownloader*>& downloaders() const { return m_fetch.downloaders(); }
    bool isCorrupted() const { return m_corrupted; }
    s64 lastFetchTime() const { return m_lastFetchTime; }

    static void writeTime(TiXmlElement* time, s64 seconds);
    static s64 readTime(const TiXmlElement* time);

private:
    KyAdsKeeper(const KyAdsKeeper&) = delete;
    KyAdsKeeper& operator=(const KyAdsKeeper&) = delete;

    // What is known of the temporary set.
    enum Verdict { Unchecked, Reading, Checking, Staging, Whole, Refused, Incomplete, Committing, Committed };

    // Reads the temporary set on the lane and, when it is showable, checks
    // its pictures; one that is not is removed.
    void startCheck();
    // The pictures' verdict: a whole set is staged for its commit.
    void takeCheck();
    // The fetch's end: a fetch that downloaded its set is checked.
    void takeFetch();
    // Writes the cache file in the background; the ticket tells when it is
    // made and whether it could be.
    KyWriteTicketPtr saveCache(TiXmlDocument& document);

    KyString m_webLocation;
    KyPath m_defaultFolder;
    KyPath m_tempFolder;
    KyPath m_localFolder;
    s64 m_lastFetchTime;
    bool m_timeKnown;
    s64 m_previousTime;
    bool m_previousKnown;
    bool m_corrupted;
    u32 m_localReadings;
    bool m_localTaken;
    bool m_localChanged;
    KyAdsSet m_localSet;
    // The temporary set as its check read it: what is staged.
    KyAdsSet m_checked;
    KyAdsPictures m_check;
    Verdict m_verdict;
    // Before the fetch, whose downloads write on it: it outlives them.
    KyAdsLane m_lane;
    KyAdsFetch m_fetch;
};

#endif
