// The dates of a QuickTime / ISO base media file (MP4, MOV, M4V, 3GP): a
// reader of its box tree, the codec of its box times, and the scan's view
// of one video.
//
// A box:
//
//   size(4) type(4) [largesize(8) when size is 1] [usertype(16) when 'uuid']
//   payload ...
//
// size counts the whole box; 0 runs it to the end of its parent (the file
// at the top). The boxes read, with the offsets of what is taken from them
// (counted from the payload; a "full box" starts with version(1) flags(3)):
//
//   moov                          anywhere at the top, also after mdat
//     mvhd  v0: ver+flags(4) creation(4) modification(4) timescale(4) duration(4)
//           v1: ver+flags(4) creation(8) modification(8) timescale(4) duration(8)
//     trak
//       tkhd  v0: ver+flags(4) creation(4) modification(4) ... width(4) at 76, height(4) at 80
//             v1: ver+flags(4) creation(8) modification(8) ... width(4) at 88, height(4) at 92
//       mdia
//         mdhd  as mvhd: the times at 4 (and 8 or 12)
//       udta  (as moov's)
//     udta
//       ©day ©mak ©mod   text_size(2) language(2) text, or a 'data' box (below)
//       meta  (full box in ISO files, plain in QuickTime ones)
//     meta
//       keys  ver+flags(4) count(4), then per key: size(4) namespace(4) name(size-8)
//       ilst  items whose type is a key's 1-based index (or ©day, ©mak, ...):
//               size(4) type(4) [ data: size(4) 'data' type(4) locale(4) value ]
//   uuid  BE7ACFCB-97A9-42E8-9C71-999491E3AFAC: the XMP packet
//
// Only box headers are read on the way: a box the reader has no use for
// (mdat, stbl, free) is stepped over by its size, never read, so a moov at
// the end of a file of many gigabytes costs a few reads. Depth, the number
// of boxes and the size of any box read whole are bounded; every box must
// lie inside its parent and the file, and a malformed part ends the walk
// of its parent, never guessed at.
//
// The clock of the box times (mvhd, tkhd, mdhd): the standard says UTC, and
// many cameras write their local time instead. A shift moves every copy by
// its offset in either. To show a date and to set one, the file is read as
// UTC when it states its zone (a creationdate key with a zone) or comes
// from a maker of phones that write UTC (Apple, Google, Samsung, Xiaomi,
// OnePlus, Huawei, Motorola), as local time otherwise; TVideoClock::Utc or
// Local says otherwise for every file. A box time in UTC is shown, and a
// set text taken, in the zone of --tz when given, else in the computer's
// zone at that date.
#pragma once

#include "exif/DateCopies.h"
#include "exif/DateField.h"
#include "exif/MyExif.h"
#include "exif/PhotoDates.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TDateChange;
struct TFieldWrite;

// Seconds from 1904-01-01 00:00:00 to 1970-01-01 00:00:00.
constexpr std::int64_t QtEpochOffset = 2082844800;
// The last time a box of version 0 holds: 2040-02-06 06:28:15 in its clock.
constexpr std::uint64_t QtCount32Max = 0xFFFFFFFFu;

// What the reader found of one video.
struct TVideoDates {
    TDateCopies Copies;      // every date copy (box times, texts, XMP)
    bool Utc = false;        // the clock its box times are read in
    bool ZoneStated = false; // a creationdate key with a zone
    std::string Make, Model;
    double Duration = 0;       // seconds (mvhd); 0 not known
    int Width = 0, Height = 0; // of the first track with a picture
    // The mvhd times as counts (-1 without an mvhd), the creationdate text.
    std::int64_t Created = -1, Modified = -1;
    std::string CreationDate;
    // A cover picture in ilst 'covr' (JPEG or PNG bytes); -1 none.
    std::int64_t CoverOffset = -1;
    std::uint32_t CoverLength = 0;
};

enum class TVideoRead : std::uint8_t {
    Ok,
    NotQuickTime, // the file does not start with a box of the format
    NoMovie,      // no moov box, or one that holds no date
    IoError,      // a read failed
};

// Whether the file starts as a QuickTime / ISO base media file: a first box
// of a known top-level type whose size fits the file.
bool LooksLikeQuickTime(TExifSource& Source);

// Reads the box tree of Source for its dates (Clock decides the clock of
// the box times, Auto by the rule above).
TVideoRead ReadQuickTimeDates(TExifSource& Source, TVideoClock Clock, TVideoDates& Out);

// The copies of a file's dates, by what it holds: a HEIF, PNG or WebP
// picture's (ReadImageDates), a QuickTime file's (ReadQuickTimeDates), a
// RAW or TIFF file's (ReadRawDates), an XMP sidecar's (ReadSidecarCopies),
// else a JPEG's (FindJpegDateCopies). False when the source cannot be read.
bool FindDateCopies(TExifSource& Source, TVideoClock Clock, TDateCopies& Out);

// ---- Files -----------------------------------------------------------------

// The extensions of the videos a --media scan takes, any letter case.
extern const std::vector<std::string> VideoExtensions;
bool IsVideoPath(std::string_view Path);
// A ".thm" file (any case).
bool IsThmPath(std::string_view Path);
// The path of the video (among Paths, or on disk) that a ".thm" file
// belongs to: the same folder and base name; "" for none.
std::string VideoOfThm(const std::string& ThmPath);
// The ".THM" file beside a video (any letter case of the extension); ""
// for none.
std::string ThmOfVideo(const std::string& VideoPath);

// ---- The box time codec ----------------------------------------------------

// Whether Text is a box time: 4 or 8 bytes holding a time of the years
// 1904-9999 (or 0, a time never set).
bool QtCountValid(std::span<const std::uint8_t> Text);
// The count in Bytes (4 or 8, big-endian); false for another length.
bool QtCountOf(std::string_view Bytes, std::uint64_t& Count);
// Count as Length big-endian bytes.
std::string QtCountBytes(std::uint64_t Count, std::size_t Length);
// "YYYY:MM:DD HH:MM:SS" of a count: its own fields when Utc is false (a
// local clock), else turned into the zone Zone ("+hh:mm"), or the
// computer's zone when Zone is empty. "" for 0 or a time outside 1-9999.
std::string QtCountText(std::uint64_t Count, bool Utc, const std::string& Zone = {});
// The count of the wall time Text ("YYYY:MM:DD HH:MM:SS") in a copy's
// clock (as QtCountText reads it); false when there is none.
bool QtCountOfText(const std::string& Text, bool Utc, const std::string& Zone,
                   std::uint64_t& Count);

// The new bytes of a box time Copy holding Old for Change (a set's text
// already moved by its step): a shift adds its seconds, a set writes the
// count of its wall time in the copy's clock, a per-row set of a date alone
// (SetEach with the row's date as Text) that day at the count's own time of
// day in its clock; a rezone moves a count of the local clock from one
// zone's clock to the other's and keeps a count in UTC. CannotHold when the count of
// the box's version cannot hold it (a version-0 box past 2040-02-06
// 06:28:15 or before 1904), NotADate for a time never set.
TCopyOutcome PlanCountCopy(const TDateCopy& Copy, std::string_view Old, const TDateChange& Change,
                           const std::string& Zone, std::string& New);

// ---- The scan ---------------------------------------------------------------

// Reads the video FileName for the scan: Rec (no EXIF fields; Video set,
// the file's identity), Texts (Original the mvhd creation time, DateTime its
// modification time, as QtCountText shows them in the file's clock; the
// creationdate key's time when it has no mvhd), Camera (the key of its
// make and model) and, when given, what the reader found. False, with
// Why (and Error, errno of a failed open or read) for a file that is not
// listed.
bool ReadVideoFile(const std::string& FileName, TVideoClock Clock, TDatenOffset& Rec,
                   TDateTexts& Texts, std::string& Camera, TSkipReason& Why, int& Error,
                   std::string& ErrorText, TVideoDates* Dates = nullptr);

// The dates a video's row shows after Fields were written (their New
// bytes), from the texts it showed before: the mvhd times as the file's
// clock shows them.
// A UTC file's times are shown in Zone ("+hh:mm", a set's --tz), else in
// the computer's zone.
TDateTexts VideoTextsAfter(const TDatenOffset& Rec, const TDateTexts& Before,
                           const std::vector<TFieldWrite>& Fields, const std::string& Zone = {});
