// The picture of a video (MP4, MOV, M4V, 3GP): its first key frame decoded
// through FFmpeg (libavformat finds it, libavcodec decodes it, libswscale
// scales it straight to 24-bit BGR at the size asked for), the THM JPEG a
// camera writes beside it, the cover picture of its metadata (ilst covr),
// or a drawn video mark when none of them can be had.
//
// The decoder reads the container's header (the moov with its sample
// tables) and the packets up to the first key frame of the first picture
// track, and no further: a video of many gigabytes costs a few reads. The
// frame's size is checked in 64 bits against MaxBitmapBytes before any
// pixel memory is taken. A file that is missing, not a video, damaged or
// of a codec the libraries lack gives nullptr; nothing here throws or
// writes to the terminal.
#pragma once

#include "platform/TBitmap.h"

#include <cstdint>
#include <memory>
#include <string>

// The bytes of video files read by the decoder since the program started
// (the container's header and the packets up to the first key frame).
extern std::uint64_t LastVideoBytesRead;

// Where a video's picture came from.
enum class TVideoPicture {
    None,  // nothing could be had: the caller draws the mark
    Frame, // the first key frame
    Thm,   // the ".THM" JPEG beside the video
    Cover, // the cover picture in its metadata
};

// The first key frame of FileName fitted into BoxW x BoxH (aspect kept, the
// display's pixel aspect and turn applied, never enlarged); BoxW 0 asks for
// the frame's own size. Width and Height, when given, receive the frame's
// displayed size (before fitting).
std::unique_ptr<TBitmap> DecodeVideoFrame(const std::string& FileName, int BoxW, int BoxH,
                                          int* Width = nullptr, int* Height = nullptr);

// The video's picture for a card (CardFirst: the THM, then the cover, then
// the frame, the cheapest first) or for the preview (the frame, then the
// cover, then the THM), fitted into BoxW x BoxH as DecodeVideoFrame fits
// (BoxW 0: its own size); nullptr with Source None when none of them can
// be had.
std::unique_ptr<TBitmap> LoadVideoPicture(const std::string& FileName, int BoxW, int BoxH,
                                          bool CardFirst, TVideoPicture* Source = nullptr);

// The mark of a video whose picture cannot be had: a grey film frame with
// a play triangle, Width x Height on white. nullptr for a size of 0.
std::unique_ptr<TBitmap> VideoMarkBitmap(int Width, int Height);
