// Times the preview's picture viewer on a 24-megapixel camera photo:
//
//   - OpenPicture until the composed wall is on the screen (and until the
//     first drawing into the wall), against djpeg decoding the same file in
//     the same run, and against our own bare decodes (full and at the scale
//     the viewer chooses);
//   - a re-fit: the viewer resized, so the picture is fitted, scaled and
//     composed again (the file is not read again);
//   - a repaint, which only copies the wall;
//   - the peak resident size of the program (main window and preview, as
//     datrelle runs them) with that photo open in the preview, measured in
//     a child process of its own;
//   - stepping through ten 12-megapixel photos in the preview with the
//     mouse, from the click until the new photo is painted.
//
// The photos are written first: the fixture builder's EXIF segment followed
// by a JPEG (4:2:2, quality 92) of a textured picture, so that it decodes
// like a camera photo rather than like a smooth gradient. Everything runs
// offscreen on a 1920 x 1080 screen.
//
// Usage: bench_viewer_open [work folder] [runs] [note]   (defaults: /tmp, 7)
// The note is added to the section's title.
// Prints a Markdown section for bench/RESULTS.md on stdout.
// (bench_viewer_open --open-only FOLDER OUT is the child of the memory row.)
//
// bench_viewer_open --sharp [work folder] [runs] [note] times the preview's
// answer to a click instead: the viewer as the preview window sets it up
// (the thumbnail first), from the open until the first picture is painted
// and until the sharp picture is, on the photo as above and on the same
// photo with a restart marker every MCU row (its coefficients coded once
// more), against djpeg on each file; on as many cores as the process may
// use (run it under taskset -c 0,1 for two).
#include "app/Unit1.h"
#include "app/UnitPict.h"
#include "platform/JpegStrips.h"
#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/RestartJpeg.h"
#include "viewer/qt/MacEffect.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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
// The stepping photos: 12 megapixels, as a phone takes them.
constexpr int StepW = 4000;
constexpr int StepH = 3000;
constexpr int StepPhotos = 10;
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
// noise, which the JPEG coder cannot squeeze away. Seed makes photos of
// one size differ.
std::vector<std::uint8_t> PhotoPixels(int W, int H, std::uint32_t Seed) {
    std::vector<std::uint8_t> rgb(std::size_t(W) * H * 3);
    std::uint32_t seed = Seed;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27) - 16;
            const int stripe = ((x / 37 + y / 23) & 1) ? 30 : 0;
            std::uint8_t* p = &rgb[(std::size_t(y) * W + x) * 3];
            p[0] = std::uint8_t(std::clamp(x * 200 / W + stripe + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(y * 220 / H + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(((x + y) % 512) / 2 + noise, 0, 255));
        }
    return rgb;
}

bool WritePhoto(const std::string& Path, int Orientation, int W = PhotoW, int H = PhotoH,
                std::uint32_t Seed = 12345, int RestartRows = 0) {
    std::vector<std::uint8_t> rgb = PhotoPixels(W, H, Seed);
    tjhandle tj = tjInitCompress();
    if (!tj)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, rgb.data(), W, 0, H, TJPF_RGB, &jpeg, &size, TJSAMP_422, 92, 0);
    tjDestroy(tj);
    if (rc != 0)
        return false;
    std::vector<std::uint8_t> main(jpeg, jpeg + size);
    tjFree(jpeg);
    if (RestartRows > 0) {
        main = AddRestartMarkers(main, RestartRows);
        if (main.size() < 2)
            return false;
    }
    ExifJpegBuilder b;
    b.Orientation = std::uint16_t(Orientation);
    ExifJpegLayout layout;
    std::vector<std::uint8_t> bytes = b.Build(&layout);
    bytes.resize(std::size_t(layout.MainImageOfs));
    bytes.insert(bytes.end(), main.begin() + 2, main.end()); // after its SOI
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

// The main window as datrelle makes it, on a settings folder of the
// bench's own, with nothing that would wait for a user.
std::unique_ptr<TForm1> MakeMainWindow(const std::string& Work) {
    setenv("XDG_CONFIG_HOME", (Work + "/config").c_str(), 1);
    auto form = std::make_unique<TForm1>();
    form->ShowMessage = [](const QString&) {};
    form->OpenDocument = [](const std::string&) { return true; };
    form->PreviewFactory = CreateFrmPict;
    form->show();
    QApplication::processEvents();
    return form;
}

// Lets pending events and timers run for Ms milliseconds.
void Idle(int Ms) {
    QDeadlineTimer deadline(Ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The peak resident size of this process so far, in KiB (VmHWM): what the
// program itself touched, nothing of the process that started it.
long PeakKiB() {
    long kib = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
                break;
        std::fclose(f);
    }
    return kib;
}

// The child of the memory row: the program with the photo of Folder open
// in its preview; its peak resident size goes into Out.
int OpenOnly(const std::string& Folder, const std::string& Out) {
    auto form = MakeMainWindow(Folder);
    form->ScanFolder(Folder);
    if (form->FFileList->Count() != 1)
        return 1;
    form->MacFrame1Click();
    auto* preview = dynamic_cast<TFrmPict*>(form->Preview());
    if (!preview || !preview->PreviewVisible())
        return 1;
    Idle(300);
    FILE* f = std::fopen(Out.c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f, "%ld\n", PeakKiB());
    return std::fclose(f) == 0 ? 0 : 1;
}

// Runs this program as the memory row's child and gives its peak resident
// size in KiB; -1 when it fails. (The child's own figure: a spawned
// child's rusage would count the memory of the parent it was spawned from.)
long ChildPeakKiB(const std::string& Folder, const std::string& Out) {
    std::vector<std::string> args = {"bench_viewer_open", "--open-only", Folder, Out};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    long kib = -1;
    if (FILE* f = std::fopen(Out.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &kib) != 1)
            kib = -1;
        std::fclose(f);
    }
    return kib;
}

// The offscreen platform with one 1920 x 1080 screen, unless the caller
// chose a platform.
void UseCommonScreen(const std::string& Dir) {
    const std::string config = Dir + "/screen.json";
    if (FILE* f = std::fopen(config.c_str(), "w")) {
        std::fprintf(f,
                     "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                     "\"width\": %d, \"height\": %d, \"logicalDpi\": 96, "
                     "\"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
                     ScreenW, ScreenH);
        std::fclose(f);
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 0);
}

// The machine's load average over the last minute, as /proc/loadavg has it.
std::string LoadAverage() {
    char text[64] = "?";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%63s", text) != 1)
            std::snprintf(text, sizeof text, "?");
        std::fclose(f);
    }
    return text;
}

// Lets events run until the viewer has no decode pending; false after 20 s.
bool WaitForSharp(const TMacPict& Viewer) {
    QDeadlineTimer deadline(20000);
    // Blocking until an event comes: a loop that polls would take a core
    // from the decode it waits for.
    while (Viewer.RedecodePending() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !Viewer.RedecodePending();
}

// The --sharp section: the click's first picture and its sharp picture.
int SharpOnly(const std::string& Dir, int Runs, const std::string& Note) {
    const std::string plain = Dir + "/sharp_6000x4000.jpg";
    const std::string marked = Dir + "/sharp_6000x4000_rst.jpg";
    const std::string between = Dir + "/sharp_between.jpg";
    if (!WritePhoto(plain, 1) || !WritePhoto(marked, 1, PhotoW, PhotoH, 12345, 1) ||
        !WritePhoto(between, 1, 640, 480, 7)) {
        std::fprintf(stderr, "cannot write the test photos into %s\n", Dir.c_str());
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
    viewer->OnBmpDrawn = [&](TMacGraphic*, TBmpScan&) {
        if (!drawn)
            firstDrawn = TClock::now();
        drawn = true;
    };

    struct TPhotoRows {
        const char* Name;
        std::string Path;
        std::vector<double> Djpeg, DjpegCpu, First, Sharp, SharpCpu, Wait, WaitCpu, Decode,
            DecodeCpu;
        int Strips = 0;
        bool Placeholder = true;
    };
    TPhotoRows photos[] = {
        {"restart marker every MCU row", marked, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, true},
        {"no restart markers", plain, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, true}};
    const int cores = DecodeCores();
    const std::string loadStart = LoadAverage();
    for (int i = 0; i < Runs; ++i)
        for (TPhotoRows& p : photos) {
            double cpu = 0;
            p.Djpeg.push_back(DjpegMs(p.Path, cpu));
            p.DjpegCpu.push_back(cpu);

            // The preview's way: the thumbnail first, the sharp picture
            // when its decode is done and painted.
            viewer->PlaceholderFirst = true;
            viewer->OpenPicture(between);
            drawn = false;
            const auto start = TClock::now();
            const double startCpu = CpuMs();
            if (!viewer->OpenPicture(p.Path))
                return 1;
            p.First.push_back(Ms(firstDrawn - start));
            p.Placeholder = p.Placeholder && viewer->ShowsPlaceholder();
            if (!WaitForSharp(*viewer))
                return 1;
            QApplication::processEvents();
            viewer->repaint();
            p.Sharp.push_back(Ms(TClock::now() - start));
            p.SharpCpu.push_back(CpuMs() - startCpu);

            // An open that waits for its decode (in strips where it can).
            viewer->PlaceholderFirst = false;
            viewer->OpenPicture(between);
            const auto waitStart = TClock::now();
            const double waitCpu = CpuMs();
            if (!viewer->OpenPicture(p.Path))
                return 1;
            p.Wait.push_back(Ms(TClock::now() - waitStart));
            p.WaitCpu.push_back(CpuMs() - waitCpu);

            TJPEGImage image;
            TBitmap decoded;
            const auto decodeStart = TClock::now();
            const double decodeCpu = CpuMs();
            if (!image.LoadFromFile(p.Path.c_str()) || !image.DecodeTo(decoded, {1, 4}, cores))
                return 1;
            p.Decode.push_back(Ms(TClock::now() - decodeStart));
            p.DecodeCpu.push_back(CpuMs() - decodeCpu);
            p.Strips = image.DecodeInStrips(decoded, {1, 4}, cores);
        }
    delete viewer;

    std::error_code ec;
    std::printf("## Preview: first and sharp picture (6000 x 4000 photo, %d cores, %d runs)%s\n\n",
                cores, Runs, Note.c_str());
    std::printf(
        "The preview's viewer (457 x 427) on a %d x %d wall, offscreen, as the preview window\n"
        "sets it up: a large photo shows its EXIF thumbnail (160 x 120, cut to 3:2) first,\n"
        "and its picture at 1/4 is decoded on a worker, in strips on every core where the\n"
        "file has restart markers. The photo is the one of the viewer's section (%.1f MB);\n"
        "the marked one has the same coefficients with a restart marker every MCU row\n"
        "(%.1f MB). \"first\" runs from the open until the thumbnail is drawn into the\n"
        "wall, \"sharp\" until the decoded picture is composed and painted; \"open that\n"
        "waits\" is an open without the placeholder, which returns once the decoded picture\n"
        "is painted. Times on the clock, as the goals are: the decode runs on several\n"
        "threads, so its CPU time (all threads) is more than its wall time. The machine is\n"
        "shared (load average %s at the start, %s at the end): a neighbour on the same\n"
        "cores stretches the clock, so the best of the runs is shown beside the median.\n\n",
        ScreenW, ScreenH, double(std::filesystem::file_size(plain, ec)) / 1e6,
        double(std::filesystem::file_size(marked, ec)) / 1e6, loadStart.c_str(),
        LoadAverage().c_str());
    std::printf("| step | wall ms (median) | wall ms (best) | CPU ms (median) |\n"
                "|---|---:|---:|---:|\n");
    const auto row = [](const std::string& What, const std::vector<double>& Wall,
                        const std::vector<double>& Cpu) {
        std::printf("| %s | %.1f | %.1f | %.1f |\n", What.c_str(), Median(Wall),
                    *std::min_element(Wall.begin(), Wall.end()), Median(Cpu));
    };
    for (const TPhotoRows& p : photos) {
        const std::string name = std::string(" (") + p.Name + ")";
        row("djpeg, to PPM" + name, p.Djpeg, p.DjpegCpu);
        row("click to the first picture" + name, p.First, p.First);
        row("click to the sharp picture painted" + name, p.Sharp, p.SharpCpu);
        row("open that waits for its decode" + name, p.Wait, p.WaitCpu);
        row("TJPEGImage read and decode at 1/4, " + std::to_string(p.Strips) + " strips" + name,
            p.Decode, p.DecodeCpu);
    }
    std::printf("\n| goal | target | measured (median; best) | |\n|---|---|---:|---|\n");
    const double first = std::max(Median(photos[0].First), Median(photos[1].First));
    std::printf("| preview: click to the first picture (%d cores) | <= 16 ms | %.1f ms | %s |\n",
                cores, first, first <= 16 && photos[0].Placeholder ? "met" : "missed");
    const double limits[] = {0.4, 0.65};
    for (int k = 0; k < 2; ++k) {
        const TPhotoRows& p = photos[k];
        const double djpeg = Median(p.Djpeg);
        if (djpeg <= 0) {
            std::printf("| preview: sharp picture against djpeg (%s) | | djpeg not found | |\n",
                        p.Name);
            continue;
        }
        const double ratio = Median(p.Sharp) / djpeg;
        const double best = *std::min_element(p.Sharp.begin(), p.Sharp.end()) /
                            *std::min_element(p.Djpeg.begin(), p.Djpeg.end());
        std::printf("| preview: sharp picture against djpeg's full decode, %s (%d cores, "
                    "wall) | ratio <= %.2f | %.2f; %.2f | %s |\n",
                    p.Name, cores, limits[k], ratio, best,
                    ratio <= limits[k]  ? "met"
                    : best <= limits[k] ? "met at best, missed at the median"
                                        : "missed");
    }
    // The floor: the decode alone, all of its work, against djpeg's.
    const double floorMarked = Median(photos[0].DecodeCpu) / Median(photos[0].DjpegCpu);
    const double floorPlain = Median(photos[1].DecodeCpu) / Median(photos[1].DjpegCpu);
    std::printf(
        "\nThe floor: reading the photo and decoding it at 1/4 takes %.2f (marked, its strips\n"
        "together) and %.2f (in one piece) of djpeg's CPU time. Without restart markers the\n"
        "entropy-coded data is one chain that only one core can decode, and every\n"
        "coefficient must be decoded to find the next, so no open of that photo gets below\n"
        "%.2f. With markers the work split over %d cores cannot take less than %.2f of\n"
        "djpeg's time, before the open's own part: the thumbnail first (%.1f ms) and the\n"
        "sharp picture fitted, composed and painted once decoded.\n",
        floorMarked, floorPlain, floorPlain, cores, floorMarked / cores, Median(photos[0].First));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--open-only") {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        return OpenOnly(argv[2], argv[3]);
    }
    if (argc > 1 && std::string(argv[1]) == "--sharp") {
        const std::string dir = argc > 2 ? argv[2] : "/tmp";
        UseCommonScreen(dir);
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        return SharpOnly(dir, argc > 3 ? std::max(1, std::atoi(argv[3])) : 7,
                         argc > 4 ? std::string(", ") + argv[4] : std::string());
    }
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string note = argc > 3 ? std::string(", ") + argv[3] : std::string();
    UseCommonScreen(dir);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    const std::string photo = dir + "/viewer_6000x4000.jpg";
    const std::string photo6 = dir + "/viewer_6000x4000_o6.jpg";
    const std::string single = dir + "/open";
    const std::string steps = dir + "/steps";
    std::error_code ec;
    std::filesystem::remove_all(single, ec);
    std::filesystem::remove_all(steps, ec);
    std::filesystem::create_directories(single, ec);
    std::filesystem::create_directories(steps, ec);
    bool written = WritePhoto(photo, 1) && WritePhoto(photo6, 6) &&
                   std::filesystem::copy_file(photo, single + "/photo.jpg", ec);
    for (int i = 0; written && i < StepPhotos; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/step_%02d.jpg", i);
        written = WritePhoto(steps + name, 1, StepW, StepH, 1000u + unsigned(i));
    }
    if (!written) {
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
    std::vector<double> djpeg, djpegCpu, decode, decodeCpu, reduced, reducedCpu, eighth, eighthCpu,
        open, openCpu, first, firstCpu, open6, open6Cpu, refit, refitCpu, repaint, repaintCpu, step,
        stepCpu;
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
    TJpegScale scale;
    for (int i = 0; i < runs; ++i) {
        double cpu = 0;
        djpeg.push_back(DjpegMs(photo, cpu));
        djpegCpu.push_back(cpu);

        {
            TJPEGImage image;
            TBitmap decoded;
            if (!timed(decode, decodeCpu, [&] {
                    return image.LoadFromFile(photo.c_str()) && image.DecodeTo(decoded);
                }))
                return 1;
        }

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
        scale = viewer->DecodedScale();

        {
            TJPEGImage image;
            TBitmap decoded;
            if (!timed(reduced, reducedCpu, [&] {
                    return image.LoadFromFile(photo.c_str()) && image.DecodeTo(decoded, scale);
                }))
                return 1;
        }

        {
            TJPEGImage image;
            TBitmap decoded;
            if (!timed(eighth, eighthCpu, [&] {
                    return image.LoadFromFile(photo.c_str()) && image.DecodeTo(decoded, {1, 8});
                }))
                return 1;
        }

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
    const bool refitRedecoded = viewer->RedecodePending() || !(viewer->DecodedScale() == scale);
    delete viewer;

    // The program with the photo open, in a process of its own.
    const long peakKiB = ChildPeakKiB(single, dir + "/peak.txt");

    // Stepping: the main window lists the ten photos, the preview shows the
    // first; each left click on the photo steps to the next. Between two
    // clicks the user looks at the photo for a moment (the panel slides
    // in, the next photo is read ahead).
    int stepsShown = 0;
    {
        auto form = MakeMainWindow(dir);
        form->ScanFolder(steps);
        form->MacFrame1Click();
        auto* preview = dynamic_cast<TFrmPict*>(form->Preview());
        if (!preview || form->FFileList->Count() != StepPhotos)
            return 1;
        Idle(300);
        for (int i = 0; i < StepPhotos * 2; ++i) {
            const QString before = preview->windowTitle();
            // Until the photo itself is painted: a 12-megapixel photo shows
            // its thumbnail first and its own picture when decoded.
            timed(step, stepCpu, [&] {
                QTest::mouseClick(preview->MacPict1, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(350, 400));
                const bool sharp = WaitForSharp(*preview->MacPict1);
                QApplication::processEvents();
                return sharp;
            });
            stepsShown += preview->windowTitle() != before;
            Idle(200);
        }
        form->hide();
    }

    const double djpegMs = Median(djpegCpu);
    const double openMs = Median(openCpu);
    const double refitMs = Median(refitCpu);
    const double stepMs = Median(stepCpu);
    const double peakMiB = double(peakKiB) / 1024;
    std::printf("## Picture viewer (6000 x 4000 photo, median of %d runs)%s\n\n", runs,
                note.c_str());
    std::printf("The preview's viewer (457 x 427) on a %d x %d wall, offscreen. The photo is\n"
                "an EXIF JPEG of 6000 x 4000 pixels (4:2:2, quality 92, textured, %.1f MB).\n"
                "\"open\" is OpenPicture from its call until the composed wall has been\n"
                "painted; the viewer decodes it at %d/%d. \"re-fit\" is a resize of the\n"
                "viewer between 457 x 427 and 700 x 520 (fit, scale, compose, paint; the\n"
                "reduced view covers both sizes%s).\n\n",
                ScreenW, ScreenH, double(std::filesystem::file_size(photo, ec)) / 1e6, scale.Num,
                scale.Denom, refitRedecoded ? ", yet it was decoded again" : "");
    std::printf("| step | wall ms | CPU ms |\n|---|---:|---:|\n");
    Row("djpeg, same file, to PPM", djpeg, djpegCpu);
    Row("TJPEGImage decode at full size (our decoder call)", decode, decodeCpu);
    char what[128];
    std::snprintf(what, sizeof what, "TJPEGImage decode at %d/%d (the file read and decoded)",
                  scale.Num, scale.Denom);
    Row(what, reduced, reducedCpu);
    Row("TJPEGImage decode at 1/8, the smallest scale (the file read and decoded)", eighth,
        eighthCpu);
    Row("OpenPicture until the first drawing into the wall", first, firstCpu);
    Row("OpenPicture until the wall is composed and painted", open, openCpu);
    Row("OpenPicture, the same photo with Orientation 6", open6, open6Cpu);
    Row("re-fit after a resize", refit, refitCpu);
    Row("repaint (copy of the wall)", repaint, repaintCpu);
    std::printf("\nStepping: the main window lists ten 12-megapixel photos (4000 x 3000, same\n"
                "coding, about %.1f MB each) and the preview shows one; a left click on the\n"
                "photo steps to the next. Timed from the click until the next photo is\n"
                "painted (the main window's thumbnail, the viewer's open, the information\n"
                "panel; the photo's own picture, which follows its thumbnail), %d steps,\n"
                "200 ms of looking between two; %d of them showed a new photo.\n\n",
                double(std::filesystem::file_size(steps + "/step_00.jpg", ec)) / 1e6,
                StepPhotos * 2, stepsShown);
    std::printf("| step | wall ms | CPU ms |\n|---|---:|---:|\n");
    Row("step to the next photo (click to painted)", step, stepCpu);
    std::printf("\nPeak resident size of the program (main window, preview with the 6000 x 4000\n"
                "photo open) in a process of its own: %.1f MiB.\n",
                peakMiB);
    std::printf("\nThe goals are judged on CPU time: the machine is shared, and a busy\n"
                "neighbour stretches the clock while the work stays the same (djpeg's is\n"
                "its user + system time). Opening and stepping run on one thread, so on\n"
                "a machine of its own the clock shows about the CPU time.\n");
    std::printf("\n| goal | target | measured | |\n|---|---|---:|---|\n");
    if (djpegMs > 0) {
        const double ratio = openMs / djpegMs;
        std::printf("| viewer: open against djpeg (CPU) | ratio <= 0.4 | %.2f | %s |\n", ratio,
                    ratio <= 0.4 ? "met" : "missed");
    } else {
        std::printf("| viewer: open against djpeg | ratio <= 0.4 | djpeg not found | |\n");
    }
    std::printf("| viewer: re-fit (CPU) | < 30 ms | %.1f ms | %s |\n", refitMs,
                refitMs < 30 ? "met" : "missed");
    if (peakKiB > 0)
        std::printf("| viewer: peak RSS with the photo open | < 60 MiB | %.1f MiB | %s |\n",
                    peakMiB, peakMiB < 60 ? "met" : "missed");
    else
        std::printf("| viewer: peak RSS with the photo open | < 60 MiB | the child failed | |\n");
    std::printf("| viewer: step to the next 12-MP photo (CPU) | < 100 ms | %.1f ms | %s |\n",
                stepMs, stepMs < 100 && stepsShown == StepPhotos * 2 ? "met" : "missed");
    if (djpegMs > 0 && Median(eighthCpu) / djpegMs > 0.4)
        std::printf(
            "\nNo reduced decode reaches the open goal on this photo: at 1/8, the smallest\n"
            "scale, reading and decoding the file alone takes %.2f of djpeg's CPU time,\n"
            "and at the viewer's %d/%d %.2f. The decoder reduces the picture inside its\n"
            "inverse transform, but every coefficient must still be entropy-decoded to\n"
            "find where the next one starts, and in an %.0f MB photo that is most of the\n"
            "work; the viewer's own part of an open (fit, scale, compose, paint) is the\n"
            "difference between the open and the decode at %d/%d.\n",
            Median(eighthCpu) / djpegMs, scale.Num, scale.Denom, Median(reducedCpu) / djpegMs,
            double(std::filesystem::file_size(photo, ec)) / 1e6, scale.Num, scale.Denom);
    return 0;
}
