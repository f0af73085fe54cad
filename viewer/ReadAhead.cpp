/*
 * Keeps the bytes of one file, read on a background thread, ready for the JPEG loader. Start
 * launches Run on a heap-held TRead; Take waits for it, compares stamps and moves the bytes out;
 * LoadJpegFile reads through its own open handle when Take refuses. While the thread runs, Stop is
 * the one field both sides touch, so the results may be looked at only after Join.
 */
#include "viewer/ReadAhead.h"

#include <algorithm>
#include <new>

namespace {

// Reads are made in blocks so that a dropped read stops soon.
constexpr std::size_t ReadBlock = std::size_t(1) << 20;

} // namespace

TReadAhead::~TReadAhead() {
    Clear();
}

void TReadAhead::Join() {
    if (FThread.joinable())
        FThread.join();
}

void TReadAhead::Clear() {
    if (FRead)
        FRead->Stop = true;
    // The thread works through a reference to *FRead, so it must have ended before the record is
    // freed. Stop is set first to keep this wait to about one block.
    Join();
    FRead.reset();
    FFileName.clear();
}

namespace {

// Reads the whole unlocked file into Bytes in blocks, giving up when Stop
// is set; Stamp receives the stamp it had. False when the file cannot be
// read whole, is larger than Limit, or changed while it was read.
bool ReadUnlocked(const std::string& FileName, std::int64_t Limit, const std::atomic<bool>* Stop,
                  std::vector<std::uint8_t>& Bytes, TFileStamp& Stamp) {
    try {
        TFileHandle file;
        if (!file.Open(FileName, TFileMode::ReadUnlocked))
            return false;
        TFileStamp before;
        if (!file.Stamp(before) || before.Size <= 0 || before.Size > Limit)
            return false;
        Bytes.resize(std::size_t(before.Size));
        for (std::size_t done = 0; done < Bytes.size(); done += ReadBlock) {
            if (Stop && *Stop)
                return false;
            // The last block is cut to what is left: 2.5 MiB is read as 1, 1 and 0.5 MiB.
            const std::size_t n = std::min(ReadBlock, Bytes.size() - done);
            if (!file.ReadAt(std::int64_t(done), Bytes.data() + done, n))
                return false;
        }
        // A second stamp from the same handle reveals a write made between the blocks, which could
        // leave old and new bytes mixed.
        TFileStamp after;
        if (!file.Stamp(after) || !(after == before))
            return false;
        Stamp = before;
        return true;
    } catch (const std::bad_alloc&) {
        Bytes = {};
        return false;
    }
}

} // namespace

void TReadAhead::Run(TRead& Read) {
    Read.Whole = ReadUnlocked(Read.FileName, MaxBytes, &Read.Stop, Read.Bytes, Read.Stamp);
    if (!Read.Whole)
        Read.Bytes = {};
}

void TReadAhead::Start(const std::string& FileName) {
    // A file whose read failed keeps its name too, so asking for it again does not repeat the
    // read.
    if (FileName.empty() || FileName == FFileName)
        return;
    Clear();
    try {
        FRead = std::make_unique<TRead>();
        FRead->FileName = FileName;
        FThread = std::thread(&TReadAhead::Run, std::ref(*FRead));
        FFileName = FileName;
    } catch (const std::exception&) {
        // No thread (or no memory for one): the file is read when opened.
        FRead.reset();
    }
}

bool TReadAhead::Take(const std::string& FileName, const TFileStamp& Now,
                      std::vector<std::uint8_t>& Bytes) {
    if (!FRead || FileName != FFileName) {
        Clear();
        return false;
    }
    // Whole, Stamp and Bytes are plain fields; joining makes the thread's writes to them visible
    // here.
    Join();
    const bool usable = FRead->Whole && FRead->Stamp == Now;
    if (usable)
        Bytes = std::move(FRead->Bytes);
    Clear();
    return usable;
}

bool LoadJpegFile(const std::string& FileName, TReadAhead* Ahead, TJPEGImage& Jpeg,
                  TFileStamp* Stamp) {
    TFileHandle file;
    if (!file.Open(FileName, TFileMode::Read)) {
        if (Ahead)
            Ahead->Clear();
        return false;
    }
    TFileStamp stamp;
    if (!file.Stamp(stamp) || stamp.Size <= 0 || std::uint64_t(stamp.Size) > MaxBitmapBytes)
        return false;
    if (Stamp)
        *Stamp = stamp;
    std::vector<std::uint8_t> bytes;
    if (!Ahead || !Ahead->Take(FileName, stamp, bytes)) {
        try {
            bytes.resize(std::size_t(stamp.Size));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!file.ReadAt(0, bytes.data(), bytes.size()))
            return false;
    }
    return Jpeg.LoadFromBytes(std::move(bytes));
}

bool ReloadJpegFile(const std::string& FileName, const TFileStamp& Stamp, TJPEGImage& Jpeg) {
    std::vector<std::uint8_t> bytes;
    TFileStamp now;
    // With no Stop flag the read runs to its end on the calling thread.
    if (!ReadUnlocked(FileName, std::int64_t(MaxBitmapBytes), nullptr, bytes, now) ||
        !(now == Stamp))
        return false;
    return Jpeg.LoadFromBytes(std::move(bytes));
}
