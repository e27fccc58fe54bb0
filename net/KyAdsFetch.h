#ifndef KY_ADS_FETCH_H
#define KY_ADS_FETCH_H

#include "core/KyArray.h"
#include "core/KyPath.h"
#include "core/KyString.h"
#include "core/KyTypes.h"
#include "core/KyWriteTicket.h"
#include "net/KyAdsLane.h"
#include "net/KyHTTPDownloader.h"
#include "net/KyHostLookup.h"

#include <functional>

// One fetch of an advert set from the advert host into the temporary
// folder: the host's name looked up (KyHostLookup), the room asked, the
// index downloaded, then every file the set's XML files name, each XML file
// read on the lane as it arrives for the names it holds.
//
// A fetch never takes the player's last free space: it starts only when the
// disk of the temporary folder has the set's allowance and kRoomMargin free,
// each file is made only while that much is left, and a file that meets a
// full disk ends the fetch. Downloads cost what a set may cost: at most
// kMaxRunningDownloads run at once, and the files of a set may take no more
// than the XML a set may read (KyAdsIndex::kMaxXmlBytes) and its pictures'
// allowance for the most files a set may name: a host that sends more ends
// the fetch. Each file is written on the lane and made durable there as its
// download ends, while the others still come.
//
// A fetch that ends without a whole set of downloads (a download failed,
// the host sent more than a set may hold, a page no advert page may be, no
// room) removes the temporary folder and says why, once; a fetch that
// downloaded every file is Fetched, for its owner to check.
class KyAdsFetch {
public:
    // The room question: the bytes free beside a game path; false when the
    // system cannot tell. Asked on the lane.
    typedef std::function<bool(const KyString& path, u64& bytes)> FreeSpace;

    // Downloads of a set that run at the same time.
    static const u32 kMaxRunningDownloads = 8;
    // What a fetch leaves free on the disk besides the set's allowance.
    static const u64 kRoomMargin = u64(64) << 20;

    enum State { Idle, Preparing, Downloading, Fetched, Ended };
    // Why a fetch ended; of several causes the later in this order is told.
    // SetLeft: the temporary folder held a set an earlier run left (its
    // check or its move cut by that run's end), which is checked instead.
    enum End {
        NotEnded,
        Failed,
        RefusedSet,
        NoRoom,
        PassedAllowance,
        NoRoomToStart,
        UnknownHost,
        NotLookedUp,
        NotMarked,
        SetLeft
    };

    explicit KyAdsFetch(KyAdsLane& lane);
    // Ends every download (their files removed on the lane).
    ~KyAdsFetch();
    KyAdsFetch(const KyAdsFetch&) = delete;
    KyAdsFetch& operator=(const KyAdsFetch&) = delete;

    // Starts fetching from webLocation (host and path) into tempFolder, the
    // set's names taken under prefix (the local folder); what an earlier
    // fetch left in tempFolder goes first, but for a set with its index,
    // which ends the fetch before anything is fetched (SetLeft). mark, when given, is the write of
    // the cache's mark that a fetch under way must leave (markFile names the
    // file): nothing is downloaded before it is written, and nothing at all
    // when it fails. False when the location has no path.
    bool start(const KyString& webLocation, const KyPath& tempFolder, const KyPath& prefix, const FreeSpace& room,
               const KyWriteTicketPtr& mark = KyWriteTicketPtr(), const KyString& markFile = KyString());
    // The work between frames: the look-up's answer, the downloads waiting
    // their turn, and the end of the fetch.
    void onFrame();
    // The end of the adverts: a look-up not answered is dropped, and the
    // fetch with it.
    void dropLookup();
    // Ends every download now (the end of the game).
    void clear();

    State state() const { return m_state; }
    End end() const { return m_end; }
    // The look-up, the downloads or the reading of their XML files go on.
    bool isRunning() const;

    bool onFileDownloaded(KyHTTPDownloader& downloader);
    bool onDownloadEnded(KyHTTPDownloader& downloader);
    bool onDownloadFailed(u32 status);
    const KyArray<KyHTTPDownloader*>& downloaders() const { return m_downloaders; }

    // The room a fetch needs free before it writes.
    static u64 roomNeeded();

private:
    // The temporary folder is removed and the room asked: the fetch goes on
    // when both the room and the host's address are there.
    void prepared(bool known, u64 free, bool setLeft);
    void startDownloads();
    // Makes the download of one file of the set into the temporary folder;
    // it starts in its turn.
    KyHTTPDownloader* makeDownload(const KyString& name, bool xml);
    // Starts downloads waiting their turn, up to kMaxRunningDownloads.
    void startWaiting();
    void endWith(End cause);
    // The fetch ends without a set: every download ends, and what was
    // fetched goes.
    void endFetch();
    void cancelDownloads();
    bool downloading() const;

    KyAdsLane& m_lane;
    KyString m_webLocation;
    KyPath m_tempFolder;
    KyPath m_prefix;
    FreeSpace m_room;
    State m_state;
    End m_end;
    bool m_roomChecked;
    KyWriteTicketPtr m_mark;
    KyString m_markFile;
    KyArray<KyHTTPDownloader*> m_downloaders;
    // The downloads started, the first of m_downloaders.
    u32 m_started;
    // What the files of the set fetched may take: XML, and all the others.
    KyHTTPDownloader::Allowance m_xmlAllowance;
    KyHTTPDownloader::Allowance m_fileAllowance;
    // XML files of the set being read for their names.
    u32 m_listings;
    KyHostLookup m_lookup;
};

#endif
