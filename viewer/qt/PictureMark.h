// The mark that stands for a photo whose picture cannot be decoded (a
// damaged file, a codec this system lacks): the photo is still listed with
// its dates, and its card and preview show this instead.
#pragma once

#include "platform/TBitmap.h"

#include <memory>

// A W x H 24-bit drawing of a picture frame with a mountain and a sun in
// grey on light grey; nullptr for a size below 8 x 8 or without memory.
std::unique_ptr<TBitmap> PictureMarkBitmap(int W, int H);
