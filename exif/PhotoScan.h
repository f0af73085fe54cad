// The folder scan that the main window and datrelle-cli share: search a
// folder to a depth for ".jpg" files, then read each one as a list row
// (ReadPhotoFile). The callers differ only in what they do around the
// reads, so that is injected: the window lets its messages run and looks
// at its stop button, the CLI draws a progress line, a test counts.
//
// Order of one scan, with the hooks that run at each step:
//
//   FindPhotoFiles                       (nothing else runs meanwhile)
//   Unsearched(skip)      each folder or name the search could not look into
//   Started(Found)
//   for each file k = 0 .. Found-1:
//       Pump(k)           false: stop before file k
//       ReadPhotoFile     (the heads of the next files already on their way),
//                         or with Readers: the file as a reader of the pool
//                         read it, waited for when it is not done yet
//       Row(row)          a listed file, or
//       Skipped(skip)     a file that is not listed, and why
//
// A hook that is not set does nothing (Pump: goes on). Between Pump calls
// the scan runs no caller code but Row and Skipped, so a caller that adds
// a row and its record in Row keeps them together at every pump. Every
// hook runs in the caller's thread, also when a pool reads the files.
#pragma once

#include "exif/DateField.h"
#include "exif/PhotoDates.h"
#include "platform/TFileHandle.h"
#include "util/MyFileUty.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TJPEGImage;

// The search depth a user may choose (the window's depth box, the CLI's
// --depth): 1 searches the folder alone, 2 adds its direct sub-folders,
// and so on.
constexpr int MinSearchDepth = 1;
constexpr int MaxSearchDepth = 20;

// What the scan made of one file it read.
enum class TScanOutcome {
    Listed,     // an EXIF JPEG the reading mode lists: handed to Row
    NotListed,  // read, but not listed in the reading mode (Reason says why)
    Unreadable, // could not be opened or read (a lock held elsewhere, no
                // permission, not a regular file, a read error)
};

// A file the scan read but does not list, as Skipped receives it.
struct TScanSkip {
    std::size_t Index = 0; // the file's position among the files scanned
    std::string_view Path;
    TScanOutcome Outcome = TScanOutcome::NotListed;
    TSkipReason Reason = TSkipReason::None; // the reader's reason (CannotOpen when Unreadable)
    // Unreadable: errno of the failed open or read (EWOULDBLOCK for a lock
    // held elsewhere) and the platform's words for it.
    int Error = 0;
    std::string_view ErrorText;
};

// True for the reasons that make a file no EXIF JPEG at all (no SOI, or no
// EXIF segment), as the window's summary counts them.
inline bool IsNotExifJpeg(TSkipReason Reason) {
    return Reason == TSkipReason::NotJpeg || Reason == TSkipReason::NoExif;
}

// A listed file as Row receives it; the hook may move from it.
struct TScanRow {
    std::size_t Index = 0; // the file's position among the files scanned
    TDatenOffset Rec;
    TDateTexts Texts;
    std::unique_ptr<TJPEGImage> Thumb; // the thumbnail, still compressed
    std::string Camera;                // its camera key (exif/CameraClock.h)
    // With TScanHooks::Keep: the file, open and locked for its write, when
    // the keeper holds it (an EXIF JPEG; closed otherwise).
    TFileHandle Kept;
};

// Files read ahead by default: enough requests in flight for an SSD or a
// network share, few enough to stay a small part of the page cache.
constexpr std::size_t DefaultScanReadAhead = 32;

// TScanHooks::Readers: as many readers as the disk answers best. The scan
// reads one file after another, as a warm page cache serves them fastest,
// until two reads in a row have waited for the disk (a share where every
// request is a round trip, a cold disk); from there a pool reads the rest.
// The pool starts with MinScanReaders readers and grows by as many, up to
// MaxScanReaders, while the files keep the readers waiting far longer than
// parsing them takes, and shrinks back while they do not
// (platform/OrderedPool.h).
constexpr std::size_t AdaptiveScanReaders = 0;
constexpr std::size_t MinScanReaders = 16;
constexpr std::size_t MaxScanReaders = 64;

struct TScanHooks {
    // After the search, for each folder it could not read and each name with
    // the extension that is no regular file (they are not among the files
    // found).
    std::function<void(const TSearchSkip& Skip)> Unsearched;
    // After the search, before the first file: the number of files found.
    std::function<void(std::size_t Found)> Started;
    // "Let pending work run; go on?" before each file, with the number of
    // files read so far. False ends the scan before that file.
    std::function<bool(std::size_t Done)> Pump;
    // Each listed file, in search order, right after it was read.
    std::function<void(TScanRow& Row)> Row;
    // Each file that is not listed.
    std::function<void(const TScanSkip& Skip)> Skipped;
    // How many files beyond the one being read have their heads asked of
    // the disk meanwhile (platform/HeadReadAhead.h); 0 reads one file after
    // another. The rows, their order and every result are the same either
    // way: only a cold cache tells them apart, by the time they take.
    std::size_t ReadAhead = DefaultScanReadAhead;
    // Read ahead from the first file on. Otherwise the scan starts reading
    // ahead only once it finds a file it is about to read not in the page
    // cache (it looks every ReadAhead files): on a warm cache reading ahead
    // gains nothing and would cost a little.
    bool ReadAheadAlways = false;
    // How many files are read at once: 1 reads one after another in the
    // caller's thread; more (or AdaptiveScanReaders, once the disk makes
    // the scan wait) gives a pool of readers, each opening, checking,
    // reading and parsing a file of its own with a work buffer of its own,
    // while the hooks get the files in their order as above. The files
    // read, the rows, the reasons and the counts are those of reading one
    // after another; the caller's ExifInfo is not used by the pool. A
    // reader opens a photo by its name inside its folder (a share charges
    // a round trip for every folder of a whole path). What differs: a
    // file may be read up to 2 x the most readers' number of files before
    // its hooks run (a caller that changes files from a hook wants 1), and
    // when Pump stops the scan, the files in flight are read to their end
    // and dropped. The pool reads the heads itself, so ReadAhead plays no
    // part with more than 1.
    std::size_t Readers = 1;
    // Videos too (--media): beside the ".jpg" files, every ".mp4", ".mov",
    // ".m4v" and ".3gp" file (any letter case) is read by its box tree
    // (ReadVideoFile, its box times in the clock VideoClock gives) and
    // listed when it holds dates that can be rewritten, and every ".thm"
    // file beside a video of the same base name is read as an EXIF JPEG
    // (with or without a thumbnail: it is one) and listed as its own file;
    // and every RAW and TIFF file (RawExtensions: ".dng", ".cr2", ".cr3",
    // ".nef", ".nrw", ".arw", ".sr2", ".srf", ".pef", ".orf", ".rw2",
    // ".raf", ".tif", ".tiff") is read by its directories (ReadRawFile) and
    // listed when it holds a date that can be rewritten in place;
    // every ".heic", ".heif", ".hif", ".avif", ".png" and ".webp" file
    // is read by its own container (ReadImageFile) and listed when it holds
    // a date that can be rewritten in place; and every ".xmp" sidecar
    // beside a file of its shot (exif/Shots.h) is read as one XMP packet
    // (ReadSidecarFile) and listed when it holds a date property that can
    // be rewritten in place.
    bool Media = false;
    TVideoClock VideoClock = TVideoClock::Auto;
    // A command that writes the files it scans, in one run: each EXIF JPEG
    // is opened through the keeper (platform/KeptFiles.h) and a listed one
    // comes with its handle in TScanRow::Kept. The rows, reasons and counts
    // are those of a scan without one.
    TKeptFiles* Keep = nullptr;
};

struct TScanResult {
    std::size_t Found = 0;  // files to read (".jpg" files found), stopped or not
    std::size_t Listed = 0; // rows handed to Row
    // Left out because they could not be read: the search's skips and the
    // Unreadable files (what the window's summary counts).
    std::size_t Unreadable = 0;
    // Left out because they are no EXIF JPEG (IsNotExifJpeg).
    std::size_t NotExif = 0;
    // Left out for any other reason: read, and an EXIF JPEG, but not listed
    // (reading every EXIF JPEG: its EXIF segment cannot be read). Listed +
    // NotExif + Unlisted + the unreadable files = the files read.
    std::size_t Unlisted = 0;
    bool Stopped = false; // Pump ended the scan early
};

// The extensions of the files a --media scan takes besides sidecars, lower
// case: ".jpg", the videos', the HEIF, PNG and WebP pictures', ".thm"
// and the RAW and TIFF files'.
const std::vector<std::string>& MediaExtensions();

// The full paths of the ".jpg" files (any letter case) of Folder down to
// Depth, in the search order of SearchFiles: a folder's sub-folders first,
// then its own files; a folder already on the path down is not entered
// again. A Depth below 1 finds nothing. What the search could not look into
// goes to Skipped when given.
// With Media, the videos and the ".thm" files beside them, the RAW and TIFF
// files and the sidecars beside a file of their shot too (TScanHooks), the
// files of each shot together (KeepShotsTogether, exif/Shots.h).
std::vector<std::string> FindPhotoFiles(const std::string& Folder, int Depth,
                                        std::vector<TSearchSkip>* Skipped = nullptr,
                                        bool Media = false);
// The same files in the same order as a lean list (each folder's path kept
// once: what a scan of a whole library holds while it reads), in place of
// what Files held; returns their number.
std::size_t FindPhotoFiles(TFoundFiles& Files, const std::string& Folder, int Depth,
                           std::vector<TSearchSkip>* Skipped = nullptr, bool Media = false);

// FindPhotoFiles, then ScanPhotoFiles over what it found.
TScanResult ScanPhotoFolder(const std::string& Folder, int Depth, ExifInfo& Info,
                            const TScanHooks& Hooks, TExifMode Mode = TExifMode::Thumbnail);

// Reads every file of Paths in order, as the scan does, through Info (one
// work buffer for every file), listing what Mode lists (ReadPhotoFile).
TScanResult ScanPhotoFiles(std::span<const std::string> Paths, ExifInfo& Info,
                           const TScanHooks& Hooks, TExifMode Mode = TExifMode::Thumbnail);
// The same over a search's lean list, each path put together as the scan
// comes to its file.
TScanResult ScanPhotoFiles(const TFoundFiles& Files, ExifInfo& Info, const TScanHooks& Hooks,
                           TExifMode Mode = TExifMode::Thumbnail);
