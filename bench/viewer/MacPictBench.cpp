// Times the preview's picture viewer on a 24-megapixel camera photo:
//
//   - OpenPicture until the composed wall is on the screen (and until the
//     first drawing into the wall), against djpeg decoding the same file in
//     the same run, and against our own bare decode;
//   - a re-fit: the viewer resized, so the picture is fitted, scaled and
//     composed again (the file is not read again);
//   - a repaint, which only copies the wall.
//
// The photo is written first: the fixture builder's EXIF segment followed
// by a 6000 x 4000 JPEG (4:2:2, quality 92) of a textured picture, so that
// it decodes like a camera photo rather than like a smooth gradient.
//
// Usage: bench_viewer_open [work folder] [runs] [note]   (defaults: /tmp, 7)
// The note is added to the section's title.
// Prints a Markdown section for bench/RESULTS.md on stdout.
#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"
#include "tests/support/ExifJpegBuilder.h"
#include "viewer/qt/MacEffect.h"

#include <QApplication>
#include <QWidget>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

constexpr int PhotoW = 6000;
constexpr int PhotoH = 4000;
// The wall of the preview on a common screen, and the preview's client
// area at its design size.
constexpr int ScreenW = 1920;
constexpr int ScreenH = 1080;
constexpr int ViewW = 457;
constexpr int ViewH = 427;

double Ms(TClock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

// CPU time of this process in ms: steadier than the clock on a machine
// shared with other work.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

// A picture with the detail of a photo: broad gradients, edges and fine
// noise, which the JPEG coder cannot squeeze away.
std::vector<std::uint8_t> PhotoPixels() {
    std::vector<std::uint8_t> rgb(std::size_t(PhotoW) * PhotoH * 3);
    std::uint32_t seed = 12345;
    for (int y = 0; y < PhotoH; ++y)
        for (int x = 0; x < PhotoW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27) - 16;
            const int stripe = ((x / 37 + y / 23) & 1) ? 30 : 0;
            std::uint8_t* p = &rgb[(std::size_t(y) * PhotoW + x) * 3];
            p[0] = std::uint8_t(std::clamp(x * 200 / PhotoW + stripe + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(y * 220 / PhotoH + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(((x + y) % 512) / 2 + noise, 0, 255));
        }
    return rgb;
}

bool WritePhoto(const std::string& Path, int Orientation) {
    std::vector<std::uint8_t> rgb = PhotoPixels();
    tjhandle tj = tjInitCompress();
    if (!tj)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc =
        tjCompress2(tj, rgb.data(), PhotoW, 0, PhotoH, TJPF_RGB, &jpeg, &size, TJSAMP_422, 92, 0);
    tjDestroy(tj);
    if (rc != 0)
        return false;
    ExifJpegBuilder b;
    b.Orientation = std::uint16_t(Orientation);
    ExifJpegLayout layout;
    std::vector<std::uint8_t> bytes = b.Build(&layout);
    bytes.resize(std::size_t(layout.MainImageOfs));
    bytes.insert(bytes.end(), jpeg + 2, jpeg + size); // after its SOI
    tjFree(jpeg);
    return WriteBytes(Path, bytes);
}

// djpeg decoding the file to PPM, output thrown away: wall time, and its
// CPU time in Cpu; -1 when djpeg cannot be run.
double DjpegMs(const std::string& Path, double& Cpu) {
    std::vector<std::string> args = {"djpeg", "-outfile", "/dev/null", Path};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = TClock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    Cpu = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
          usage.ru_stime.tv_usec / 1e3;
    return Ms(TClock::now() - start);
}

void Row(const char* What, const std::vector<double>& Wall, const std::vector<double>& Cpu) {
    std::printf("| %s | %.1f | %.1f |\n", What, Median(Wall), Median(Cpu));
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string note = argc > 3 ? std::string(", ") + argv[3] : std::string();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    const std::string photo = dir + "/viewer_6000x4000.jpg";
    const std::string photo6 = dir + "/viewer_6000x4000_o6.jpg";
    if (!WritePhoto(photo, 1) || !WritePhoto(photo6, 6)) {
        std::fprintf(stderr, "cannot write the test photos into %s\n", dir.c_str());
        return 1;
    }

    TBitmap wall(ScreenW, ScreenH);
    QWidget window;
    window.resize(ViewW, ViewH);
    auto* viewer = new TMacPict(&window);
    viewer->SetCaption("MacPict1");
    viewer->PictMargin = {10, 10, 10, 10};
    viewer->SetWallBitmap(&wall, Rect(0, 0, ScreenW, ScreenH), 0);
    viewer->SetBounds(0, 0, ViewW, ViewH);
    window.show();
    QApplication::processEvents();

    TClock::time_point firstDrawn;
    bool drawn = false;

    // Wall-clock and CPU times of each step.
    std::vector<double> djpeg, djpegCpu, decode, decodeCpu, open, openCpu, first, firstCpu, open6,
        open6Cpu, refit, refitCpu, repaint, repaintCpu;
    double firstDrawnCpu = 0;
    viewer->OnBmpDrawn = [&](TMacGraphic*, TBmpScan&) {
        if (!drawn) {
            firstDrawn = TClock::now();
            firstDrawnCpu = CpuMs();
        }
        drawn = true;
    };
    auto timed = [](std::vector<double>& Wall, std::vector<double>& Cpu,
                    const std::function<bool()>& Work) {
        const auto start = TClock::now();
        const double cpu = CpuMs();
        const bool ok = Work();
        Cpu.push_back(CpuMs() - cpu);
        Wall.push_back(Ms(TClock::now() - start));
        return ok;
    };
    for (int i = 0; i < runs; ++i) {
        double cpu = 0;
        djpeg.push_back(DjpegMs(photo, cpu));
        djpegCpu.push_back(cpu);

        TJPEGImage image;
        TBitmap decoded;
        if (!timed(decode, decodeCpu,
                   [&] { return image.LoadFromFile(photo.c_str()) && image.DecodeTo(decoded); }))
            return 1;

        // Another picture in between, so each open starts from a changed
        // viewer as in the preview.
        viewer->OpenPicture(photo6);
        drawn = false;
        const auto start = TClock::now();
        const double startCpu = CpuMs();
        if (!timed(open, openCpu, [&] { return viewer->OpenPicture(photo); }))
            return 1;
        first.push_back(Ms(firstDrawn - start));
        firstCpu.push_back(firstDrawnCpu - startCpu);

        viewer->OpenPicture(photo);
        if (!timed(open6, open6Cpu, [&] { return viewer->OpenPicture(photo6); }))
            return 1;
    }
    viewer->OpenPicture(photo);
    for (int i = 0; i < runs * 2; ++i) {
        const bool wide = i % 2 == 0;
        timed(refit, refitCpu, [&] {
            viewer->SetBounds(0, 0, wide ? 700 : ViewW, wide ? 520 : ViewH);
            QApplication::processEvents();
            return true;
        });
        timed(repaint, repaintCpu, [&] {
            viewer->repaint();
            return true;
        });
    }

    const double djpegMs = Median(djpegCpu);
    const double openMs = Median(openCpu);
    const double refitMs = Median(refitCpu);
    std::printf("## Picture viewer (6000 x 4000 photo, median of %d runs)%s\n\n", runs,
                note.c_str());
    std::printf("The preview's viewer (457 x 427) on a %d x %d wall, offscreen. The photo is\n"
                "an EXIF JPEG of 6000 x 4000 pixels (4:2:2, quality 92, textured). \"open\"\n"
                "is OpenPicture from its call until the composed wall has been painted;\n"
                "\"re-fit\" a resize of the viewer (fit, scale, compose, paint).\n\n",
                ScreenW, ScreenH);
    std::printf("| step | wall ms | CPU ms |\n|---|---:|---:|\n");
    Row("djpeg, same file, to PPM", djpeg, djpegCpu);
    Row("TJPEGImage decode (our decoder call)", decode, decodeCpu);
    Row("OpenPicture until the first drawing into the wall", first, firstCpu);
    Row("OpenPicture until the wall is composed and painted", open, openCpu);
    Row("OpenPicture, the same photo with Orientation 6", open6, open6Cpu);
    Row("re-fit after a resize", refit, refitCpu);
    Row("repaint (copy of the wall)", repaint, repaintCpu);
    std::printf("\nThe goals are judged on CPU time (the machine is shared; djpeg's is its\n"
                "user + system time).\n");
    std::printf("\n| goal | target | measured | |\n|---|---|---:|---|\n");
    if (djpegMs > 0) {
        const double ratio = openMs / djpegMs;
        std::printf("| viewer: open against djpeg (CPU) | ratio <= 1.3 | %.2f | %s |\n", ratio,
                    ratio <= 1.3 ? "met" : "missed");
    } else {
        std::printf("| viewer: open against djpeg | ratio <= 1.3 | djpeg not found | |\n");
    }
    std::printf("| viewer: re-fit (CPU) | < 30 ms | %.1f ms | %s |\n", refitMs,
                refitMs < 30 ? "met" : "missed");
    return 0;
}
