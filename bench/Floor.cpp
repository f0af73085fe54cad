// Our floors: the least work a tool of this kind must do per file, in
// plain POSIX calls, so the benchmark can tell our own overhead from the
// cost of the file system.
//
//   bench_floor read LIST        open, read 256 bytes of head, read the
//                                APP1 segment, close
//   bench_floor decode LIST      read, then find the thumbnail and decode
//                                it in full (TurboJPEG, 24-bit BGR)
//   bench_floor offsets LIST OUT the three date offsets of every file, one
//                                "PATH\tOFS\tOFS\tOFS" line each (preparation)
//   bench_floor write OFFSETS MODE
//                                open read/write, write 19 bytes at every
//                                known offset, close; MODE none (no sync),
//                                syncfs (one syncfs at the end) or fdatasync
//                                (one per file)
//
// LIST holds one path per line. Prints the number of files done.
#include "exif/MyExif.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> ReadLines(const char* Path) {
    std::vector<std::string> Lines;
    std::ifstream In(Path);
    for (std::string L; std::getline(In, L);)
        if (!L.empty())
            Lines.push_back(L);
    return Lines;
}

// The head and the APP1 segment of one file into Buf; its TIFF data starts
// at Buf. Returns the segment's TIFF length, 0 when there is none.
std::size_t ReadHead(const std::string& Path, std::vector<std::uint8_t>& Buf) {
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return 0;
    std::uint8_t Head[256];
    std::size_t Len = 0;
    if (::pread(Fd, Head, sizeof Head, 0) == ssize_t(sizeof Head) && Head[0] == 0xFF &&
        Head[1] == 0xD8) {
        for (int I = 2; I < 64; ++I) {
            if (Head[I] == 0xFF && Head[I + 1] == 0xE1) {
                const std::size_t App1 = std::size_t(Head[I + 2]) << 8 | Head[I + 3];
                if (App1 > 8 && ::pread(Fd, Buf.data(), App1 - 8, I + 10) == ssize_t(App1 - 8))
                    Len = App1 - 8;
                break;
            }
        }
    }
    ::close(Fd);
    return Len;
}

int Read(const char* ListPath, bool Decode) {
    const std::vector<std::string> Files = ReadLines(ListPath);
    std::vector<std::uint8_t> Buf(65536);
    std::vector<std::uint8_t> Pixels;
    tjhandle Tj = tjInitDecompress();
    ExifInfo Info;
    InitExifInfo(Info);
    int Done = 0;
    for (const std::string& F : Files) {
        const std::size_t Len = ReadHead(F, Buf);
        if (Len == 0)
            continue;
        if (Decode) {
            // The directory walk of our reader finds the thumbnail.
            std::memcpy(Info.Buf.get(), Buf.data(), Len);
            Info.App1Len = std::uint16_t(Len + 8);
            Info.BigEndian = Buf[0] == 'M';
            WalkExifDirectories(Info);
            if (!HasJpegThumbnail(Info) || std::size_t(Info.ThumbOfs) + Info.Rec.ThumbLen > Len)
                continue;
            const unsigned char* Jpeg = Buf.data() + Info.ThumbOfs;
            int W = 0, H = 0, Sub = 0, Cs = 0;
            if (tjDecompressHeader3(Tj, Jpeg, Info.Rec.ThumbLen, &W, &H, &Sub, &Cs) != 0)
                continue;
            Pixels.resize(std::size_t(W) * std::size_t(H) * 3);
            if (tjDecompress2(Tj, Jpeg, Info.Rec.ThumbLen, Pixels.data(), W, 0, H, TJPF_BGR, 0) !=
                0)
                continue;
        }
        ++Done;
    }
    tjDestroy(Tj);
    std::printf("%d\n", Done);
    return 0;
}

int Offsets(const char* ListPath, const char* OutPath) {
    ExifInfo Info;
    InitExifInfo(Info);
    std::ofstream Out(OutPath);
    int Done = 0;
    for (const std::string& F : ReadLines(ListPath)) {
        if (!ReadExifHeader(F, Info))
            continue;
        const auto Ofs = [&Info](std::int32_t Pos) {
            return Pos < 0 ? std::int64_t(-1) : std::int64_t(Info.TiffPos) + Pos;
        };
        Out << F << '\t' << Ofs(Info.OrgDatePos) << '\t' << Ofs(Info.ModDatePos) << '\t'
            << Ofs(Info.DigDatePos) << '\n';
        ++Done;
    }
    std::printf("%d\n", Done);
    return 0;
}

int Write(const char* OffsetsPath, const std::string& Mode) {
    struct TFile {
        std::string Path;
        long Ofs[3];
    };
    std::vector<TFile> Files;
    for (const std::string& L : ReadLines(OffsetsPath)) {
        const std::size_t Tab = L.find('\t');
        TFile F{L.substr(0, Tab), {-1, -1, -1}};
        std::istringstream In(L.substr(Tab + 1));
        In >> F.Ofs[0] >> F.Ofs[1] >> F.Ofs[2];
        Files.push_back(F);
    }
    const char Text[] = "2024:05:06 07:08:09";
    int SyncFd = -1, Done = 0;
    for (const TFile& F : Files) {
        const int Fd = ::open(F.Path.c_str(), O_RDWR | O_CLOEXEC);
        if (Fd < 0)
            continue;
        bool Ok = true;
        for (const long Ofs : F.Ofs)
            if (Ofs >= 0)
                Ok = Ok && ::pwrite(Fd, Text, 19, Ofs) == 19;
        if (Mode == "fdatasync")
            Ok = Ok && ::fdatasync(Fd) == 0;
        if (Mode == "syncfs" && SyncFd < 0)
            SyncFd = ::dup(Fd);
        ::close(Fd);
        Done += Ok;
    }
    if (SyncFd >= 0) {
        if (::syncfs(SyncFd) != 0)
            Done = 0;
        ::close(SyncFd);
    }
    std::printf("%d\n", Done);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string Cmd = argc > 2 ? argv[1] : "";
    if (Cmd == "read" || Cmd == "decode")
        return Read(argv[2], Cmd == "decode");
    if (Cmd == "offsets" && argc > 3)
        return Offsets(argv[2], argv[3]);
    if (Cmd == "write" && argc > 3)
        return Write(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_floor read|decode LIST | offsets LIST OUT | "
                         "write OFFSETS none|syncfs|fdatasync\n");
    return 2;
}
