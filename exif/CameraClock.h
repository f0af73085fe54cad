// Bringing camera clocks right without doing the arithmetic: which camera
// took a photo (its camera key), and the date a reference photo stands for.
//
// The camera key is the cleaned Make and Model the reader gives, each
// without the blanks around it, joined by one space: "Canon Canon EOS R6",
// "NIKON CORPORATION NIKON Z 6". One of the two alone is the key by itself;
// a photo with neither (or only blanks) has the empty key. Keys are
// compared with ASCII letter case ignored, so "canon canon eos r6" names
// the first camera above; other bytes must match exactly.
#pragma once

#include "exif/PhotoDates.h"

#include <string>
#include <string_view>

std::string CameraKey(std::string_view Make, std::string_view Model);
// The camera key of the file last read into Info.
std::string CameraKeyOf(const ExifInfo& Info);
// Key A and key B name the same camera (ASCII letter case ignored).
bool SameCamera(std::string_view A, std::string_view B);

// The date an offset from a reference photo starts at: its DateTimeOriginal
// when that holds a date, else its DateTime when that does; null when
// neither holds one (a shift could not be measured from the photo).
const std::string* ReferenceDate(const TDateTexts& Texts);
