/*
 * Writes a tree of test photos, runs the program's main window inside the test process and gives
 * the tests ways to drive and picture it. SetUp points the configuration and state folders into
 * Root and writes the photos before StartProgram constructs a form, so both are in place by then.
 * The form's callbacks append to Opened and Messages instead of acting on the desktop, while
 * PhotosByPath keeps the path, bytes and layout of each file written. Waiting means running the Qt
 * event loop, because the form lives on the test's own thread. The last function stands apart from
 * the fixture and measures pixel detail in an image.
 */
#include "tests/e2e/E2eFixture.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRect>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// JPEG bytes of Image as a camera would store it after its EXIF segment:
// the stream from its first marker after SOI, Qt's JFIF APP0 dropped.
std::vector<std::uint8_t> JpegBody(const QImage& Image) {
    QByteArray Data;
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, "jpeg");
    Writer.setQuality(90);
    if (!Writer.write(Image))
        return {};
    std::size_t From = 2;
    const auto* P = reinterpret_cast<const std::uint8_t*>(Data.constData());
    const std::size_t N = std::size_t(Data.size());
    // A segment's length counts its own two bytes but not the marker, so the next marker is at 4
    // plus the length: with 00 10 in P[4] and P[5] that is 4 + 16 = 20. Without an APP0 only the
    // two bytes of SOI are skipped.
    if (N > 6 && P[2] == 0xFF && P[3] == 0xE0)
        From = 4 + ((std::size_t(P[4]) << 8) | P[5]);
    if (From >= N)
        return {};
    return std::vector<std::uint8_t>(P + From, P + N);
}

// A grey noise texture the main pictures share (the same for every run).
const QImage& NoiseTexture() {
    // Built on the first call and kept for the process. The fixed seed makes the pixels
    // repeatable.
    static const QImage Noise = [] {
        QImage I(1000, 750, QImage::Format_RGB32);
        QRandomGenerator Random(20240615);
        for (int Y = 0; Y < I.height(); ++Y) {
            auto* Row = reinterpret_cast<QRgb*>(I.scanLine(Y));
            for (int X = 0; X < I.width(); ++X) {
                const int V = int(Random.bounded(256));
                Row[X] = qRgb(V, V, V);
            }
        }
        return I;
    }();
    return Noise;
}

// 47 and 360 share no factor, so the hue repeats only after 360 photos. The remainder keeps it in
// the range fromHsv takes: index 8 gives 376 % 360 = 16.
QColor PhotoColour(int Index) {
    return QColor::fromHsv((Index * 47) % 360, 150, 210);
}

// The number of a photo drawn large in white with a dark outline.
void DrawNumber(QPainter& P, const QRect& Box, int Index, int PixelSize) {
    QFont F = P.font();
    F.setPixelSize(PixelSize);
    F.setBold(true);
    P.setFont(F);
    const QString Text = QString::number(Index);
    // Nine dark copies, shifted by -2, 0 and 2 pixels each way, form the outline. The white number
    // must come last, or they would cover it.
    for (int Dx = -2; Dx <= 2; Dx += 2)
        for (int Dy = -2; Dy <= 2; Dy += 2) {
            P.setPen(QColor(30, 30, 30));
            P.drawText(Box.translated(Dx, Dy), Qt::AlignCenter, Text);
        }
    P.setPen(Qt::white);
    P.drawText(Box, Qt::AlignCenter, Text);
}

// The noise lies at 45% over the colour, giving detail down to single pixels while the hue stays
// recognisable. The number is drawn after the opacity is back at 1, so it is solid.
QImage MainPicture(int Index) {
    QImage I(NoiseTexture().size(), QImage::Format_RGB32);
    I.fill(PhotoColour(Index));
    QPainter P(&I);
    P.setRenderHint(QPainter::Antialiasing);
    P.setOpacity(0.45);
    P.drawImage(0, 0, NoiseTexture());
    P.setOpacity(1);
    DrawNumber(P, I.rect(), Index, 360);
    return I;
}

// Same colour and number as the main picture and the same 4:3 shape, but without noise.
QImage ThumbnailPicture(int Index) {
    QImage I(160, 120, QImage::Format_RGB32);
    I.fill(PhotoColour(Index));
    QPainter P(&I);
    P.setRenderHint(QPainter::Antialiasing);
    DrawNumber(P, I.rect(), Index, 64);
    return I;
}

// Depth is an output: the folder's level, with Photos itself as level 1. Index 17 is still in
// Photos, index 18 is the first in 2019.
std::string PhotoFolder(const std::string& Photos, int Index, int& Depth) {
    if (Index < 18) {
        Depth = 1;
        return Photos;
    }
    if (Index < 35) {
        Depth = 2;
        return Photos + "/2019";
    }
    if (Index < 52) {
        Depth = 3;
        return Photos + "/2019/trip";
    }
    Depth = 4;
    return Photos + "/2019/trip/extra";
}

} // namespace

void E2eTest::SetUp() {
    ASSERT_TRUE(Root.isValid());
    const std::string Config = Root.filePath("config").toStdString();
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    // The undo journal of the run's writes, never the user's.
    setenv("XDG_STATE_HOME", Root.filePath("state").toStdString().c_str(), 1);
    Photos = Root.filePath("photos").toStdString();
    WritePhotos();
}

// Form is null here when the test never started the program or has already quit it. Otherwise
// ProcessMessages is made a no-op before the form is hidden and destroyed.
void E2eTest::TearDown() {
    if (Form != nullptr) {
        Form->ProcessMessages = [] {};
        Form->hide();
    }
    Form.reset();
}

void E2eTest::WritePhotos() {
    for (int Index = 0; Index < PhotoCount; ++Index) {
        TE2ePhoto Photo;
        const std::string Folder = PhotoFolder(Photos, Index, Photo.Depth);
        std::filesystem::create_directories(Folder);
        char Name[32];
        // One name in capitals: the search takes ".JPG" as well.
        std::snprintf(Name, sizeof Name, Index == 7 ? "IMG_%.4d.JPG" : "IMG_%.4d.jpg", Index);
        Photo.Path = Folder + "/" + Name;

        ExifJpegBuilder B;
        char Date[32];
        // The remainders keep every field valid, and the day within any month: index 30 gives
        // 2019:06:03 10:30:30. DateTime below gets another month and hour, so it can be told from
        // the two dates set here.
        std::snprintf(Date, sizeof Date, "2019:06:%.2d 10:%.2d:%.2d", 1 + Index % 28, Index % 60,
                      (Index * 7) % 60);
        B.DateTimeOriginal = Date;
        B.DateTimeDigitized = Date;
        std::snprintf(Date, sizeof Date, "2019:07:%.2d 18:%.2d:00", 1 + Index % 28, Index % 60);
        B.DateTime = Date;
        B.BigEndian = Index % 2 == 0;
        B.ThumbnailBytes = JpegBody(ThumbnailPicture(Index));
        // The builder's thumbnail is a whole JPEG: SOI first.
        B.ThumbnailBytes->insert(B.ThumbnailBytes->begin(), {0xFF, 0xD8});

        // The builder's header (up to the end of its APP1 segment) followed
        // by a main picture of this photo's own.
        std::vector<std::uint8_t> Bytes = B.Build(&Photo.Layout);
        ASSERT_GT(Photo.Layout.MainImageOfs, 0);
        Bytes.resize(std::size_t(Photo.Layout.MainImageOfs));
        const std::vector<std::uint8_t> Body = JpegBody(MainPicture(Index));
        ASSERT_FALSE(Body.empty());
        // Body has no SOI of its own, since the header kept in Bytes already starts the file.
        Bytes.insert(Bytes.end(), Body.begin(), Body.end());
        ASSERT_TRUE(WriteBytes(Photo.Path, Bytes)) << Photo.Path;
        Photo.Bytes = std::move(Bytes);
        // The subscript reads Photo.Path before the assignment moves Photo's contents away.
        PhotosByPath[Photo.Path] = std::move(Photo);
    }
}

TForm1& E2eTest::StartProgram() {
    // What main.cpp does around the window.
    static const bool DesktopReady = [] {
        SetUpDesktop();
        SetWindowLanguage(UserLanguage(), DATRELLE_PROGRAM_DIR);
        return true;
    }();
    (void)DesktopReady;
    Form = std::make_unique<TForm1>();
    Form->PreviewFactory = CreateFrmPict;
    Form->ProgramFolder = DATRELLE_PROGRAM_DIR;
    // These callbacks capture the fixture, so the form must not outlive it; TearDown destroys the
    // form first.
    Form->OpenDocument = [this](const std::string& Target) {
        Opened.push_back(Target);
        return true;
    };
    Form->ShowMessage = [this](const QString& Text) { Messages.push_back(Text); };
    Form->show();
    // EXPECT, not ASSERT: a fatal assertion can't be used in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    return *Form;
}

void E2eTest::QuitProgram() {
    ASSERT_NE(Form, nullptr);
    QTest::mouseClick(Form->BtCancel, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([this] { return !Form->isVisible(); }));
    Form.reset();
    QCoreApplication::processEvents();
}

TFrmPict* E2eTest::Preview() const {
    return Form == nullptr ? nullptr : dynamic_cast<TFrmPict*>(Form->Preview());
}

QImage E2eTest::GrabScreen(QWidget* Widget) const {
    QScreen* Screen = Widget->screen();
    // The position is made relative to the widget's screen: a widget at (2000, 100) on a screen
    // starting at (1920, 0) is grabbed from (80, 100). The grab takes what the screen shows there,
    // including windows on top.
    const QPoint Origin = Widget->mapToGlobal(QPoint(0, 0)) - Screen->geometry().topLeft();
    return Screen->grabWindow(0, Origin.x(), Origin.y(), Widget->width(), Widget->height())
        .toImage();
}

QString E2eTest::Screenshot(const QString& Name) {
    QCoreApplication::processEvents();
    const char* Dir = std::getenv("DATRELLE_BINARY_DIR");
    // Without the variable no picture is taken and the test goes on with a null string.
    if (Dir == nullptr)
        return QString();
    const char* Run = std::getenv("DATRELLE_E2E_RUN");
    const QString Out = QString::fromLocal8Bit(Dir) + "/screenshots/e2e/" +
                        QString::fromLocal8Bit(Run != nullptr ? Run : "default");
    QDir().mkpath(Out);
    static bool Cleared = false;
    if (!Cleared) {
        // A fresh series: no picture of an earlier run stays behind.
        Cleared = true;
        for (const QString& Old : QDir(Out).entryList({"*.png"}, QDir::Files))
            QFile::remove(Out + "/" + Old);
    }
    // The area of every visible window of the program, plus a margin.
    QRect Area;
    QScreen* Screen = QGuiApplication::primaryScreen();
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->isVisible() && !W->isMinimized()) {
            Area = Area.united(W->frameGeometry());
            Screen = W->screen();
        }
    if (Area.isEmpty() || Screen == nullptr)
        return QString();
    // The margin is cut at the edge of the last visible window's screen.
    Area = Area.adjusted(-8, -8, 8, 8).intersected(Screen->geometry());
    const QPoint Origin = Area.topLeft() - Screen->geometry().topLeft();
    const QPixmap Shot = Screen->grabWindow(0, Origin.x(), Origin.y(), Area.width(), Area.height());
    // <test>_<NN>_<step>.png: the steps of one test sort in their order.
    const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString File = QStringLiteral("%1/%2_%3_%4.png")
                             .arg(Out, QString::fromLatin1(Info != nullptr ? Info->name() : "test"))
                             .arg(++ShotNumber, 2, 10, QLatin1Char('0'))
                             .arg(Name);
    EXPECT_TRUE(Shot.save(File)) << File.toStdString();
    return File;
}

// Action must block until its dialog closes, as exec() does, because polling ends when it returns.
// The result tells whether a dialog appeared.
bool E2eTest::WithModalDialog(const std::function<void()>& Action,
                              const std::function<void(QWidget* Dialog)>& OnDialog) {
    bool Seen = false;
    // Polls from inside the dialog's own event loop until it is up.
    QTimer Poll;
    Poll.setInterval(20);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        QWidget* Dialog = QApplication::activeModalWidget();
        if (Dialog == nullptr || !Dialog->isVisible() || Seen)
            return;
        // Set before the wait below, which runs events itself: another tick would otherwise call
        // OnDialog twice.
        Seen = true;
        Poll.stop();
        (void)QTest::qWaitForWindowExposed(Dialog);
        // Turns null if OnDialog closes the dialog and it is deleted.
        QPointer<QWidget> Guard(Dialog);
        OnDialog(Dialog);
        // Whatever OnDialog did, the dialog must not keep the test waiting.
        if (Guard != nullptr && Guard->isVisible()) {
            if (auto* D = qobject_cast<QDialog*>(Guard.data()))
                D->reject();
            else
                Guard->close();
        }
    });
    Poll.start();
    Action();
    Poll.stop();
    return Seen;
}

// Done is tested before the deadline, so a condition that already holds returns at once. It gives
// up after 30 seconds.
bool E2eTest::WaitFor(const std::function<bool()>& Done) {
    QDeadlineTimer Deadline(30000);
    while (!Done()) {
        if (Deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

// The result runs from 0 to 1. An image of uniform 2 x 2 blocks, such as one doubled in size by
// repeating pixels, gives 1; columns alternating 0 and 255 give 0, since every block averages
// 127.5.
double BlockDetailRatio(const QImage& Source) {
    const QImage Image = Source.convertToFormat(QImage::Format_Grayscale8);
    // Clearing the lowest bit drops an odd last column or row (161 becomes 160), so X + 1 and Y +
    // 1 stay inside the image.
    const int W = Image.width() & ~1, H = Image.height() & ~1;
    if (W < 4 || H < 4)
        return 1;
    // Detail: the sum of differences between horizontal neighbours, in the
    // image and in its copy made of 2 x 2 block averages.
    double Fine = 0, Blocks = 0;
    for (int Y = 0; Y < H; Y += 2) {
        const uchar* R0 = Image.constScanLine(Y);
        const uchar* R1 = Image.constScanLine(Y + 1);
        // Means are never negative, so -1 marks the first block of a row, which has no left
        // neighbour.
        double Prev = -1;
        for (int X = 0; X < W; X += 2) {
            Fine += std::abs(int(R0[X + 1]) - int(R0[X])) + std::abs(int(R1[X + 1]) - int(R1[X]));
            if (X + 2 < W)
                Fine += std::abs(int(R0[X + 2]) - int(R0[X + 1])) +
                        std::abs(int(R1[X + 2]) - int(R1[X + 1]));
            const double Mean = (R0[X] + R0[X + 1] + R1[X] + R1[X + 1]) / 4.0;
            if (Prev >= 0)
                Blocks += 2 * std::abs(Mean - Prev); // two rows of one step each
            Prev = Mean;
        }
    }
    // A flat image has no differences; it counts as 1 instead of dividing by zero.
    return Fine > 0 ? Blocks / Fine : 1;
}
