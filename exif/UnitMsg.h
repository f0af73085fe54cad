// Message texts by number and language, and the information text of the
// preview: a column of fifteen labels and a column of fifteen values
// (shooting date, update date, file size, pixel size, rotation, shutter
// speed, aperture, exposure bias, exposure program, metering, focal length,
// ISO, flash, maker, model) for one picture file, in Japanese or English.
//
// Message lists are single texts whose items are separated by CR (0x0D).
// Everything here is process-wide state of the user-interface thread.
#pragma once

#include "exif/DateField.h"
#include "exif/MyExif.h"
#include "util/MyCommon.h"

#include <array>
#include <cstdint>
#include <string>

// ---- Messages ----------------------------------------------------------

constexpr int MsgCount = 227; // message numbers 0..226

// Message numbers this program uses.
constexpr int MsgInfoLabels = 38;     // the fifteen labels of the summary
constexpr int MsgExpPrograms = 118;   // exposure program names, item n for value n
constexpr int MsgMeteringModes = 119; // metering mode names, item n for value n
constexpr int MsgRotations = 120;     // rotation names, by orientation code
constexpr int MsgVideoLabels = 121;   // the seven labels of a video's summary

// Values of the language setting.
constexpr int LangUser = 0;     // the user table (empty in this program)
constexpr int LangEnglish = 1;  // English
constexpr int LangJapanese = 2; // Japanese
// Any other value: automatic, by the user's default language.

// Primary language numbers of the user's default language.
constexpr int PrimaryLangEnglish = 9;
constexpr int PrimaryLangJapanese = 17;

// The process-wide language setting (initially automatic).
int MsgLanguage();
void SetMsgLanguage(int Language);

// The primary language number of a locale name such as "ja_JP.UTF-8": 17
// for Japanese ("ja"), 9 for every other language (the texts exist only in
// these two; no other language may alias the setting's own codes 0-2).
int PrimaryLanguageOfLocale(const std::string& LocaleName);
// The user's default language from the locale: the first non-empty one of
// LC_ALL, LC_MESSAGES and LANG, read now. When none of them is set the
// program keeps to its home language, Japanese (17): a session with no
// locale at all expresses no preference, unlike "C" or "POSIX", which ask
// for the plain English of the C library.
int UserDefaultLanguage();
// The same choice as a value of the language setting: LangJapanese for 17,
// LangEnglish for every other language. The window's texts, the words of
// its date jobs (exif/DateWords.h), the preview's panel and the help page
// all follow it.
int UserLanguage();

// The text of message MsgNo in the current language; "%s" for a number
// outside 0..226. An empty text falls back to English, then to Japanese.
std::string MsgText(int MsgNo);

// ---- Information text ----------------------------------------------------

constexpr int InfoLineCount = 15;
using TInfoValues = std::array<std::string, InfoLineCount>;

// Splits the label and value lists of the current language. Call after
// setting the language, before InfoLabelText and BuildInfoText.
void BuildInfoLists();
// The label column: each label followed by CR LF, the last one too.
const std::string& InfoLabelText();
// The labels one by one (valid after BuildInfoLists).
const TInfoValues& InfoLabels();

// The fifteen value texts of a file, in summary order. Mode chooses which
// JPEG files give their EXIF values (ReadExifHeader).
TInfoValues BuildInfoValues(const std::string& FileName, TExifMode Mode = TExifMode::Thumbnail);
// The value column: ": " and the fifteen values joined by CR LF ": ", no
// line break after the last. Uses the shared EXIF context: not re-entrant.
std::string BuildInfoText(const std::string& FileName, TExifMode Mode = TExifMode::Thumbnail);

// ---- A video's information text -------------------------------------------

// A video's summary has seven lines: shooting date, update date, file
// size, pixel size, duration (where a photo has its exposure lines), maker
// and model. The dates are the movie header's creation and modification
// times as the file's clock shows them (exif/QuickTimeDates.h, Clock).
constexpr int VideoInfoLineCount = 7;
using TVideoInfoValues = std::array<std::string, VideoInfoLineCount>;

// The labels of the current language (valid after BuildInfoLists).
const TVideoInfoValues& VideoInfoLabels();
// The label column, each label followed by CR LF.
const std::string& VideoInfoLabelText();
// The seven values of a video; false (Values as for a file without dates:
// the file system's dates and size) when it cannot be read as one.
bool BuildVideoInfoValues(const std::string& FileName, TVideoClock Clock, TVideoInfoValues& Values);
// The value column as BuildInfoText joins it.
std::string BuildVideoInfoText(const std::string& FileName, TVideoClock Clock = TVideoClock::Auto);

// ---- Value formats (exposed for the tests) -----------------------------

// a / b with one decimal, halves to even; "N/A" when b is 0.
std::string RationalText(std::int64_t A, std::int64_t B);
// The shutter speed as a camera shows it: "1/125", "2.0", "76/100".
std::string ShutterText(std::int32_t A, std::int32_t B);
// "%d KB" (rounded up) and, beyond 1 MB, two blanks and "%.2f MB".
std::string FileSizeText(std::int32_t FileSize);
// A DOS date-time in the user's short date and long time formats, a blank
// between ("2019/06/15 10:20:30" for Japanese and without a user locale);
// the time is left out at exactly midnight. A non-zero SubSec (the EXIF
// sub-second digits) follows the seconds after a "." (the date at
// midnight).
// Empty when the value is no valid date.
std::string DateTimeText(std::uint32_t FileDate, int SubSec = 0);
// The same from a date to the second (the DOS form keeps only even
// seconds); empty when it is no valid date.
std::string DateTimeText(const ExifDateTime& Date, int SubSec = 0);
std::string DateTimeText(const TDateTimeFields& Date, int SubSec = 0);
// "YYYY:MM:DD HH:MM:SS" (an EXIF or list date text) in the formats of
// DateTimeText, to the second; empty for any other text.
std::string ExifDateText(const std::string& Text);
// A running time as "m:ss", or "h:mm:ss" from an hour on, rounded to the
// second; empty for 0 (not known).
std::string DurationText(double Seconds);
// The rotation item number (1-8) that names the correction of an EXIF
// Orientation value: 5 -> 7, 6 -> 8, 7 -> 5, 8 -> 6, others unchanged,
// anything outside 1..8 -> 1.
int RotationItem(int Orientation);
