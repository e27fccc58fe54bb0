#ifndef KY_ADS_FOLDERS_H
#define KY_ADS_FOLDERS_H

#include "core/KyArray.h"
#include "core/KyPath.h"
#include "core/KyString.h"

// How a checked advert set takes the place of the local one, in steps of
// which each leaves the user-data folder in a state the next start completes
// or undoes, so that the local set is always one whole set, the old or the
// new, and a set found whole is never lost to a cut end:
//
//   stage:  the temporary folder holds exactly the checked set (anything
//           else in it goes), its folders are made durable, and it is
//           renamed to the checked folder (local + "New"): from then on the
//           set is known whole by where it lies;
//   commit: the local folder is renamed aside (local + "Old"), the checked
//           folder renamed to the local one, and the one aside removed.
//
// Each rename is made durable (its parent folder synced) before the next
// step. repair, at every start before the local set is read, finishes what
// a cut left: a set aside with no local set is put back, a set aside beside
// a local one is removed, and a checked set is moved into place. A removal
// goes on past what the disk refuses; what stays of a set aside is removed
// at the next start.
//
// Every function works on game paths, on the thread it is called on (the
// adverts' lane), and never reads the sets: KyAdsSet and KyAdsPictures
// check them.
class KyAdsFolders {
public:
    // The folders beside the local one.
    static KyPath checkedFolder(const KyString& localFolder);
    static KyPath asideFolder(const KyString& localFolder);

    // Leaves in tempFolder only "index.xml" and the files named (any
    // spelling of one file keeps it), then renames it to the checked folder.
    // False when it could not be renamed (the temporary set stays).
    static bool stage(const KyString& tempFolder, const KyString& localFolder, const KyArray<KyString>& names);
    // Moves the checked set into place; false when there is none or it could
    // not be moved (the local set stays, or is put back at the next start).
    static bool commit(const KyString& localFolder);
    // What a cut commit left, finished; whether a checked set was moved
    // into place.
    static bool repair(const KyString& localFolder);

    // Renames a folder and makes the rename durable.
    static bool renameFolder(const KyString& from, const KyString& to);
};

#endif
