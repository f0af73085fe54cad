#include "app/UnitPict.h"

#include "controls/qt/MacPanel.h"
#include "controls/qt/ShadoLbl.h"
#include "exif/QuickTimeDates.h"
#include "exif/UnitMsg.h"
#include "platform/MaskImage.h"
#include "platform/qt/ErrorGuard.h"
#include "platform/qt/TFont.h"
#include "viewer/PanelFace.h"
#include "viewer/qt/MacEffect.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace {

// The window's font as designed; fontconfig falls back to an installed
// Japanese gothic of the same metrics.
constexpr const char* FrmPictFontName = "ＭＳ Ｐゴシック";
constexpr int FrmPictFontHeight = 12;

// Inside the panel: the column of field names at (6, 5) and the column of
// values at (97, 5), both 189 pixels high, for fifteen lines.
constexpr int LbExifHeaderLeft = 6;
constexpr int LbExifHeaderWidth = 86;
constexpr int VLbExifTextLeft = 97;
constexpr int VLbExifTextWidth = 174;
constexpr int LbExifTop = 5;
constexpr int LbExifHeight = 189;

// The slide of the panel: six steps of 100 ms from the left edge (the step
// becomes width div 4 = 68 pixels), five seconds held.
constexpr int PanelMargin = 10;
constexpr int PanelAlpha = 150;
constexpr int PanelTimerInterval = 100;
constexpr int PanelStep = 4;
constexpr int PanelStepX = 20;
constexpr int PanelHoldTime = 5000;

// The viewer keeps this much white around the photo.
constexpr int PictMarginSize = 10;

// The window can grow to the screen (no larger than the wall) and shrink
// until the panel just fits.
constexpr int MinWidthBeyondPanel = 20;
constexpr int MinHeightBeyondPanel = 50;

// "ＭＳ Ｐゴシック" names a Windows font. Where fontconfig knows no alias
// for it, Qt takes a Latin font and borrows the Japanese glyphs from
// another one with other line heights, and the two label columns drift
// apart line by line. The name is pointed at an installed Japanese gothic
// with Latin glyphs of its own (IPAPGothic has the same metrics), unless
// something has chosen substitutes for it already.
void SubstituteDesignFont() {
    const QString Name = QString::fromUtf8(FrmPictFontName);
    if (QFont::substitutes(Name).isEmpty())
        QFont::insertSubstitutions(Name,
                                   {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                    QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"),
                                    QStringLiteral("Noto Sans CJK JP")});
}

// The smallest label font tried when the designed one does not fit.
constexpr int MinLabelFontHeight = 9;

// The labels' font: bold, 12 pixels as designed, or smaller only when the
// font the system resolves for that name is too tall for fifteen lines in
// the columns' height. A line too long for its column ends in "…".
TFont FitLabelFont() {
    TFont Font;
    Font.Name = FrmPictFontName;
    Font.Style = fsBold;
    Font.Color = clBlack;
    for (int Px = FrmPictFontHeight; Px >= MinLabelFontHeight; --Px) {
        Font.Height = -Px;
        if (InfoLineCount * QFontMetrics(ToQFont(Font)).lineSpacing() <= LbExifHeight)
            break;
    }
    return Font;
}

void SetLabelStyle(TShadowLabel& Label) {
    Label.ColorText = clBlack;
    Label.ColorShadow = clSilver;
    Label.ShadowOfX = 1;
    Label.ShadowOfY = 1;
    Label.SetLayout(tlTop);
    Label.AutoSize = false;
    Label.Transparent = true;
    Label.SetLanguage(255);
    Label.Ellipsis = elEnd;
}

} // namespace

QPoint PlacePreview(const QRect& MainFrame, int PreviewWidth, const QRect& Screen) {
    int Left = MainFrame.left() + MainFrame.width() + FrmPictGap;
    if (Screen.left() + Screen.width() < Left + PreviewWidth) {
        Left = MainFrame.left() - PreviewWidth - FrmPictGap;
        if (Left < Screen.left())
            Left = Screen.left();
    }
    return {Left, MainFrame.top()};
}

TFrmPict::TFrmPict(QWidget* Owner, TStepItem StepItem)
    : QWidget(Owner, Qt::Window), FStepItem(std::move(StepItem)) {
    SubstituteDesignFont();
    setWindowTitle(QStringLiteral("FrmPict"));
    // The viewer's keys reach the window wherever the focus is in it.
    setFocusPolicy(Qt::StrongFocus);
    TFont Font;
    Font.Name = FrmPictFontName;
    Font.Height = -FrmPictFontHeight;
    setFont(ToQFont(Font));
    resize(FrmPictClientWidth, FrmPictClientHeight);
    CreateControls();
    FormCreate();

    // Placement happens once, here; afterwards the window stays where the
    // user puts it. Without a frame yet, the preview's frame is taken to be
    // as much wider than its client area as the owner's frame is.
    if (Owner != nullptr) {
        const QRect MainFrame = Owner->frameGeometry();
        const int FrameExtra = MainFrame.width() - Owner->width();
        move(PlacePreview(MainFrame, FrmPictClientWidth + FrameExtra, ScreenRect()));
    }
}

TFrmPict::~TFrmPict() {
    FormDestroy();
}

void TFrmPict::CreateControls() {
    MacPict1 = new TMacPict(this);
    MacPict1->SetCaption("MacPict1");
    MacPict1->SetTabStop(false);
    MacPict1->PictureAlign = AlignFlag(mgpScale);
    MacPict1->LoadPictSize = Lpt_ScreenSize;
    MacPict1->PictMargin = {PictMarginSize, PictMarginSize, PictMarginSize, PictMarginSize};
    MacPict1->PictShadowOn = true;
    MacPict1->BaseColor = clWhite;
    MacPict1->PictureEffect = Eft_None;
    MacPict1->MaxMagRatio = 64;
    // A click answers within a frame: a large photo shows its thumbnail
    // until its own picture is decoded.
    MacPict1->PlaceholderFirst = true;
    MacPict1->SetBounds(0, 0, FrmPictClientWidth, FrmPictClientHeight);
    MacPict1->OnBmpDrawn = [this](TMacGraphic*, TBmpScan&) { MacPict1BmpDrawn(); };
    MacPict1->OnMouseMove = [this](TShiftState Shift, int X, int Y) {
        MacPict1MouseMove(Shift, X, Y);
    };
    MacPict1->OnMouseUp = [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        MacPict1MouseUp(Button, Shift, X, Y);
    };

    PnlAlphaMsg = new TMacAlphaPanel(this);
    PnlAlphaMsg->SetVisible(false);
    PnlAlphaMsg->SetBounds(0, 0, PnlAlphaMsgWidth, PnlAlphaMsgHeight);
    PnlAlphaMsg->MarginX0 = PanelMargin;
    PnlAlphaMsg->MarginX1 = PanelMargin;
    PnlAlphaMsg->MarginY0 = PanelMargin;
    PnlAlphaMsg->MarginY1 = PanelMargin;
    PnlAlphaMsg->SetAlphaBlend(true);
    PnlAlphaMsg->SetAlphaBlendValue(PanelAlpha);
    PnlAlphaMsg->DisableCtrlAtAlpha = false;
    PnlAlphaMsg->DoNotCopyMe = true;
    PnlAlphaMsg->SetLanguage(0);
    PnlAlphaMsg->Separator = 0;
    PnlAlphaMsg->WithNoFrame = false;
    PnlAlphaMsg->UsePBGScan = false;
    PnlAlphaMsg->ColorBase = clWhite;
    PnlAlphaMsg->ShadowBase = clBlack;
    PnlAlphaMsg->ColorBaseOn = false;
    PnlAlphaMsg->UseWallBmp = true;
    PnlAlphaMsg->Slide.AutoErase = aesForRev;
    PnlAlphaMsg->Slide.AutoEraseTimerInterval = PanelTimerInterval;
    PnlAlphaMsg->Slide.AutoEraseStep = PanelStep;
    PnlAlphaMsg->Slide.AutoEraseStepX = PanelStepX;
    PnlAlphaMsg->Slide.AutoEraseStepY = 0;
    PnlAlphaMsg->Slide.AutoEraseHoldTime = PanelHoldTime;
    PnlAlphaMsg->OnMouseLeave = [this] { PnlAlphaMsgMouseLeave(); };

    LbExifHeader = new TShadowLabel(PnlAlphaMsg);
    SetLabelStyle(*LbExifHeader);

    VLbExifText = new TShadowLabel(PnlAlphaMsg);
    SetLabelStyle(*VLbExifText);

    // The panel lies over the viewer.
    PnlAlphaMsg->raise();
}

void TFrmPict::LayoutLabels() {
    const TFont Font = FitLabelFont();
    for (TShadowLabel* L : {LbExifHeader, VLbExifText})
        L->SetFont(Font);
    // The names' column as designed, or as wide as its longest name in the
    // language shown ("Exposure Program"); the values' column gives way,
    // ending where it was designed to.
    const QFontMetrics M(ToQFont(Font));
    int Names = LbExifHeaderWidth;
    for (const std::string& Name : InfoLabels())
        Names = std::max(Names, M.horizontalAdvance(QString::fromStdString(Name)) +
                                    LbExifHeader->ShadowOfX);
    const int Gap = VLbExifTextLeft - LbExifHeaderLeft - LbExifHeaderWidth;
    const int ValuesLeft = LbExifHeaderLeft + Names + Gap;
    LbExifHeader->SetBounds(LbExifHeaderLeft, LbExifTop, Names, LbExifHeight);
    VLbExifText->SetBounds(ValuesLeft, LbExifTop, VLbExifTextLeft + VLbExifTextWidth - ValuesLeft,
                           LbExifHeight);
}

QRect TFrmPict::ScreenRect() const {
    const QWidget* Anchor = parentWidget() != nullptr ? parentWidget() : this;
    const QScreen* S = Anchor->screen();
    if (S == nullptr)
        S = QGuiApplication::primaryScreen();
    return S != nullptr ? S->geometry() : QRect(0, 0, FrmPictClientWidth, FrmPictClientHeight);
}

void TFrmPict::FormCreate() {
    // The summary's language follows the user's: 17 gives Japanese texts,
    // every other number English.
    SetMsgLanguage(UserDefaultLanguage() & 0xFF);
    BuildInfoLists();
    LbExifHeader->SetCaption(InfoLabelText());
    LayoutLabels();

    StrPanelImage1 = CreatePanelFaceBitmap();
    PnlAlphaMsg->SetFaceBitmap(StrPanelImage1.get());

    const QRect Screen = ScreenRect();
    FBackBmp = CreateBitmap(Screen.width(), Screen.height(), 24);
    PnlAlphaMsg->SetBackgroundBitmap(FBackBmp.get());
    MacPict1->SetWallBitmap(FBackBmp.get(), TRect{0, 0, Screen.width(), Screen.height()}, 0);

    setMaximumSize(Screen.width(), Screen.height());
    setMinimumSize(PnlAlphaMsg->Width() + MinWidthBeyondPanel,
                   PnlAlphaMsg->Height() + MinHeightBeyondPanel);
    MacPict1->CtrlMaxHeight = Screen.height();
    MacPict1->CtrlMaxWidth = Screen.width();
}

void TFrmPict::FormDestroy() {
    // The panel and the viewer only refer to the wall and the frame
    // picture: they go first, then the bitmaps.
    delete PnlAlphaMsg;
    PnlAlphaMsg = nullptr;
    LbExifHeader = nullptr;
    VLbExifText = nullptr;
    delete MacPict1;
    MacPict1 = nullptr;
    FBackBmp.reset();
    StrPanelImage1.reset();
}

bool TFrmPict::PreviewVisible() const {
    return isVisible();
}

void TFrmPict::ShowPicture(const std::string& FileName) {
    if (!MacPict1->OpenPicture(FileName))
        return;
    setWindowTitle(QString::fromStdString(FileName));
    // As the viewer reads the photo: the EXIF values of a photo without a
    // thumbnail too. A video has lines of its own: its running time where
    // a photo has its exposure.
    if (IsVideoPath(FileName)) {
        LbExifHeader->SetCaption(VideoInfoLabelText());
        VLbExifText->SetCaption(BuildVideoInfoText(FileName));
    } else {
        LbExifHeader->SetCaption(InfoLabelText());
        VLbExifText->SetCaption(BuildInfoText(FileName, TExifMode::AllExif));
    }
    // Brought to the front, but the keyboard stays where the user works:
    // stepping through the main window's list by keys must go on there.
    if (isVisible()) {
        raise();
    } else {
        show();
        activateWindow();
    }
    PnlAlphaMsg->ShowPanel(true);
}

void TFrmPict::HidePreview() {
    hide();
}

void TFrmPict::ReadAhead(const std::string& FileName) {
    MacPict1->ReadAhead(FileName);
}

void TFrmPict::MacPict1BmpDrawn() {
    if (PnlAlphaMsg->Visible())
        PnlAlphaMsg->RefreshPanel();
}

void TFrmPict::MacPict1MouseMove(TShiftState, int X, int Y) {
    if (PnlAlphaMsg->Visible())
        return;
    if (X >= PnlAlphaMsg->Left() && X < PnlAlphaMsg->Left() + PnlAlphaMsg->Width() &&
        Y >= PnlAlphaMsg->Top() && Y < PnlAlphaMsg->Top() + PnlAlphaMsg->Height())
        PnlAlphaMsg->ShowPanel(true);
}

void TFrmPict::MacPict1MouseUp(TMouseButton Button, TShiftState, int, int) {
    if (!FStepItem)
        return;
    if (Button == mbLeft)
        FStepItem(1);
    else if (Button == mbRight)
        FStepItem(-1);
}

void TFrmPict::PnlAlphaMsgMouseLeave() {
    PnlAlphaMsg->HidePanel();
}

void TFrmPict::closeEvent(QCloseEvent* Event) {
    // The main window owns the preview; closing only hides it, and the next
    // thumbnail click shows it again where it was.
    Event->accept();
    hide();
}

void TFrmPict::keyPressEvent(QKeyEvent* Event) {
    const auto Step = [this](int Direction) {
        if (FStepItem)
            Guarded([&] { FStepItem(Direction); });
    };
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        Step(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        Step(1);
        break;
    case Qt::Key_Home:
        Step(StepFirst);
        break;
    case Qt::Key_End:
        Step(StepLast);
        break;
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_F11:
        if (isFullScreen())
            showNormal();
        else
            showFullScreen();
        break;
    case Qt::Key_Space:
        // At once, even while it slides in or holds.
        if (PnlAlphaMsg->Visible())
            PnlAlphaMsg->HideNow();
        else
            PnlAlphaMsg->ShowPanel(true);
        break;
    default:
        QWidget::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

void TFrmPict::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    Guarded([this] { MacPict1->SetBounds(0, 0, width(), height()); });
}

std::unique_ptr<TPreviewWindow> CreateFrmPict(TForm1& Owner) {
    return std::make_unique<TFrmPict>(&Owner, [&Owner](int Direction) {
        if (Direction == TFrmPict::StepFirst || Direction == TFrmPict::StepLast)
            Owner.StepToEnd(Direction == TFrmPict::StepLast);
        else
            Owner.StepItem(Direction);
    });
}
