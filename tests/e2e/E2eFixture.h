// The whole program on a real X display: the main window as main.cpp makes
// it (preview factory, window icon), a settings folder of its own, and a
// tree of camera photos three folders deep written by the fixture builder.
//
//   photos/                   IMG_0000 .. IMG_0017   (depth 1)
//   photos/2019/              IMG_0018 .. IMG_0034   (depth 2)
//   photos/2019/trip/         IMG_0035 .. IMG_0051   (depth 3)
//   photos/2019/trip/extra/   IMG_0052 .. IMG_0053   (depth 4: never listed)
//
// Every photo carries a thumbnail and a main picture of its own (a colour,
// a noise texture and its number drawn large), so each screenshot shows
// which photo is where and a blurred preview is told from a sharp one.
//
// Screenshots go to $DATRELLE_BINARY_DIR/screenshots/e2e/<run>/, where <run>
// is $DATRELLE_E2E_RUN (scale1, scale2).
#pragma once

#include "app/Unit1.h"
#include "app/UnitPict.h"
#include "app/WindowLanguage.h"
#include "app/icon/AppIcon.h"
#include "app/icon/DesktopSetup.h"
#include "exif/UnitMsg.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/qt/StepControls.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The file list as the user sees it: the rows of the view's model.
inline int RowCount(const TForm1& F) {
    return F.FileLS->model()->rowCount();
}
inline QString CellText(const TForm1& F, int Row, int Column) {
    return F.FileLS->model()->index(Row, Column).data().toString();
}
// The status under the card, as far as it shows ("" when it does not).
inline QString StatusShown(const TForm1& F) {
    return F.LbStatus->isVisible() ? F.LbStatus->text() : QString();
}
inline std::string RowPath(const TForm1& F, int Row) {
    return CellText(F, Row, 0).toStdString();
}

// One photo the fixture wrote and what it knows of it.
struct TE2ePhoto {
    std::string Path;
    std::vector<std::uint8_t> Bytes; // the file as written
    ExifJpegLayout Layout;           // where its three dates lie
    int Depth = 1;                   // 1 = the chosen folder itself
};

class E2eTest : public ::testing::Test {
protected:
    static constexpr int PhotoCount = 54;
    static constexpr int ListedCount = 52; // the photos down to depth 3

    void SetUp() override;
    void TearDown() override;

    // Creates the main window as the program does, shows it and waits until
    // it is on the screen and active.
    TForm1& StartProgram();
    // Closes the main window with its close button ("閉じる") and destroys it.
    void QuitProgram();

    // The preview window, or nullptr while none was created.
    TFrmPict* Preview() const;

    // Saves what the X server shows of the program's visible windows (the
    // screen area around them) as <NN>_<Name>.png; the file's path.
    QString Screenshot(const QString& Name);
    // The screen's pixels of Widget (device pixels).
    QImage GrabScreen(QWidget* Widget) const;

    // Runs Action (which opens a modal dialog and returns when it closes);
    // when the dialog is up, OnDialog runs with it. False when no dialog
    // appeared.
    bool WithModalDialog(const std::function<void()>& Action,
                         const std::function<void(QWidget* Dialog)>& OnDialog);

    // Waits (processing events) until Done holds; false when it never does
    // within a generous limit.
    static bool WaitFor(const std::function<bool()>& Done);

    // The window's text in the language it speaks in this run (the
    // locale's: the runs at scale 2 are English).
    static QString Words(const char* Japanese, const char* English) {
        return QString::fromUtf8(WindowLanguage() == LangEnglish ? English : Japanese);
    }

    // The photos the fixture wrote, by path.
    std::map<std::string, TE2ePhoto> PhotosByPath;
    std::string Photos; // the folder the user chooses
    std::unique_ptr<TForm1> Form;
    std::vector<std::string> Opened; // documents and addresses the program opened
    std::vector<QString> Messages;   // messages it showed

private:
    void WritePhotos();
    QTemporaryDir Root;
    int ShotNumber = 0;
};

// The device-pixel detail that survives averaging 2 x 2 blocks, relative to
// the detail in the image: near 1 for a picture that was drawn at half the
// resolution and enlarged, well below 1 for one drawn pixel for pixel.
double BlockDetailRatio(const QImage& Image);
