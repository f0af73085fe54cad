// The program as a desktop application: its title and icon, Japanese texts
// drawn with a font that has their glyphs, nothing cut off (at the scale
// factor of the run), and the keyboard: the focus starts at the folder
// button, Tab goes through the controls in reading order, Enter presses
// the focused button, Ctrl+G and Ctrl+I reach the menu commands.
#include "tests/e2e/E2eFixture.h"

#include "app/icon/DesktopSetup.h"
#include "controls/qt/MacFrame.h"
#include "controls/qt/MacPanel.h"
#include "controls/qt/ShadoLbl.h"
#include "controls/qt/WinSpinEdit.h"
#include "platform/qt/TFont.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextLayout>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Texts the user reads, with the font each is drawn in and where it is.
struct TShownText {
    QString Where;
    QString Text;
    QFont Font;
};

std::vector<TShownText> ShownTexts(TForm1& F) {
    std::vector<TShownText> Texts;
    for (QLabel* L : F.findChildren<QLabel*>())
        if (L->isVisible() && !L->text().isEmpty())
            Texts.push_back(
                {L->objectName().isEmpty() ? L->text() : L->objectName(), L->text(), L->font()});
    for (QAbstractButton* B : F.findChildren<QAbstractButton*>())
        if (B->isVisible() && !B->text().isEmpty())
            Texts.push_back({QStringLiteral("button"), B->text(), B->font()});
    for (QAction* A : F.menuBar()->actions()) {
        Texts.push_back({QStringLiteral("menu bar"), A->text(), F.menuBar()->font()});
        if (QMenu* M = A->menu())
            for (QAction* Item : M->actions())
                if (!Item->isSeparator())
                    Texts.push_back({QStringLiteral("menu"), Item->text(), M->font()});
    }
    QAbstractItemModel* List = F.FileLS->model();
    for (int C = 0; C < List->columnCount(); ++C)
        Texts.push_back({QStringLiteral("list header"),
                         List->headerData(C, Qt::Horizontal).toString(),
                         F.FileLS->header()->font()});
    for (const QString& Tip :
         {F.SearchLevel->toolTip(), FindControl<QSpinBox>(F, "SpinHour")->toolTip()})
        if (!Tip.isEmpty())
            Texts.push_back({QStringLiteral("tool tip"), Tip, QFont()});
    return Texts;
}

// Characters of Text that no installed font can draw (they would show as
// empty boxes), after the font fallback the widgets get: each character is
// laid out on its own and must not come out as glyph 0, the empty box.
QString MissingGlyphs(const QString& Text, const QFont& Font) {
    QString Missing;
    for (const uint Code : Text.toUcs4()) {
        const QString Char = QString::fromUcs4(reinterpret_cast<const char32_t*>(&Code), 1);
        if (Char == QStringLiteral("&") || Char.at(0).isSpace())
            continue;
        QTextLayout Layout(Char, Font);
        Layout.beginLayout();
        Layout.createLine();
        Layout.endLayout();
        bool Drawn = false;
        for (const QGlyphRun& Run : Layout.glyphRuns())
            for (quint32 Glyph : Run.glyphIndexes())
                Drawn = Drawn || Glyph != 0;
        if (!Drawn)
            Missing += Char;
    }
    return Missing;
}

// True when the text has a character from the Japanese scripts.
bool HasJapanese(const QString& Text) {
    for (QChar C : Text)
        if (C.unicode() >= 0x3000 && C.unicode() <= 0x9FFF)
            return true;
    return false;
}

} // namespace

TEST_F(E2eTest, TitleIconAndJapaneseTextsOnTheDesktop) {
    TForm1& F = StartProgram();
    EXPECT_EQ(F.windowTitle(), QStringLiteral("Datrelle"));
    EXPECT_EQ(F.windowHandle()->title(), QStringLiteral("Datrelle"));
    // The window icon is the program's artwork at the sizes a desktop asks for.
    const QIcon Icon = F.windowIcon();
    ASSERT_FALSE(Icon.isNull());
    for (int Size : {16, 32, 48, 256}) {
        SCOPED_TRACE(Size);
        EXPECT_EQ(Icon.actualSize(QSize(Size, Size)), QSize(Size, Size));
        const QImage I = Icon.pixmap(Size, Size).toImage();
        // Not blank: the photo's sky and the calendar's red are there.
        int Coloured = 0;
        for (int Y = 0; Y < I.height(); ++Y)
            for (int X = 0; X < I.width(); ++X)
                if (qAlpha(I.pixel(X, Y)) > 200 && QColor(I.pixel(X, Y)).hsvSaturation() > 80)
                    ++Coloured;
        EXPECT_GT(Coloured, Size * Size / 8);
    }

    // Under Japanese the whole window is set in the proportional gothic:
    // Latin letters and digits of unequal widths.
    if (QLocale::system().language() == QLocale::Japanese) {
        for (QWidget* W : {static_cast<QWidget*>(F.Label1), static_cast<QWidget*>(F.BtFolder),
                           static_cast<QWidget*>(F.FileLS),
                           static_cast<QWidget*>(FindControl<QWidget>(F, "MonthCal1"))}) {
            SCOPED_TRACE(W->metaObject()->className());
            // fontconfig names it in the locale's language.
            const QString Family = QFontInfo(W->font()).family();
            EXPECT_TRUE(Family == QStringLiteral("IPAPGothic") ||
                        Family == QStringLiteral("IPA Pゴシック"))
                << Family.toStdString();
            // And it is drawn from IPAPGothic's own file.
            QString File;
            ASSERT_FALSE(FamilyOfFontconfigName(QStringLiteral("IPAPGothic"), &File).isEmpty());
            const QRawFont Drawn = QRawFont::fromFont(W->font());
            const QRawFont Own(File, Drawn.pixelSize());
            EXPECT_EQ(Drawn.fontTable("hmtx"), Own.fontTable("hmtx")) << File.toStdString();
            EXPECT_EQ(Drawn.fontTable("name"), Own.fontTable("name")) << File.toStdString();
            EXPECT_LT(W->fontMetrics().horizontalAdvance(QStringLiteral("iiii")),
                      W->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
        }
    }

    int Japanese = 0;
    for (const TShownText& T : ShownTexts(F)) {
        SCOPED_TRACE(T.Where.toStdString() + ": " + T.Text.toStdString());
        EXPECT_EQ(MissingGlyphs(T.Text, T.Font), QString());
        if (HasJapanese(T.Text))
            ++Japanese;
    }
    // The Japanese window's own texts, or none in the English one.
    if (WindowLanguage() == LangJapanese)
        EXPECT_GE(Japanese, 15);
    else
        EXPECT_EQ(Japanese, 0);
    Screenshot("desktop_start");

    // The preview's information panel: field names and values of a photo.
    F.ScanFolder(Photos);
    ASSERT_GT(RowCount(F), 0);
    QTest::mouseClick(F.MacFrame1, Qt::LeftButton, {}, F.MacFrame1->rect().center());
    TFrmPict* P = Preview();
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
    for (TShadowLabel* L : {P->LbExifHeader, P->VLbExifText}) {
        const QString Text = QString::fromStdString(L->Caption());
        SCOPED_TRACE(Text.toStdString());
        EXPECT_FALSE(Text.isEmpty());
        EXPECT_EQ(MissingGlyphs(Text, L->font()), QString());
    }
}

TEST_F(E2eTest, NothingIsCutOffAndTheWindowsFitTheScreen) {
    TForm1& F = StartProgram();
    // A scan fills the summary and the list; the preview opens beside.
    F.SearchLevel->SetValue(3);
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), ListedCount);
    QTest::mouseClick(F.MacFrame1, Qt::LeftButton, {}, F.MacFrame1->rect().center());
    TFrmPict* P = Preview();
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
    F.activateWindow();
    QCoreApplication::processEvents();
    Screenshot("layout");

    const QRect Screen = F.screen()->availableGeometry();
    // Under a window manager the frame is real (a title bar above the
    // client area), and a desktop panel's reserve is off the available area.
    if (const char* Wm = std::getenv("DATRELLE_E2E_WM"); Wm != nullptr && std::string(Wm) == "1") {
        EXPECT_TRUE(QTest::qWaitFor([&] { return F.frameGeometry().top() < F.geometry().top(); }))
            << "no frame";
        QCoreApplication::processEvents();
        if (const char* Reserve = std::getenv("DATRELLE_PANEL_RESERVE")) {
            // The reserve is in the screen's pixels; the window's in its own.
            const int Logical = int(std::atoi(Reserve) / F.screen()->devicePixelRatio());
            EXPECT_LE(Screen.bottom(), F.screen()->geometry().bottom() - Logical)
                << "the panel's reserve is not off the available area";
        }
    }
    const auto Fits = [&](const QWidget* W) {
        return Screen.contains(QRect(W->mapToGlobal(QPoint(0, 0)), W->size()));
    };
    EXPECT_TRUE(Screen.contains(F.frameGeometry()))
        << F.frameGeometry().x() << "," << F.frameGeometry().y() << " " << F.frameGeometry().width()
        << "x" << F.frameGeometry().height() << " in " << Screen.x() << "," << Screen.y() << " "
        << Screen.width() << "x" << Screen.height();
    EXPECT_TRUE(Screen.contains(P->frameGeometry()));
    // What the user reaches lies on the available area: the visible part of
    // the controls, the scroll bars with their arrows, and the two buttons
    // once scrolled to (as Tab or the scroll bar takes them there).
    EXPECT_TRUE(Fits(F.ScrollBox->viewport()));
    for (const QScrollBar* Bar :
         {F.ScrollBox->verticalScrollBar(), F.ScrollBox->horizontalScrollBar()})
        if (Bar->isVisible()) {
            EXPECT_TRUE(Fits(Bar));
        }
    for (QPushButton* B : {F.BtOk, F.BtCancel}) {
        F.ScrollBox->ensureWidgetVisible(B);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Fits(B)) << B->text().toStdString();
    }
    F.ScrollBox->ensureWidgetVisible(F.Label6);

    // Where the screen holds the designed window (680 x 730 and a frame)
    // nothing scrolls and every control lies inside the window; on a
    // smaller screen the controls scroll inside it, never sideways. So in
    // each way of step 3: none needs a wider window than the one at start.
    QWidget* Content = F.ScrollBox->widget();
    const auto CheckControls = [&] {
        EXPECT_FALSE(F.ScrollBox->horizontalScrollBar()->isVisible());
        const bool Scrolls = F.ScrollBox->verticalScrollBar()->isVisible() ||
                             F.ScrollBox->horizontalScrollBar()->isVisible();
        if (Screen.width() >= 700 && Screen.height() >= 760) {
            EXPECT_FALSE(Scrolls);
        }
        if (Scrolls) {
            F.ScrollBox->ensureWidgetVisible(F.BtOk, 0, 0);
            Screenshot("layout_scrolled");
        }
        for (QWidget* W : Content->findChildren<QWidget*>()) {
            if (!W->isVisible() || W->window() != &F)
                continue;
            SCOPED_TRACE(W->metaObject()->className());
            if (Scrolls) {
                const QRect InContent(W->mapTo(Content, QPoint(0, 0)), W->size());
                EXPECT_TRUE(Content->rect().contains(InContent)) << "outside the scrolled controls";
            } else {
                const QRect InWindow(W->mapTo(&F, QPoint(0, 0)), W->size());
                EXPECT_TRUE(F.rect().contains(InWindow)) << "outside the window";
            }
            if (auto* L = qobject_cast<QLabel*>(W); L != nullptr && !L->text().isEmpty()) {
                SCOPED_TRACE(L->text().toStdString());
                const QRect Need = L->fontMetrics().boundingRect(
                    L->contentsRect(), int(L->alignment()) | (L->wordWrap() ? Qt::TextWordWrap : 0),
                    L->text());
                EXPECT_LE(Need.width(), L->contentsRect().width());
                EXPECT_LE(Need.height(), L->contentsRect().height());
            }
            if (auto* B = qobject_cast<QAbstractButton*>(W);
                B != nullptr && !B->text().isEmpty() && B->parentWidget() != nullptr &&
                qobject_cast<QCalendarWidget*>(B->parentWidget()->parentWidget()) == nullptr) {
                SCOPED_TRACE(B->text().toStdString());
                EXPECT_GE(B->width(), B->sizeHint().width());
                EXPECT_GE(B->height(), B->sizeHint().height());
            }
        }
    };
    CheckControls();
    // The main window over the preview, for the pictures of its ways.
    F.raise();
    F.activateWindow();
    TStepControls S(F);
    for (QAbstractButton* Way : std::initializer_list<QAbstractButton*>{
             S.RbShift, S.RbZones, S.RbFromName, S.ChkFromJson, S.RbSetDate}) {
        SCOPED_TRACE(Way->objectName().toStdString());
        F.ScrollBox->ensureWidgetVisible(Way == S.ChkFromJson ? S.RbFromName : Way);
        if (Way == S.ChkFromJson)
            S.ChooseFromJson();
        else if (Way == S.RbFromName)
            S.ChooseFromName();
        else
            QTest::mouseClick(Way, Qt::LeftButton);
        if (Way == S.RbZones)
            for (QComboBox* Box : {S.CbFromZone, S.CbToZone})
                Box->setCurrentIndex(Box->findText(Box == S.CbFromZone
                                                       ? QStringLiteral("Asia/Tokyo")
                                                       : QStringLiteral("Europe/Berlin")));
        QCoreApplication::processEvents();
        ASSERT_TRUE(Way->isChecked());
        Screenshot(QStringLiteral("layout_") + Way->objectName());
        CheckControls();
    }
    F.ScrollBox->ensureWidgetVisible(F.Label6);
    P->raise();
    QCoreApplication::processEvents();
    // The list's header texts fit their columns; the dates fit theirs.
    QHeaderView* Header = F.FileLS->header();
    for (int C = 0; C < 3; ++C) {
        SCOPED_TRACE(C);
        EXPECT_LE(Header->fontMetrics().horizontalAdvance(
                      F.FileLS->model()->headerData(C, Qt::Horizontal).toString()) +
                      8,
                  Header->sectionSize(C));
        if (C > 0) {
            EXPECT_LE(F.FileLS->fontMetrics().horizontalAdvance(CellText(F, 0, C)) + 8,
                      Header->sectionSize(C));
        }
    }
    // The preview's panel: every line of both columns fits its column, the
    // shooting time with its seconds.
    P->PnlAlphaMsg->ShowPanel(true);
    ASSERT_TRUE(WaitFor([&] { return !P->PnlAlphaMsg->Slide.Sliding(); }));
    Screenshot("layout_panel");
    for (TShadowLabel* L : {P->LbExifHeader, P->VLbExifText}) {
        const QFontMetrics M(ToQFont(L->Font()));
        QString Text = QString::fromStdString(L->Caption());
        Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList Lines = Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(Lines.size(), 15);
        EXPECT_LE(15 * M.lineSpacing(), L->height());
        for (const QString& Line : Lines)
            EXPECT_LE(M.horizontalAdvance(Line) + L->ShadowOfX, L->width()) << Line.toStdString();
    }
    const QString Shot =
        QString::fromStdString(P->VLbExifText->Caption()).section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(":\\d\\d:\\d\\d")).match(Shot).hasMatch())
        << Shot.toStdString();
}

TEST_F(E2eTest, KeyboardReachesEveryControlAndCommand) {
    TForm1& F = StartProgram();
    TStepControls S(F);
    // The focus starts at the folder button.
    EXPECT_EQ(QApplication::focusWidget(), F.BtFolder);

    // Tab goes through the controls in reading order and back to the start.
    // The two ways of step 3 are one stop, the chosen one.
    const std::vector<std::pair<const char*, QWidget*>> Order = {
        {"BtFolder", F.BtFolder},   {"SearchLevel", F.SearchLevel},
        {"ChShow", F.ChShow},       {"FileLS", F.FileLS},
        {"RbSetDate", S.RbSetDate}, {"SpinHour", S.SpinHour},
        {"SpinMin", S.SpinMin},     {"SpinSec", S.SpinSec},
        {"MonthCal1", S.MonthCal1}, {"CbMtime", S.CbMtime},
        {"BtOk", F.BtOk},           {"BtCancel", F.BtCancel}};
    auto ControlOf = [&](QWidget* W) -> std::string {
        for (const auto& [Name, Control] : Order)
            if (W == Control || Control->isAncestorOf(W))
                return Name;
        return W == nullptr ? "(none)" : W->metaObject()->className();
    };
    std::vector<std::string> Visited = {ControlOf(QApplication::focusWidget())};
    for (int Step = 0; Step < 30; ++Step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const std::string Now = ControlOf(QApplication::focusWidget());
        if (Now != Visited.back())
            Visited.push_back(Now); // the calendar takes several stops
        if (Now == "BtFolder")
            break;
    }
    std::vector<std::string> Want;
    for (const auto& [Name, Control] : Order)
        Want.push_back(Name);
    Want.push_back("BtFolder");
    EXPECT_EQ(Visited, Want);

    // The arrow keys choose "ずらす"; Tab then goes through its sign and
    // offset, the calendar and, beside it, the time boxes and
    // "基準写真に合わせる" that take the reference photo's true time, and the
    // file time. "日付を変更" is off while the offset is zero: Tab passes it
    // by.
    S.RbSetDate->setFocus();
    QTest::keyClick(S.RbSetDate, Qt::Key_Right);
    ASSERT_TRUE(S.RbShift->isChecked());
    std::vector<QWidget*> ShiftStops;
    for (int Step = 0; Step < 30; ++Step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* Now = QApplication::focusWidget();
        if (Now != nullptr && S.MonthCal1->isAncestorOf(Now))
            Now = S.MonthCal1; // the calendar takes several stops
        if (ShiftStops.empty() || ShiftStops.back() != Now)
            ShiftStops.push_back(Now);
        if (Now == F.BtOk || Now == F.BtCancel)
            break;
    }
    EXPECT_EQ(ShiftStops,
              (std::vector<QWidget*>{S.CbShiftSign, S.SpinShiftDay, S.SpinShiftHour, S.SpinShiftMin,
                                     S.SpinShiftSec, S.MonthCal1, S.SpinHour, S.SpinMin, S.SpinSec,
                                     S.BtRefPhoto, S.CbMtime, F.BtCancel}));
    // With an offset it is the stop after the file time.
    TypeNumber(S.SpinShiftMin, 1);
    ASSERT_TRUE(F.BtOk->isEnabled());
    S.CbMtime->setFocus();
    QTest::keyClick(S.CbMtime, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), F.BtOk);
    TypeNumber(S.SpinShiftMin, 0);
    S.ChooseSetDate();

    // Enter on the focused folder button opens the folder dialog.
    F.BtFolder->setFocus();
    EXPECT_TRUE(WithModalDialog([&] { QTest::keyClick(F.BtFolder, Qt::Key_Return); },
                                [&](QWidget* Dialog) {
                                    EXPECT_NE(qobject_cast<QFileDialog*>(Dialog), nullptr);
                                    Screenshot("enter_folder_dialog");
                                }))
        << "Enter on the focused folder button did not open the folder dialog";

    // Enter on the focused "日付を変更" writes the selected file.
    F.SearchLevel->SetValue(1);
    F.ScanFolder(Photos);
    ASSERT_GT(RowCount(F), 0);
    F.FileLS->selectionModel()->select(F.FileLS->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    F.BtOk->setFocus();
    QTest::keyClick(F.BtOk, Qt::Key_Return);
    EXPECT_EQ(CellText(F, 0, 1).toStdString(), S.Shown())
        << "Enter on the focused button did not write the date";

    // Ctrl+G opens the maker's page, Ctrl+I the About box. (Without a
    // window manager nobody gives the window back the focus after the
    // dialog closed: done here.)
    F.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
    F.FileLS->setFocus();
    QTest::keyClick(F.FileLS, Qt::Key_G, Qt::ControlModifier);
    // No web page is set: the "about" section of the help page beside the
    // program.
    EXPECT_EQ(Opened, std::vector<std::string>{"file://" + std::string(DATRELLE_PROGRAM_DIR) +
                                               "/help/index.html#about"});
    {
        const std::vector<std::uint8_t> Page =
            ReadBytes(std::string(DATRELLE_PROGRAM_DIR) + "/help/index.html");
        EXPECT_NE(std::string(Page.begin(), Page.end()).find("id=\"about\""), std::string::npos);
    }
    QString AboutText;
    EXPECT_TRUE(WithModalDialog([&] { QTest::keyClick(F.FileLS, Qt::Key_I, Qt::ControlModifier); },
                                [&](QWidget* Dialog) {
                                    if (auto* Box = qobject_cast<QMessageBox*>(Dialog))
                                        AboutText = Box->text();
                                    Screenshot("about");
                                }));
    EXPECT_TRUE(AboutText.contains(QStringLiteral("Datrelle"))) << AboutText.toStdString();

    // "ヘルプを表示" opens help/index.html beside the built program, the
    // English window at the page's English part.
    Opened.clear();
    F.MnShowHelp->trigger();
    ASSERT_EQ(Opened.size(), 1u);
    const std::string Page = std::string(DATRELLE_PROGRAM_DIR) + "/help/index.html";
    EXPECT_EQ(Opened[0], WindowLanguage() == LangEnglish ? "file://" + Page + "#en" : Page);
    EXPECT_TRUE(std::filesystem::is_regular_file(Page));
    EXPECT_TRUE(Messages.empty());
}
