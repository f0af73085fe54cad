#include "platform/JpegStrips.h"

#include "platform/ByteReader.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

namespace {

// Marker codes (ITU T.81, table B.1).
constexpr std::uint8_t MarkerSOF0 = 0xC0; // baseline
constexpr std::uint8_t MarkerSOF1 = 0xC1; // extended sequential, Huffman
constexpr std::uint8_t MarkerDHT = 0xC4;
constexpr std::uint8_t MarkerDAC = 0xCC; // arithmetic conditioning
constexpr std::uint8_t MarkerRST0 = 0xD0;
constexpr std::uint8_t MarkerRST7 = 0xD7;
constexpr std::uint8_t MarkerSOI = 0xD8;
constexpr std::uint8_t MarkerEOI = 0xD9;
constexpr std::uint8_t MarkerSOS = 0xDA;
constexpr std::uint8_t MarkerDRI = 0xDD;
constexpr std::uint8_t MarkerDNL = 0xDC;

// An SOF marker other than the two sequential Huffman ones: progressive,
// lossless, hierarchical or arithmetic coding.
bool OtherFrame(std::uint8_t Marker) {
    return Marker >= 0xC2 && Marker <= 0xCF && Marker != MarkerDHT && Marker != 0xC8 &&
           Marker != MarkerDAC;
}

struct TComponent {
    std::uint8_t Id = 0;
    int H = 0;
    int V = 0;
};

int CeilDiv(int A, int B) {
    return (A + B - 1) / B;
}

// The SOF segment at Pos (its marker's 0xFF):
//   FF C0 | Lf(2) | P(1) | Y(2) | X(2) | Nf(1) | Nf x (Ci(1) HiVi(1) Tqi(1))
TRestartSplit ReadFrame(const ByteReader& R, std::uint64_t Pos, std::uint16_t Length,
                        TJpegRestartMap& Map, std::vector<TComponent>& Components) {
    const int precision = R.U8(Pos + 4);
    const int height = R.U16BE(Pos + 5);
    const int width = R.U16BE(Pos + 7);
    const int count = R.U8(Pos + 9);
    if (precision != 8 || (count != 1 && count != 3))
        return TRestartSplit::Unsupported;
    if (Length != 8 + 3 * count || width == 0)
        return TRestartSplit::Malformed;
    // A height of 0 is told later by a DNL marker: not split.
    if (height == 0)
        return TRestartSplit::Unsupported;
    int maxH = 1, maxV = 1;
    Components.clear();
    for (int i = 0; i < count; ++i) {
        const std::uint64_t at = Pos + 10 + 3 * std::uint64_t(i);
        TComponent c;
        c.Id = R.U8(at);
        c.H = R.U8(at + 1) >> 4;
        c.V = R.U8(at + 1) & 0x0F;
        if (c.H < 1 || c.H > 4 || c.V < 1 || c.V > 4)
            return TRestartSplit::Malformed;
        for (const TComponent& other : Components)
            if (other.Id == c.Id)
                return TRestartSplit::Malformed;
        maxH = std::max(maxH, c.H);
        maxV = std::max(maxV, c.V);
        Components.push_back(c);
    }
    // A grey picture's scan is not interleaved: its MCU is one block
    // whatever its sampling factors say; only 1 x 1 is taken.
    if (count == 1 && (maxH != 1 || maxV != 1))
        return TRestartSplit::Unsupported;
    Map.Width = width;
    Map.Height = height;
    Map.SofHeightAt = Pos + 5;
    Map.McuWidth = 8 * maxH;
    Map.McuHeight = 8 * maxV;
    Map.McusPerRow = CeilDiv(width, Map.McuWidth);
    Map.McuRows = CeilDiv(height, Map.McuHeight);
    Map.VerticalContext = false;
    for (const TComponent& c : Components)
        if (c.V < maxV)
            Map.VerticalContext = true;
    return TRestartSplit::Split;
}

// The SOS segment at Pos:
//   FF DA | Ls(2) | Ns(1) | Ns x (Csj(1) TdjTaj(1)) | Ss(1) | Se(1) | AhAl(1)
// The one scan must hold every component: a scan of fewer would be the
// first of several.
TRestartSplit ReadScan(const ByteReader& R, std::uint64_t Pos, std::uint16_t Length,
                       const std::vector<TComponent>& Components) {
    const int count = R.U8(Pos + 4);
    if (Length != 6 + 2 * count)
        return TRestartSplit::Malformed;
    if (count != int(Components.size()))
        return TRestartSplit::Unsupported;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t id = R.U8(Pos + 5 + 2 * std::uint64_t(i));
        if (std::none_of(Components.begin(), Components.end(),
                         [id](const TComponent& c) { return c.Id == id; }))
            return TRestartSplit::Malformed;
    }
    const std::uint64_t tail = Pos + 5 + 2 * std::uint64_t(count);
    if (R.U8(tail) != 0 || R.U8(tail + 1) != 63 || R.U8(tail + 2) != 0)
        return TRestartSplit::Unsupported;
    return TRestartSplit::Split;
}

// Finds the markers of the scan from Map.HeaderEnd on. A 0xFF followed by
// 0x00 is a stuffed data byte; a run of 0xFF is fill before a marker. Every
// RSTn must come in turn (n = k mod 8 for the k-th), as many as the MCUs
// call for, and the scan must end with EOI; otherwise the decoder's own
// recovery would see another stream than the strips, and the file is not
// split.
TRestartSplit FindRestarts(const ByteReader& R, TJpegRestartMap& Map) {
    const std::uint64_t mcus = std::uint64_t(Map.McusPerRow) * std::uint64_t(Map.McuRows);
    const std::uint64_t intervals = (mcus + Map.RestartInterval - 1) / Map.RestartInterval;
    const std::span<const std::uint8_t> scan =
        R.Bytes(Map.HeaderEnd, std::uint64_t(R.Size()) - Map.HeaderEnd);
    // An interval takes at least one byte: more intervals than bytes is a
    // broken count, and the vectors are not sized after it.
    if (intervals > scan.size())
        return TRestartSplit::Malformed;
    try {
        Map.Begin.assign(1, Map.HeaderEnd);
        Map.End.clear();
        Map.Begin.reserve(std::size_t(intervals));
        Map.End.reserve(std::size_t(intervals));
    } catch (const std::bad_alloc&) {
        return TRestartSplit::Malformed;
    }
    // The scan is searched with memchr over the span the reader handed
    // out; every index below is checked against its size.
    const std::uint8_t* base = scan.data();
    const std::size_t size = scan.size();
    std::size_t at = 0;
    while (at < size) {
        const void* hit = std::memchr(base + at, 0xFF, size - at);
        if (!hit)
            break;
        const std::size_t ff = std::size_t(static_cast<const std::uint8_t*>(hit) - base);
        std::size_t code = ff + 1;
        while (code < size && base[code] == 0xFF)
            ++code;
        if (code >= size)
            break;
        const std::uint8_t marker = base[code];
        if (marker == 0x00) {
            at = code + 1;
            continue;
        }
        if (marker >= MarkerRST0 && marker <= MarkerRST7) {
            const std::size_t k = Map.End.size();
            if (marker != MarkerRST0 + (k & 7) || Map.Begin.size() >= intervals)
                return TRestartSplit::Malformed;
            Map.End.push_back(Map.HeaderEnd + ff);
            Map.Begin.push_back(Map.HeaderEnd + code + 1);
            at = code + 1;
            continue;
        }
        if (marker != MarkerEOI)
            return marker == MarkerDNL || marker == MarkerSOS ? TRestartSplit::Unsupported
                                                              : TRestartSplit::Malformed;
        Map.End.push_back(Map.HeaderEnd + ff);
        if (Map.End.size() != intervals)
            return TRestartSplit::Malformed;
        return TRestartSplit::Split;
    }
    // No EOI: a truncated file, which the plain decoder reports.
    return TRestartSplit::Malformed;
}

} // namespace

TRestartSplit MapRestarts(std::span<const std::uint8_t> Data, TJpegRestartMap& Map) {
    Map = {};
    const ByteReader R(Data, true);
    if (R.U8(0) != 0xFF || R.U8(1) != MarkerSOI)
        return TRestartSplit::Malformed;
    std::vector<TComponent> components;
    bool frame = false;
    int restart = 0;
    std::uint64_t pos = 2;
    for (;;) {
        // Fill bytes may stand before a marker; anything else between two
        // segments is not trusted.
        if (R.U8(pos) != 0xFF)
            return TRestartSplit::Malformed;
        while (R.U8(pos + 1) == 0xFF)
            ++pos;
        const std::uint8_t marker = R.U8(pos + 1);
        // Every marker before the scan has a length, counting itself.
        const std::uint16_t length = R.U16BE(pos + 2);
        if (length < 2 || !R.Has(pos + 2, length))
            return TRestartSplit::Malformed;
        if (marker == MarkerSOF0 || marker == MarkerSOF1) {
            if (frame)
                return TRestartSplit::Malformed;
            const TRestartSplit read = ReadFrame(R, pos, length, Map, components);
            if (read != TRestartSplit::Split)
                return read;
            frame = true;
        } else if (OtherFrame(marker) || marker == MarkerDAC) {
            return TRestartSplit::Unsupported;
        } else if (marker == MarkerDRI) {
            if (length != 4)
                return TRestartSplit::Malformed;
            restart = R.U16BE(pos + 4);
        } else if (marker == MarkerSOS) {
            if (!frame)
                return TRestartSplit::Malformed;
            const TRestartSplit read = ReadScan(R, pos, length, components);
            if (read != TRestartSplit::Split)
                return read;
            Map.HeaderEnd = pos + 2 + length;
            break;
        } else if ((marker >= MarkerRST0 && marker <= MarkerEOI) || marker == 0x00 ||
                   marker == 0x01) {
            // Markers without a length (RSTn, SOI, EOI, TEM) or a stuffed
            // zero do not belong before the scan.
            return TRestartSplit::Malformed;
        }
        pos += 2 + std::uint64_t(length);
    }
    if (restart == 0) {
        Map.Begin.clear();
        Map.End.clear();
        return TRestartSplit::NoRestarts;
    }
    Map.RestartInterval = restart;
    const TRestartSplit found = FindRestarts(R, Map);
    if (found != TRestartSplit::Split) {
        Map.Begin.clear();
        Map.End.clear();
    }
    return found;
}

int RowsPerUnit(const TJpegRestartMap& Map) {
    if (Map.RestartInterval <= 0 || Map.McusPerRow <= 0)
        return 0;
    const std::int64_t lcm = std::lcm(std::int64_t(Map.RestartInterval), Map.McusPerRow);
    return int(std::min<std::int64_t>(lcm / Map.McusPerRow, Map.McuRows + 1));
}

namespace {

// The interval that starts MCU row Row (a unit boundary), or the count of
// intervals for the end of the picture.
std::size_t IntervalAtRow(const TJpegRestartMap& Map, int Row) {
    if (Row >= Map.McuRows)
        return Map.Begin.size();
    return std::size_t(std::int64_t(Row) * Map.McusPerRow / Map.RestartInterval);
}

bool OnUnit(const TJpegRestartMap& Map, int Row) {
    return Row == Map.McuRows || (Row >= 0 && Row < Map.McuRows &&
                                  std::int64_t(Row) * Map.McusPerRow % Map.RestartInterval == 0);
}

bool Mapped(const TJpegRestartMap& Map) {
    return Map.RestartInterval > 0 && Map.McuRows > 0 && !Map.Begin.empty() &&
           Map.Begin.size() == Map.End.size();
}

} // namespace

std::vector<TJpegStrip> PlanStrips(const TJpegRestartMap& Map, int Count) {
    std::vector<TJpegStrip> strips;
    const int unit = RowsPerUnit(Map);
    if (!Mapped(Map) || unit <= 0 || Count < 1)
        return strips;
    const int units = CeilDiv(Map.McuRows, unit);
    const int n = std::min(Count, units);
    const std::uint64_t first = Map.Begin.front();
    const std::uint64_t total = Map.End.back() - first;
    int row = 0;
    for (int k = 1; k <= n && row < Map.McuRows; ++k) {
        int end = Map.McuRows;
        if (k < n) {
            // The first unit boundary whose bytes reach k / n of the scan,
            // leaving a unit at least for every strip still to come.
            const std::uint64_t goal = first + total * std::uint64_t(k) / std::uint64_t(n);
            end = row + unit;
            while (end + unit * (n - k) < Map.McuRows && Map.Begin[IntervalAtRow(Map, end)] < goal)
                end += unit;
            end = std::min(end, Map.McuRows);
        }
        strips.push_back({row, end});
        row = end;
    }
    return strips;
}

bool BuildStripStream(std::span<const std::uint8_t> Data, const TJpegRestartMap& Map,
                      const TJpegStrip& Strip, std::vector<std::uint8_t>& Out) {
    Out.clear();
    if (!Mapped(Map) || Strip.FirstRow >= Strip.EndRow || !OnUnit(Map, Strip.FirstRow) ||
        !OnUnit(Map, Strip.EndRow))
        return false;
    const ByteReader R(Data, true);
    const std::size_t first = IntervalAtRow(Map, Strip.FirstRow);
    const std::size_t end = IntervalAtRow(Map, Strip.EndRow);
    if (first >= end || end > Map.End.size() || !R.Has(0, Map.HeaderEnd) ||
        !R.Has(Map.SofHeightAt, 2) || Map.SofHeightAt + 2 > Map.HeaderEnd)
        return false;
    const std::int64_t top = std::int64_t(Strip.FirstRow) * Map.McuHeight;
    const std::int64_t bottom =
        std::min<std::int64_t>(Map.Height, std::int64_t(Strip.EndRow) * Map.McuHeight);
    const std::int64_t height = bottom - top;
    if (height <= 0 || height > 0xFFFF)
        return false;
    std::uint64_t bytes = Map.HeaderEnd + 2;
    for (std::size_t k = first; k < end; ++k) {
        if (Map.End[k] < Map.Begin[k] || !R.Has(Map.Begin[k], Map.End[k] - Map.Begin[k]))
            return false;
        bytes += Map.End[k] - Map.Begin[k] + 2;
    }
    try {
        Out.reserve(std::size_t(bytes));
        const std::span<const std::uint8_t> header = R.Bytes(0, Map.HeaderEnd);
        Out.assign(header.begin(), header.end());
        Out[std::size_t(Map.SofHeightAt)] = std::uint8_t(height >> 8);
        Out[std::size_t(Map.SofHeightAt) + 1] = std::uint8_t(height);
        for (std::size_t k = first; k < end; ++k) {
            const std::span<const std::uint8_t> part =
                R.Bytes(Map.Begin[k], Map.End[k] - Map.Begin[k]);
            Out.insert(Out.end(), part.begin(), part.end());
            // The marker after the interval: the next RST in the strip's
            // own count, or the strip's EOI.
            Out.push_back(0xFF);
            Out.push_back(k + 1 < end ? std::uint8_t(MarkerRST0 + ((k - first) & 7)) : MarkerEOI);
        }
    } catch (const std::bad_alloc&) {
        Out.clear();
        return false;
    }
    return true;
}

int DecodeCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}
