// The main window at a library's scale, driven as a user drives it, on the
// offscreen platform (unless QT_QPA_PLATFORM says otherwise), with the
// program's own message handling and frame clock:
//
//   bench_window scan FOLDER DEPTH    画像表示 checked, the folder scanned
//   bench_window write FOLDER DEPTH   the same, then Ctrl+A in the list and
//                                     "日付を変更" (the date of the calendar);
//                                     "written" counts the rows whose file
//                                     was written
//
// Prints one line: the rows listed, the milliseconds of the scan (and of the
// write), the process's CPU milliseconds and its peak resident size in KiB,
// all read after the work. The settings and the journal go to a folder of
// their own, so the user's are never read or written.
#include "app/Unit1.h"
#include "controls/qt/WinSpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double CpuMs() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) * 1000.0 + double(T.tv_nsec) / 1e6;
}

long PeakRssKib() {
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::string(argv[1]) != "scan" && std::string(argv[1]) != "write")) {
        std::fprintf(stderr, "usage: bench_window scan|write FOLDER DEPTH\n");
        return 2;
    }
    const bool Write = std::string(argv[1]) == "write";
    const std::string Folder = argv[2];
    const int Depth = std::atoi(argv[3]);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char Config[] = "/tmp/datrelle-bench-window-XXXXXX";
    if (mkdtemp(Config) == nullptr)
        return 1;
    setenv("XDG_CONFIG_HOME", Config, 1);
    // The journal too: a window reads the batches it could undo as it
    // starts, so the user's journal (and the batches of earlier runs) would
    // be measured with it, and a write run must not add to it.
    const std::string State = std::string(Config) + "/state";
    setenv("XDG_STATE_HOME", State.c_str(), 1);

    QApplication App(argc, argv);
    int Status = 0;
    {
        TForm1 Form;
        Form.ShowMessage = [](const QString&) {};
        Form.ChShow->setChecked(true);
        Form.SearchLevel->SetValue(Depth);
        Form.show();
        QCoreApplication::processEvents();

        const double Start = NowMs();
        Form.ScanFolder(Folder);
        const double Scanned = NowMs();
        const int Rows = Form.FFileList->Count();
        double WriteMs = 0;
        int Written = 0;
        if (Write) {
            QTest::keyClick(Form.FileLS, Qt::Key_A, Qt::ControlModifier);
            const double WriteStart = NowMs();
            QTest::mouseClick(Form.BtOk, Qt::LeftButton);
            WriteMs = NowMs() - WriteStart;
            for (int I = 0; I < Rows; ++I) {
                const TWriteResult* R = Form.FFileList->LastWrite(I);
                Written += R != nullptr && R->Wrote() ? 1 : 0;
            }
            Status = Written > 0 ? 0 : 1;
        }
        QCoreApplication::processEvents();
        std::printf("rows %d scan_ms %.1f write_ms %.1f written %d cpu_ms %.1f peak_rss_kib %ld\n",
                    Rows, Scanned - Start, WriteMs, Written, CpuMs(), PeakRssKib());
        Form.hide();
    }
    std::error_code Ec;
    std::filesystem::remove_all(Config, Ec);
    return Status;
}
