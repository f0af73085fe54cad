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
    Join();
    FRead.reset();
    FFileName.clear();
}

void TReadAhead::Run(TRead& Read) {
    try {
        TFileHandle file;
        if (!file.Open(Read.FileName, TFileMode::ReadUnlocked))
            return;
        TFileStamp before;
        if (!file.Stamp(before) || before.Size <= 0 || before.Size > MaxBytes)
            return;
        Read.Bytes.resize(std::size_t(before.Size));
        for (std::size_t done = 0; done < Read.Bytes.size(); done += ReadBlock) {
            if (Read.Stop)
                return;
            const std::size_t n = std::min(ReadBlock, Read.Bytes.size() - done);
            if (!file.ReadAt(std::int64_t(done), Read.Bytes.data() + done, n))
                return;
        }
        // A file changed while it was read gives nothing.
        TFileStamp after;
        if (!file.Stamp(after) || !(after == before))
            return;
        Read.Stamp = before;
        Read.Whole = true;
    } catch (const std::bad_alloc&) {
        Read.Bytes = {};
    }
}

void TReadAhead::Start(const std::string& FileName) {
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
    Join();
    const bool usable = FRead->Whole && FRead->Stamp == Now;
    if (usable)
        Bytes = std::move(FRead->Bytes);
    Clear();
    return usable;
}

bool LoadJpegFile(const std::string& FileName, TReadAhead* Ahead, TJPEGImage& Jpeg) {
    TFileHandle file;
    if (!file.Open(FileName, TFileMode::Read)) {
        if (Ahead)
            Ahead->Clear();
        return false;
    }
    TFileStamp stamp;
    if (!file.Stamp(stamp) || stamp.Size <= 0 || std::uint64_t(stamp.Size) > MaxBitmapBytes)
        return false;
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
