// The artwork of the main window, shipped as resources of the control
// library (drawn by artwork/MakeArtwork.cpp):
//   ProgBase   36 x 13, the progress bar's base: light grey gradient with a
//              dark bottom line;
//   ProgBlue   36 x 12, the bar tile: glossy blue with darker bands;
//   MacImage1 128 x 128 JPEG, the placeholder thumbnail.
#pragma once

#include "platform/TBitmap.h"
#include "platform/qt/TPicture.h"

#include <memory>
#include <string>

constexpr const char* ProgBaseResource = ":/controls/ProgBase.png";
constexpr const char* ProgBlueResource = ":/controls/ProgBlue.png";
constexpr const char* MacImage1Resource = ":/controls/MacImage1.jpg";

// A 24-bit bitmap of a resource picture; nullptr when it cannot be read.
std::unique_ptr<TBitmap> LoadResourceBitmap(const std::string& Path);
// The resource file into Picture: JPEG stays JPEG, others become bitmaps.
bool LoadResourcePicture(TPicture& Picture, const std::string& Path);
