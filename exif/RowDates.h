// The date each row of a per-row set (SetEachDate) brings of its own, from
// one of two sources: the photo's file name (exif/NameDates.h) or the
// photoTakenTime of its Google Takeout sidecar (exif/TakeoutSidecar.h), a
// UTC moment shown as the local time of a zone. The CLI's --from-name and
// --from-json and the window's "ファイル名から" (from the name or the JSON file) read them
// here alike; the words of a photo that has none are in exif/DateWords.h.
#pragma once

#include "exif/TakeoutSidecar.h"
#include "exif/WriteBatch.h"
#include "exif/ZoneChoice.h"

#include <cstdint>
#include <string>

enum class TRowDateSource : std::uint8_t {
    FileName, // the date and time the name tells (a date alone keeps each field's time)
    Sidecar,  // the Takeout sidecar's moment in the zone given
};

struct TRowDateRead {
    bool Found = false;
    TRowDate Date;
    // Sidecar: what was read (its path, its status); a moment that the
    // zone cannot show as a date of the years 1-9999 is BadTimestamp.
    TSidecarDate Sidecar;
};

// The date of the photo at Path from Source; Shown is the zone a
// sidecar's UTC moment is shown in (unused for a file name).
TRowDateRead ReadRowDate(const std::string& Path, TRowDateSource Source, const TZoneChoice& Shown);
