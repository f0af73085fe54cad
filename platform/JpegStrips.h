// Splitting a baseline JPEG at its restart markers, so that strips of it
// decode on several cores at once.
//
// The entropy-coded data of a JPEG is one bit stream: where a block starts
// is known only once every block before it has been decoded, and no core
// can start in the middle. Restart markers break that chain. With a
// restart interval of Ri MCUs (the DRI segment) the encoder byte-aligns the
// stream after every Ri MCUs, writes RST0, RST1, ... RST7, RST0, ... and
// resets the DC predictions, so each interval decodes on its own:
//
//   SOI  APPn..  DQT  DHT  DRI(Ri)  SOF0(W x H)  SOS | int 0 |RST0| int 1 |RST1| ... | int n-1 |
//   EOI
//                                                    ^Begin[0]    ^Begin[1]
//   an interval's bytes run from its Begin to its End, the first byte of
//   the marker (fill bytes 0xFF included) that closes it.
//
// A strip is a run of whole MCU rows that starts and ends where an
// interval does (every RowsPerUnit rows). Its stream is the file's header
// with the SOF height cut to the strip's rows, the strip's intervals with
// their markers numbered from RST0 again, and an EOI; libjpeg-turbo
// decodes it as a picture of its own, and the strips side by side are the
// whole picture.
//
// Only what the plain decoder would decode the same way is split: one
// baseline or extended sequential Huffman scan of 8-bit samples holding
// every component (grey or three components), restart markers in their
// order and as many as the MCUs call for, the scan closed by EOI. Anything
// else decodes in one piece, as before.
//
// Qt-free; every byte is read through ByteReader; nothing here throws.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct TJpegRestartMap {
    std::uint64_t HeaderEnd = 0;   // the first byte after the SOS segment
    std::uint64_t SofHeightAt = 0; // the SOF's 16-bit picture height
    int Width = 0;
    int Height = 0;
    int McuWidth = 0; // pixels
    int McuHeight = 0;
    int McusPerRow = 0;
    int McuRows = 0;
    int RestartInterval = 0; // MCUs
    // A component has fewer rows than the picture: the decoder's smooth
    // upsampling reads a sample row above and below, across a strip's
    // edge, so a strip is decoded with the unit of rows beyond each inner
    // edge and those rows are dropped.
    bool VerticalContext = false;
    std::vector<std::uint64_t> Begin; // per interval
    std::vector<std::uint64_t> End;
};

enum class TRestartSplit {
    Split,       // the map is filled in
    NoRestarts,  // a stream the splitter reads, but without a restart interval
    Unsupported, // progressive, arithmetic, 12-bit, CMYK, several scans, ...
    Malformed,   // a header or marker sequence the splitter does not trust
};

// Reads the header and finds every restart marker of the scan.
TRestartSplit MapRestarts(std::span<const std::uint8_t> Data, TJpegRestartMap& Map);

// The MCU rows from one interval start on a row start to the next: the
// least common multiple of the restart interval and the MCUs of a row, in
// rows.
int RowsPerUnit(const TJpegRestartMap& Map);

// MCU rows [FirstRow, EndRow).
struct TJpegStrip {
    int FirstRow = 0;
    int EndRow = 0;
    friend bool operator==(const TJpegStrip&, const TJpegStrip&) = default;
};

// At most Count strips, each a run of whole units, of about the same number
// of entropy-coded bytes (the decoder's work follows the bytes more than
// the rows); fewer when there are fewer units. Empty for a map without
// intervals.
std::vector<TJpegStrip> PlanStrips(const TJpegRestartMap& Map, int Count);

// The stream of the strip's rows (both on unit boundaries or at the end of
// the picture): header with the height cut, the intervals renumbered, EOI.
// False (Out empty) when the rows are not such a strip.
bool BuildStripStream(std::span<const std::uint8_t> Data, const TJpegRestartMap& Map,
                      const TJpegStrip& Strip, std::vector<std::uint8_t>& Out);

// The cores this process may run on (its affinity mask), at least 1.
int DecodeCores();
