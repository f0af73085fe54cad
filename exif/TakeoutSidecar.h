// The moment a photo was taken as a Google Takeout export tells it, in the
// JSON file ("sidecar") beside each photo: its photoTakenTime.timestamp,
// seconds since 1970-01-01 00:00:00 UTC, for "set --from-json".
//
// Takeout names the sidecar after the photo's name N and keeps every
// sidecar name within 51 characters:
//
//   N.supplemental-metadata.json   the newer exports; "supplemental-metadata"
//                                  is cut short to keep the 51
//                                  (N.supplemental-metad.json, N.supp.json)
//   N.json                         the older exports; N cut to 46 characters
//   N without its extension.json   (IMG_1234.json for IMG_1234.jpg)
//
// A photo the export had twice is named IMG_1234(1).jpg, and its sidecar
// takes the "(1)" just before ".json": IMG_1234.jpg(1).json,
// IMG_1234.jpg.supplemental-metadata(1).json. An edited copy
// (IMG_1234-edited.jpg) has none of its own: the original's is read. The
// candidates are tried in that order; the first regular file wins.
// Characters are counted as UTF-8 code points.
//
// The sidecar is read whole up to 1 MiB and must be one well-formed JSON
// object; its member "photoTakenTime" an object with "timestamp" a string
// of decimal digits or a number (a whole one, no exponent), at most
// 253402300799 (9999-12-31 23:59:59). The first member of each name is
// taken. Nothing else of it is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TSidecarStatus {
    Found,
    NoSidecar,    // no candidate name is a file
    Unreadable,   // the sidecar cannot be opened or read (Error says why)
    TooLarge,     // larger than 1 MiB
    Malformed,    // not well-formed JSON, or not an object at its top
    NoTakenTime,  // no photoTakenTime.timestamp
    BadTimestamp, // a timestamp that is no whole number of seconds in range
};

struct TSidecarDate {
    TSidecarStatus Status = TSidecarStatus::NoSidecar;
    std::string Path;             // the sidecar read (Found and the failures after it)
    std::int64_t UnixSeconds = 0; // Found: the moment
    int Error = 0;                // Unreadable: errno
};

// The sidecar names Takeout may have given the photo at Path, in the order
// they are tried (full paths, in the photo's folder).
std::vector<std::string> SidecarCandidates(std::string_view Path);

// Reads the timestamp from a sidecar's text: Found, Malformed, NoTakenTime
// or BadTimestamp (UnixSeconds set when Found).
TSidecarStatus TakenTimeOfJson(std::string_view Text, std::int64_t& UnixSeconds);

// Finds and reads the sidecar of the photo at Path.
TSidecarDate ReadTakeoutSidecar(std::string_view Path);
