// File search, special folders, path names and file times.
//
// Free routines without state. None of them throws for a missing, locked
// or unreadable file: failures are results (0, false, empty strings).
// Strings are UTF-8 byte strings; the path delimiter is '/'.
#pragma once

#include "util/MyCommon.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TFileHandle;

constexpr char PathDelim = '/';

// ---- Search ------------------------------------------------------------

// Something a search could not look into: a folder that cannot be opened
// or read, or a file with a searched extension that is no regular file (a
// FIFO, a device, a link to nothing). Facts only; each front end words them.
struct TSearchSkip {
    std::string Path;    // the full path, as a listed file's would be
    bool Folder = false; // a folder (else a file)
    int Error = 0;       // errno of the failure; 0: not a regular file
};

// What a search carries down: the identity (device, inode) of each folder
// on the path from the top folder to the current one, and where to record
// what it could not read (nullptr: nowhere).
struct TSearchState {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Path;
    std::vector<TSearchSkip>* Skipped = nullptr;
};

// The files a search found, kept lean: a library of 100,000 photos lies in
// a few hundred folders, so each folder's path is kept once and every file
// is its folder's number and the place of its name in one buffer of names:
//
//   FFolders  "/photos/2024/01/"  "/photos/2024/02/"  ...   (closing '/')
//   FFiles    {Folder 0, NameAt 0} {Folder 0, NameAt 13} {Folder 1, ...}
//   FNames    "IMG_0001.JPG\0IMG_0002.JPG\0..."            (each ends in 0)
//
// 8 bytes a file and its name, where a whole path costs a string and a heap
// block of its own (some 90 bytes for a path of 56). Path(I) puts a path
// together again; it is the folder as the search spelled it and the name.
class TFoundFiles {
public:
    std::size_t Size() const { return FFiles.size(); }
    bool Empty() const { return FFiles.empty(); }
    // The I-th file's folder with its closing '/', its name, its whole path.
    std::string_view Folder(std::size_t I) const { return FFolders[FFiles[I].Folder]; }
    std::string_view Name(std::size_t I) const {
        return std::string_view(FNames.data() + FFiles[I].NameAt);
    }
    std::string Path(std::size_t I) const;
    // Every path, whole, in order.
    std::vector<std::string> Paths() const;

    // Appends the file Name (no zero byte) of Folder (ending in '/'). A
    // folder is kept once for the files added in a row from it. False,
    // nothing added, for a name with a zero byte, or when the names no
    // longer fit the 32-bit places of the table (some hundreds of millions
    // of files).
    bool Add(std::string_view Folder, std::string_view Name);
    // Appends every file of Other, in its order; Other is left empty.
    // False, nothing added, when they do not fit.
    bool Append(TFoundFiles&& Other);
    // Keeps the files for which Keep(I) is true, in their order.
    template <class TKeep> void KeepIf(TKeep Keep) {
        std::size_t To = 0;
        for (std::size_t I = 0; I < FFiles.size(); ++I)
            if (Keep(I))
                FFiles[To++] = FFiles[I];
        FFiles.resize(To);
    }
    // The files in the order Order gives: file J becomes what file Order[J]
    // was (Order: a permutation of 0 .. Size() - 1; an index past the end
    // is left out).
    void Reorder(const std::vector<std::size_t>& Order);
    // Room for Files files in all, and NameBytes more bytes of names (each
    // name's length and one), taken at once.
    void Reserve(std::size_t Files, std::size_t NameBytes);
    void Clear();

private:
    struct TFile {
        std::uint32_t Folder;
        std::uint32_t NameAt;
    };
    std::vector<TFile> FFiles;
    std::vector<std::string> FFolders;
    std::string FNames;
};

// Appends to List the full paths of the files below Folder whose extension
// (".jpg", dot included, compared after ASCII lower-casing, so Exts holds
// lower-case extensions) is one of Exts; Exts = {"*"} takes every file.
// Depth 1 searches Folder alone, 2 adds its direct sub-folders, and so on;
// Depth < 1 searches nothing. Folders whose name starts with "." are not
// entered; such files are listed. Links to folders are followed, but a
// folder already on the path from Folder down to the current one is not
// entered again: a link loop ends there. A folder reached by two links
// that form no loop is searched under both paths. For every folder, the
// files of its sub-folders come first, then its own; names are ordered
// case-insensitively for ASCII letters, ties bytewise. Folders that cannot
// be read and matching names that are not regular files are recorded in
// Skipped when given. Returns the number of paths appended.
// Folders are read by several threads at once where that pays (Readers),
// the result the same as SearchFilesIn's.
enum class TFolderReaders {
    WhenWaiting, // from the first folder read that waited for its disk on
    Always,      // from the top folder on
};
int SearchFiles(std::vector<std::string>& List, const std::string& Folder,
                std::vector<std::string> Exts, int Depth,
                std::vector<TSearchSkip>* Skipped = nullptr,
                TFolderReaders Readers = TFolderReaders::WhenWaiting);
// The same search into a lean list: the same files in the same order. A
// file whose name no longer fits the list is recorded in Skipped with
// EOVERFLOW.
int SearchFiles(TFoundFiles& List, const std::string& Folder, std::vector<std::string> Exts,
                int Depth, std::vector<TSearchSkip>* Skipped = nullptr,
                TFolderReaders Readers = TFolderReaders::WhenWaiting);
// One folder after another, recursively: the order SearchFiles keeps.
int SearchFilesIn(std::vector<std::string>& List, const std::string& Folder,
                  const std::vector<std::string>& Exts, int Depth, TSearchState& State);
int SearchFilesIn(TFoundFiles& List, const std::string& Folder,
                  const std::vector<std::string>& Exts, int Depth, TSearchState& State);

// ---- Special folders ---------------------------------------------------

// "Temp": $TMPDIR, else /tmp, with a trailing '/'. "Current": the current
// directory. "My Pictures": the XDG pictures folder of user-dirs.dirs, else
// ~/Pictures (likewise "Desktop", "Personal", "My Music", "My Video").
// Empty for an unknown name. Names are compared case-sensitively.
std::string GetSpecialFolder(const std::string& Name);
// GetSpecialFolder with a trailing '/' added when not empty.
std::string GetSpecialFolderDir(const std::string& Name);
// GetSpecialFolderDir("Temp").
std::string GetTempDir();

// The per-user folders of the XDG base directories, without a trailing '/':
// the configuration folder, $XDG_CONFIG_HOME when it is an absolute path,
// else $HOME/.config; the state folder (the undo journal), $XDG_STATE_HOME
// when it is an absolute path, else $HOME/.local/state. A relative value is
// ignored, as the XDG rules say. Empty when neither can be named (no
// absolute HOME).
std::string UserConfigHome();
std::string UserStateHome();

// ---- Path names --------------------------------------------------------

std::string IncludeTrailingPathDelimiter(const std::string& Path);
std::string ExcludeTrailingPathDelimiter(const std::string& Path);
// The last name of Path after removing one trailing '/'; "_" when that is
// empty (the root "/").
std::string LastPathName(const std::string& Path);
// LastPathName split at its last ".": "IMG_0001.JPG" gives "IMG_0001" and
// "JPG"; without a "." Base is the whole name and Ext is empty.
void SplitLastName(const std::string& Path, std::string& Base, std::string& Ext);
// Folder with a trailing '/'; then Sub and another '/' when Sub is not empty.
std::string AppendSubDir(const std::string& Folder, const std::string& Sub);

// ---- File times and dates ----------------------------------------------

// A file time as the file system keeps it: UTC seconds and nanoseconds
// since 1970-01-01.
struct TFileTime {
    std::int64_t Seconds = 0;
    std::uint32_t Nanoseconds = 0;
};

// A file's three times as local date-times, in this order.
struct TFileTimes {
    double Created = 0;  // birth time where the file system records it, else last write
    double Written = 0;  // last write
    double Accessed = 0; // last access
};

// A DOS date-time: the packed 32-bit FAT form.
//   bits 31-25 year - 1980, 24-21 month, 20-16 day,
//   bits 15-11 hour, 10-5 minute, 4-0 second / 2.
// 0 means "none". Dates outside the years 1980..2107 convert to 0.
std::uint32_t DateTimeToFileDate(double DateTime);
// False (DateTime untouched) when the packed fields are not a valid date
// and time (0 is not: its month and day are 0).
bool TryFileDateToDateTime(std::uint32_t FileDate, double& DateTime);
// As TryFileDateToDateTime; 0.0 for an invalid value.
double FileDateToDateTime(std::uint32_t FileDate);
// Now() as a DOS date-time.
std::uint32_t NowFileDate();

// The file time in local time (the time-zone offset of that moment applied)
// as a local date-time, to the millisecond.
double FileTimeToLocalDateTime(const TFileTime& Time);

// Times of an open file descriptor; false for a negative descriptor or a
// failed query (Times untouched).
bool GetHandleFileTimes(int Handle, TFileTimes& Times);
bool GetHandleFileTimes(const TFileHandle& Handle, TFileTimes& Times);
// Times of a file or folder by name (links followed); false when missing.
bool GetFileTimes(const std::string& Name, TFileTimes& Times);
// Times and length of a file (not a folder); false, Size untouched, when
// it does not exist or is a folder.
bool GetFileTimesAndSize(const std::string& Name, TFileTimes& Times, std::int64_t& Size);

// Creation and last-write time of an open file as DOS date-times. When the
// times cannot be read, both are the current time and the result is false.
bool GetHandleFileDates(int Handle, std::uint32_t& Created, std::uint32_t& Written);
bool GetHandleFileDates(const TFileHandle& Handle, std::uint32_t& Created, std::uint32_t& Written);
// By name; on failure both are the current local time and the result false.
bool GetFileDates(const std::string& Name, std::uint32_t& Created, std::uint32_t& Written);
// As GetFileDates, plus the length; on failure Size is untouched.
bool GetFileDatesAndSize(const std::string& Name, std::uint32_t& Created, std::uint32_t& Written,
                         std::int64_t& Size);

// ---- The file's times after a write --------------------------------------

// What a rewrite of a photo leaves as the file's last-write time.
enum class TMtimePolicy {
    Now,   // the time of the write, as every in-place edit leaves it
    Keep,  // the last-access and last-write times the file had before the write
    Photo, // the photo's new date taken as local time; the access time is kept
};
// "now", "keep" or "photo"; false (Policy untouched) for anything else.
bool ParseMtimePolicy(std::string_view Text, TMtimePolicy& Policy);
// The name ParseMtimePolicy reads back: "now", "keep" or "photo".
const char* MtimePolicyName(TMtimePolicy Policy);

// A file's last-access and last-write times, to the nanosecond.
struct TFileUtimes {
    TFileTime Accessed;
    TFileTime Written;
};
// The two times of an open file; false (Times untouched) on failure.
bool GetHandleUtimes(int Handle, TFileUtimes& Times);
bool GetHandleUtimes(const TFileHandle& Handle, TFileUtimes& Times);
// Sets both times of an open file (the change time becomes now, which no
// call can set); false on failure, errno kept.
bool SetHandleUtimes(int Handle, const TFileUtimes& Times);
bool SetHandleUtimes(const TFileHandle& Handle, const TFileUtimes& Times);
// The file time of a local date and time (seconds; MSec is ignored), with
// the zone's rules for that moment, daylight saving time included (a time
// that the clock skips or repeats is placed as the C library's mktime
// places it). False when it cannot be told (Time untouched).
bool LocalFieldsToFileTime(const TDateTimeFields& Local, TFileTime& Time);
