// A main window on a private folder tree: photos made by the fixture
// builder, a settings folder of its own (XDG_CONFIG_HOME), and hooks that
// record messages and opened documents instead of showing them.
#pragma once

#include "app/Unit1.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/qt/StepControls.h"
#include "util/FrameClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the fixture knows of one photo it wrote.
struct TPhoto {
    std::string Path;
    ExifJpegLayout Layout;
    std::string Original;  // DateTimeOriginal as written, "" when absent
    std::string DateTime;  // DateTime
    std::string Digitized; // DateTimeDigitized
};

// The file list as the user sees it: rows of the view's model, the
// selection of the view.
inline int RowCount(const TForm1& F) {
    return F.FileLS->model()->rowCount();
}
inline QModelIndex RowIndex(const TForm1& F, int Row, int Column = 0) {
    return F.FileLS->model()->index(Row, Column);
}
inline QString CellText(const TForm1& F, int Row, int Column) {
    return RowIndex(F, Row, Column).data().toString();
}
inline QStringList ColumnTexts(const TForm1& F, int Column) {
    QStringList Out;
    for (int I = 0; I < RowCount(F); ++I)
        Out << CellText(F, I, Column);
    return Out;
}
inline void SelectRow(TForm1& F, int Row, bool On = true) {
    F.FileLS->selectionModel()->select(
        RowIndex(F, Row), (On ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                              QItemSelectionModel::Rows);
}
inline bool IsRowSelected(const TForm1& F, int Row) {
    return F.FileLS->selectionModel()->isSelected(RowIndex(F, Row));
}
inline int SelectedRowCount(const TForm1& F) {
    return int(F.FileLS->selectionModel()->selectedRows().size());
}
// The status under the card, as far as it shows ("" when it does not).
inline QString StatusShown(const TForm1& F) {
    return F.LbStatus->isVisible() ? F.LbStatus->text() : QString();
}
// The row's rectangle in the viewport, all columns.
inline QRect RowRect(const TForm1& F, int Row) {
    QRect R;
    for (int C = 0; C < F.FileLS->model()->columnCount(); ++C)
        R |= F.FileLS->visualRect(RowIndex(F, Row, C));
    return R;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        Config = Root.filePath("config").toStdString();
        setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
        // The undo journal of the test's writes, never the user's.
        State = Root.filePath("state").toStdString();
        setenv("XDG_STATE_HOME", State.c_str(), 1);
        Photos = Root.filePath("photos").toStdString();
        std::filesystem::create_directories(Photos);
    }

    void TearDown() override {
        if (Form != nullptr) {
            Form->ProcessMessages = [] {};
            Form->hide();
        }
        Form.reset();
    }

    // Creates the window (reading the settings) with recording hooks.
    TForm1& MakeForm() {
        Form = std::make_unique<TForm1>();
        Form->ShowMessage = [this](const QString& Text) { Messages.push_back(Text); };
        Form->AskYesNo = [this](const QString& Text) {
            Questions.push_back(Text);
            return AnswerYes;
        };
        Form->OpenDocument = [this](const std::string& Target) {
            Opened.push_back(Target);
            return true;
        };
        Form->ProcessMessages = [this] {
            ++MessagePoints;
            if (OnMessages)
                OnMessages(MessagePoints);
            QCoreApplication::processEvents();
        };
        // Each look at the frame clock finds a frame due unless a test
        // says otherwise: the window then lets messages run before every
        // file it reads or writes.
        Form->FrameClockNow = [this] { return ClockNow += ClockStep; };
        Form->ProgramFolder = Root.filePath("bin").toStdString();
        Form->show();
        QCoreApplication::processEvents();
        return *Form;
    }

    // Saves a picture of the window into $DATRELLE_BINARY_DIR/screenshots
    // (the build folder above the test program when the variable is not
    // passed on).
    bool SaveScreenshot(const QString& Name) {
        if (Form == nullptr)
            return false;
        const char* Dir = std::getenv("DATRELLE_BINARY_DIR");
        const QString Build = Dir != nullptr ? QString::fromLocal8Bit(Dir)
                                             : QCoreApplication::applicationDirPath() + "/..";
        const QString Out = QDir::cleanPath(Build + "/screenshots");
        QDir().mkpath(Out);
        QCoreApplication::processEvents();
        return Form->grab().save(Out + "/" + Name);
    }

    // A photo in Folder (relative to Photos) whose dates tell Index apart.
    TPhoto AddPhoto(const std::string& Name, int Index, ExifJpegBuilder B = ExifJpegBuilder()) {
        TPhoto P;
        P.Path = Photos + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(P.Path).parent_path());
        char Text[32];
        if (B.DateTimeOriginal) {
            std::snprintf(Text, sizeof Text, "2019:06:%.2d 10:20:%.2d", 1 + Index % 28, Index % 60);
            B.DateTimeOriginal = Text;
        }
        if (B.DateTime) {
            std::snprintf(Text, sizeof Text, "2020:01:%.2d 08:%.2d:00", 1 + Index % 28, Index % 60);
            B.DateTime = Text;
        }
        if (B.DateTimeDigitized) {
            std::snprintf(Text, sizeof Text, "2018:03:%.2d 07:00:%.2d", 1 + Index % 28, Index % 60);
            B.DateTimeDigitized = Text;
        }
        P.Original = B.DateTimeOriginal.value_or("");
        P.DateTime = B.DateTime.value_or("");
        P.Digitized = B.DateTimeDigitized.value_or("");
        EXPECT_TRUE(B.WriteFile(P.Path, &P.Layout)) << P.Path;
        return P;
    }

    // A builder whose thumbnail is one solid colour 0xRRGGBB.
    static ExifJpegBuilder Coloured(std::uint32_t Rgb) {
        ExifJpegBuilder B;
        B.ThumbnailBytes = EncodeJpeg(160, 120, Rgb, false);
        return B;
    }

    QTemporaryDir Root;
    std::string Config;
    std::string State; // XDG_STATE_HOME: the undo journal's home
    std::string Photos;
    std::unique_ptr<TForm1> Form;
    std::vector<QString> Messages;
    // The questions asked (AskYesNo) and the answer each gets.
    std::vector<QString> Questions;
    bool AnswerYes = false;
    std::vector<std::string> Opened;
    int MessagePoints = 0;
    // Runs at every "let pending messages run" of the window, with the
    // number of such points so far.
    std::function<void(int)> OnMessages;
    // The window's frame clock (microseconds): it moves by ClockStep each
    // time the window reads it.
    std::int64_t ClockNow = 0;
    std::int64_t ClockStep = TFrameClock::FrameMicros;
};
