// The files of a command that reads and then writes them in one run
// (datrelle-cli set and shift), opened once: the scan opens each file as
// the write will need it, under the writer's locks, and the write batch
// later writes through that very handle instead of opening the file again.
//
//   scan, per file (any reader thread):
//     open without the locks, O_NOFOLLOW          the one fstat: who it is;
//                                                 a link is opened through
//                                                 for reading, never kept
//     claim its device and inode                  another name of a file
//                                                 claimed already: read
//                                                 through this handle,
//                                                 unlocked, and not kept
//                                                 (the scan's own shared
//                                                 lock would meet the
//                                                 claim's as another's)
//     take the locks (exclusive for a write,      held elsewhere: not kept;
//     shared for a dry run)                       the scan opens it as ever
//   write, per kept file: the batch asks what the path names now and
//   writes through the handle only while it is that file (exif/WriteBatch.h).
//
// A writer's lock held from the scan on means no other program that locks
// can change a byte between the read and the write; it also means that
// another writer finds these files locked until their write is done, not
// only while it is made. Whatever cannot be
// kept (a link, no write permission, a lock held elsewhere, more files
// than descriptors) is read as a scan always reads it, and written by an
// open of its own: the outcome is the same either way.
#pragma once

#include "platform/TFileHandle.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

// How the scan came to hold a file (TKeptFiles::Open).
enum class TKeptUse {
    None,   // not through the keeper: the scan opens the file itself
    Kept,   // open in the keeper's mode, locked: the write's handle
    Shared, // another name of a file claimed already: open without locks,
            // for reading only (the claim's lock covers it), not kept
};

class TKeptFiles {
public:
    // Mode: ReadWrite for a run that writes, Read for a dry run. The soft
    // limit of descriptors is raised to the hard one, and at most half of
    // what it leaves (less a margin for everything else) is kept.
    // Most: fewer still (a test's way to run out of descriptors).
    explicit TKeptFiles(TFileMode Mode, std::size_t Most = std::size_t(-1));
    TKeptFiles(const TKeptFiles&) = delete;
    TKeptFiles& operator=(const TKeptFiles&) = delete;

    TFileMode Mode() const { return FMode; }
    // Opens FileName for the scan into File, as drawn above. None (File
    // closed) when the scan is to open it as it opens any file.
    TKeptUse Open(const std::string& FileName, TFileHandle& File);
    // A kept file that the scan does not list after all: its claim goes
    // with its handle, which is closed.
    void Drop(TFileHandle& File);
    // The number of handles kept so far.
    std::size_t Kept() const;

private:
    enum class TClaim { Pending, Held, Failed };
    using TKey = std::pair<std::uint64_t, std::uint64_t>;

    TFileMode FMode;
    std::size_t FBudget = 0;
    mutable std::mutex FLock;
    std::condition_variable FSettled;
    std::map<TKey, TClaim> FClaims;
    std::size_t FKept = 0;
};
