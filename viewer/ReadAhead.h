// Reading the next photo's bytes while the current one is looked at.
//
// Stepping through photos costs a file read before every decode. While the
// user looks at one photo, the bytes of the one a step would show next are
// read on a thread of this object's own, so the step only decodes. One
// photo ahead and no more: starting another read drops what was read
// before.
//
// The reading takes no lock on the file (a writer's open must not fail for
// it); instead the bytes are handed over only when the file, opened for
// use, still has the stamp it had while they were read.
//
// Qt-free; used from one thread (the thread that owns it), the reading
// thread aside. Nothing here throws.
#pragma once

#include "platform/TFileHandle.h"
#include "platform/TJPEGImage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TReadAhead {
public:
    // Files larger than this are read when they are opened, not ahead.
    static constexpr std::int64_t MaxBytes = std::int64_t(64) << 20;

    TReadAhead() = default;
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // Starts reading FileName; nothing when it is the file already read or
    // being read. What was read for another file is dropped first.
    void Start(const std::string& FileName);
    // The bytes read for FileName, handed over, when they were read whole
    // and the file's stamp then equals Now (the stamp of the file as the
    // caller opened it). Waits for a read of that file still running.
    // False otherwise; the reader then holds nothing.
    bool Take(const std::string& FileName, const TFileStamp& Now, std::vector<std::uint8_t>& Bytes);
    // Drops what was read (a running read stops at its next block).
    void Clear();
    // The file read or being read ahead; empty when none.
    const std::string& FileName() const { return FFileName; }

private:
    struct TRead {
        std::string FileName;
        std::atomic<bool> Stop{false};
        bool Whole = false;
        TFileStamp Stamp;
        std::vector<std::uint8_t> Bytes;
    };
    static void Run(TRead& Read);
    void Join();

    std::string FFileName;
    std::unique_ptr<TRead> FRead;
    std::thread FThread;
};

// Loads a JPEG file into Jpeg (header read, not decoded): from the bytes
// read ahead when Ahead holds them for this file as it is now, otherwise
// from the file. Either way the file is opened with its read lock, as
// every photo read is. Stamp, when given, receives the file's stamp. False
// when it cannot be read or is no JPEG.
bool LoadJpegFile(const std::string& FileName, TReadAhead* Ahead, TJPEGImage& Jpeg,
                  TFileStamp* Stamp = nullptr);
// Loads a JPEG file again, for another decode of a photo already shown:
// without the lock (as a read ahead), and only while the file still has
// Stamp, before and after the read. False otherwise.
bool ReloadJpegFile(const std::string& FileName, const TFileStamp& Stamp, TJPEGImage& Jpeg);
