// HEIC, HEIF and AVIF pictures through libheif.
//
// libheif turns the picture upright as it decodes (the file's irot and imir
// properties, and its clean aperture); the EXIF orientation inside such a
// file only tells what those properties already did, so nothing turns the
// result again.
//
// Only the picture is decoded here; dates are read and written by the
// program's own reader (exif/ImageDates.h).
#pragma once

#include <QImage>
#include <QSize>

#include <string>

// The primary picture of FileName, upright, no larger than needed to cover
// the fit of the picture into BoxW x BoxH (aspect kept, never enlarged); a
// BoxW of 0 asks for its own size. A thumbnail item of the file serves when
// it covers that fit on its own; otherwise the primary picture is decoded
// and scaled down. Own receives the primary picture's upright size (0 x 0
// when it cannot be read).
//
// A null image for a file libheif cannot read or decode, for a picture
// whose 24-bit bitmap would exceed MaxBitmapBytes (checked from the
// handle's size, before decoding) and when there is no memory for it.
// Never throws.
QImage ReadHeifPicture(const std::string& FileName, int BoxW, int BoxH, QSize* Own = nullptr);
