// Picture files and picture bytes turned into bitmaps, chosen by extension.
//
// JPEG goes through TJPEGImage (always decoded at full size); the other
// formats through Qt's image readers where one is installed: PNG, GIF (its
// first frame, with the frame count kept in LastGifFrameCount), BMP, ICO
// (every image of the file side by side: the icon strip), TIFF, TGA and
// PPM/PGM/PBM, plus PSD, PCX and SGI when a reader for them is present.
// An HTML page becomes an 800 x 800 snapshot drawn by Qt's rich-text
// engine. A video (.mp4, .mov, .m4v, .3gp) becomes its first key frame at
// its displayed size, else its cover picture or THM, else the drawn video
// mark (viewer/qt/VideoFrame.h). A camera's RAW file (.dng .cr2 .cr3 .nef
// .nrw .arw .sr2 .srf .pef .orf .rw2 .raf) shows its largest embedded JPEG
// preview (exif/RawDates.h), decoded through TJPEGImage and turned upright
// by the file's Orientation; one without a preview shows the RAW mark
// (RawMarkBitmap). A format without a reader gives nullptr.
//
// Every result is a 24-bit bitmap owned by the caller; pictures with
// transparency are drawn over white (the icon strip over its teal). Nothing
// here throws or shows a message: a missing, unreadable or undecodable
// file, and a picture whose 24-bit bitmap would exceed MaxBitmapBytes
// (checked from the header, before decoding), give nullptr.
//
// Needs a QGuiApplication (the HTML snapshot lays out text with fonts).
#pragma once

#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Frames of the last GIF file read by LoadPictureFile or LoadFullPicture;
// both set it to 0 first, so after any other file it is 0. Meaningful only
// right after the load that set it (more than 1: an animated GIF).
extern int LastGifFrameCount;

// Loads a file into a box. On entry Width x Height is the box; Width 0 asks
// for the picture's own size. A picture larger than the box is shrunk to
// fit it (aspect kept, never enlarged); an HTML snapshot is never fitted.
// On return Width and Height hold the picture's own size (not the size of
// the result), or 0 and 0 when nothing was loaded.
// Into a box, a HEIC, HEIF or AVIF file (libheif, viewer/qt/HeifPicture.h:
// upright, from a thumbnail item that covers the fit when there is one) and
// a file of a Qt reader (PNG, WebP, BMP, TIFF, ...; scaled as it is read)
// are decoded no larger than the fit; others are decoded whole and shrunk.
// A PNG or WebP picture comes upright by the EXIF orientation of its eXIf
// or EXIF chunk, a TIFF picture by its IFD0 Orientation, here and in
// LoadFullPicture (the sizes told are upright).
std::unique_ptr<TBitmap> LoadPictureFile(const std::string& FileName, int& Width, int& Height);
// The picture of a file at its own size.
std::unique_ptr<TBitmap> LoadFullPicture(const std::string& FileName);

// The picture in Bytes (the stream from its current position), read by the
// reader of Ext (".jpg", ".PNG", ...; compared in lower case): .bmp, .jpg,
// .jpe, .jpeg, .jfif, .png, .gif, .tif, .tiff, .tga, .ppm, .pgm, .pbm,
// .psd, .pcx, .pcc, .sgi, .rgba, .rgb, .ico. Any other extension gives
// nullptr (.eps too: its reader would run a PostScript interpreter on the
// bytes).
std::unique_ptr<TBitmap> LoadPictureStream(std::span<const std::uint8_t> Bytes,
                                           const std::string& Ext);

// The largest embedded JPEG preview of the RAW file FileName, decoded at
// the smallest scale whose upright picture covers BoxWidth x BoxHeight (at
// full size for a box of 0) and turned upright by its IFD0 Orientation;
// OwnWidth and OwnHeight, when given, receive the upright preview's own
// size. nullptr when it has none or it does not decode.
std::unique_ptr<TBitmap> LoadRawPicture(const std::string& FileName, int BoxWidth, int BoxHeight,
                                        int* OwnWidth = nullptr, int* OwnHeight = nullptr);

// The grey of the RAW mark.
constexpr int RawMarkGrey = 96;
// The placeholder of a RAW file without a preview: Width x Height of grey
// (RawMarkGrey) with "RAW" in the middle where fonts can be had. nullptr
// beyond MaxBitmapBytes.
std::unique_ptr<TBitmap> RawMarkBitmap(int Width, int Height);

// True when FileName's extension names the JPEG reader (.jpg, .jpeg, .jpe,
// .jfif, in any case): the viewer decodes those itself, at the scale it
// shows them at.
bool HasJpegExtension(const std::string& FileName);

// Pictures built into the program as Qt resources. ResName is a resource
// path (":/..."); a name without the leading ":" is looked up under ":/".
// nullptr when the resource does not exist or does not decode.
std::unique_ptr<TBitmap> LoadResourcePicture(const std::string& ResName, const std::string& Ext);
std::unique_ptr<TJPEGImage> LoadResourceJpeg(const std::string& ResName);
