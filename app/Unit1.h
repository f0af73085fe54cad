// The main window: the four steps of the program's work.
//
//   Step1  choose a folder (button, File menu or a folder dropped on the
//          window); ScanFolder lists its EXIF JPEG files with two dates
//   Step2  select rows of FileLS
//   Step3  the change to make, a widget of its own (app/DateStep.h):
//          "日時を指定" a date and time, or "ずらす" an offset
//   Step4  "日付を変更" makes the change in every selected file in place;
//          the column "新しい作成日" shows beforehand what each selected
//          row will get, and the button counts the selected rows. Right
//          after a write it waits for another change or selection.
//
// The scan, the plan rule, the date job, the undo and the start-up check
// live in the core (exif/PhotoScan.h, exif/DatePlan.h, exif/DateJob.h), and
// the words of their outcomes in exif/DateWords.h; this class is their
// view: the controls, the row model, the progress and the questions, wired
// to those calls.
//
// Everything runs on the user-interface thread. The scan lets pending
// messages run once a frame (through ProcessMessages, at most about 60
// times a second, see util/FrameClock.h), so the other commands can run in
// the middle of a scan against the rows listed so far: a row holds its
// record, so every row listed can be written. A long write paints its
// progress on the same clock.
#pragma once

#include "app/FileListModel.h"
#include "exif/DateJob.h"
#include "exif/MyExif.h"
#include "exif/PhotoDates.h"
#include "exif/RowDates.h"

#include <QMainWindow>
#include <QPersistentModelIndex>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QItemSelection;
class QCheckBox;
class QFrame;
class QLabel;
class QLayout;
class QMoveEvent;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeView;
class TBitmap;
class TJPEGImage;
class TMacFrame;
class TMacImage;
class TMacProgress;
class TDateStep;
class TFrameClock;
class TSelectFolder;
class TWinSpinEdit;
class TForm1;
struct TJournalBatch;

// The preview window as the main window drives it. The preview unit
// implements it; TForm1 creates it through PreviewFactory on the first
// thumbnail click and destroys it with itself.
class TPreviewWindow {
public:
    virtual ~TPreviewWindow() = default;
    virtual bool PreviewVisible() const = 0;
    // Shows the photo FileName; the window becomes visible when it loads.
    virtual void ShowPicture(const std::string& FileName) = 0;
    // Hides the window (as closing it does).
    virtual void HidePreview() = 0;
    // The photo the next step will likely show: the preview may read it
    // ahead. Nothing by default.
    virtual void ReadAhead(const std::string& FileName) { (void)FileName; }
};
using TPreviewFactory = std::function<std::unique_ptr<TPreviewWindow>(TForm1& Owner)>;

// The section of the help page that the menu's "Quillfern Softwareのページ"
// opens while the settings file names no web page (key "WebPage" of
// section "Setting").
inline constexpr const char* HelpAboutSection = "about";
// The section of the help page in English, where "ヘルプを表示" opens it
// when the window speaks English.
inline constexpr const char* HelpEnglishSection = "en";
// The settings file's name inside the per-user configuration folder.
inline constexpr const char* SettingsFolderName = "datrelle";
inline constexpr const char* SettingsFileName = "datrelle.ini";

// The help page for a program in ProgramFolder: help/index.html beside the
// program (the build tree), else share/datrelle/help/index.html under the
// folder above it (an installed program: /usr/bin and /usr/share/datrelle,
// or the same pair under any other prefix). Empty when neither exists.
std::string FindHelpPage(const std::string& ProgramFolder);

// A message of this program as a Qt label shows it: the texts break lines
// with CR and CR LF, a label breaks them at LF only.
QString DisplayText(const std::string& Text);
QString DisplayLines(QString Text);

// The window's words of the date table (exif/DateWords.h), in the
// window's language (app/WindowLanguage.h); datrelle-cli takes the same
// facts in English.
// Why a file was not written, from the status and facts of its result.
std::string WriteFailureText(const TWriteResult& R);
// Written, but the sync to disk failed with errno Error.
std::string SyncFailureText(int Error);
// An errno in the window's language.
std::string SystemErrorText(int Error);
// How a date tag that the reader refused is stored, in the window's words.
std::string DateRefusalText(const TDateTagRefusal& Refusal);

// The cell "新しい作成日" of a selected row, from its plan (exif/DatePlan.h):
// what "日付を変更" will do to its dates, in the words of PlanCellWords
// (exif/DateWords.h): the new DateTimeOriginal, or the new 更新日 with its
// name when only the other dates change, or why nothing changes.
std::string NewOriginalCell(const TRowPlan& Plan);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // ---- Controls (the names the window's code uses) ----
    QLabel* Label6 = nullptr; // headline
    QLabel* Label1 = nullptr; // Step1
    QPushButton* BtFolder = nullptr;
    QLabel* Label7 = nullptr;
    TWinSpinEdit* SearchLevel = nullptr;
    QCheckBox* ChShow = nullptr;
    QLabel* LbNum = nullptr;
    QPushButton* BtStop = nullptr;
    TMacProgress* MacProgress1 = nullptr;
    TMacFrame* MacFrame1 = nullptr;
    QLabel* LbFileName = nullptr;
    // The outcome of the last write or undo ("12枚の日付を変更しました"),
    // for a few seconds in LbFileName's place; a second line lies over the
    // progress bar's row, hidden then, so no control moves for it.
    QLabel* LbStatus = nullptr;
    QLabel* Label4 = nullptr; // Step2
    QLabel* Label8 = nullptr;
    QTreeView* FileLS = nullptr; // shows FFileList
    QLabel* Label5 = nullptr;    // Step4
    QPushButton* BtCancel = nullptr;
    QPushButton* BtOk = nullptr;
    TMacImage* MacImage1 = nullptr; // hidden; holds the placeholder picture
    // Fills the window and holds the controls; they scroll only on a screen
    // smaller than the window's design.
    QScrollArea* ScrollBox = nullptr;
    std::unique_ptr<TSelectFolder> SelFolder1;

    // ---- Main menu ----
    QMenu* MnExif = nullptr;
    QAction* N1 = nullptr; // "画像フォルダを開く(&O)"
    // "サムネイルのない写真も表示(&A)": checked, a scan lists every EXIF
    // JPEG, not only those with a thumbnail near the start of the file. Off
    // at first; kept in the settings ("ShowAll"); read when a scan starts:
    // a click on it scans the open folder again (during a scan or a write
    // the status line says the next scan uses it).
    QAction* MnShowAll = nullptr;
    // "EXIFの日付だけを書き換える(&E)": checked, a write keeps to the EXIF
    // date fields and zones and leaves the copies of the dates in XMP, IPTC
    // and further images as they are. Off at first; kept in the settings
    // ("ExifOnly").
    QAction* MnExifOnly = nullptr;
    // "動画とほかの形式の写真も表示(&V)": checked, a scan lists what
    // datrelle-cli's --media lists beside the EXIF JPEGs: the videos (MP4,
    // MOV, M4V, 3GP) and the THM files beside them, the RAW and TIFF files,
    // the HEIF, PNG and WebP photos.
    // A video's card shows its THM, its cover picture or its first key
    // frame, a RAW file's its largest JPEG preview. Off at first; kept in
    // the settings ("Media"); read when a scan starts.
    QAction* MnMedia = nullptr;
    // "動画の時刻(&T)": 自動 (by the file), UTC or 現地時刻: the clock a
    // video's box times are read and set in. 自動 at first; kept in the
    // settings ("VideoTime": utc or local) once another was chosen.
    QMenu* MnVideoTime = nullptr;
    // The clock chosen in MnVideoTime.
    TVideoClock VideoClock() const;
    void SetVideoClock(TVideoClock Clock);
    // "同じカメラの写真を選択" (also in the list's context menu); enabled
    // while there is a current row.
    QAction* MnSelectCamera = nullptr;
    // "元に戻す(&U)" (Ctrl+Z): undoes the newest batch of writes not undone
    // yet, whichever process wrote it; disabled when there is none. Its
    // text adds the batch's time and command, its status tip names also
    // the folder and the number of photos.
    QAction* MnUndo = nullptr;
    QAction* MnQuit = nullptr;
    QMenu* MnHelp = nullptr;
    QAction* MnShowHelp = nullptr;
    QAction* MnGotoQuillfern = nullptr;
    QAction* AboutDatrelle1 = nullptr;

    // ---- State ----
    // The rows of FileLS: one per listed file, in scan order, each with its
    // record. Owned by the window.
    TFileListModel* FFileList = nullptr;
    // The designed widths of the path column and of "新しい作成日": a new
    // date with a mark after it widens the latter at the path's expense
    // while any row shows one (UpdateNewDates).
    int FDesignFileWidth = 0;
    int FDesignNewWidth = 0;
    int FMinFileWidth = 0;
    // The row whose thumbnail is shown and which the preview shows; invalid
    // when none (a new scan's rows invalidate it by themselves).
    QPersistentModelIndex FCurItem;
    // The current photo folder (settings).
    std::string FPictFolder;
    // The window's reading context; its work buffer serves every scan.
    ExifInfo FExifInfo;
    // The web page address (settings; never written back); empty when the
    // settings name none.
    std::string FWebPage;

    // ---- Hooks (the program's defaults; tests replace them) ----
    // "Let pending window messages run once".
    std::function<void()> ProcessMessages;
    // The time of the frame clock on which a scan or a write lets messages
    // run (monotonic microseconds); none is the system's clock.
    std::function<std::int64_t()> FrameClockNow;
    // Shows an informational or error message to the user.
    std::function<void(const QString& Text)> ShowMessage;
    // Opens a local file or an address in the user's browser.
    std::function<bool(const std::string& Target)> OpenDocument;
    // Asks a question with the buttons はい and いいえ; true for はい.
    std::function<bool(const QString& Text)> AskYesNo;
    // Creates the preview window (none: thumbnail clicks open nothing).
    TPreviewFactory PreviewFactory;
    // The folder of the program file; the help page is found from it
    // (FindHelpPage).
    std::string ProgramFolder;

    // ---- Operations ----
    void ScanFolder(const std::string& Folder);
    // Reads the file as the last scan did (FScanMode); false when it is not
    // listed so. A listed photo without a thumbnail shows on the card as the
    // photo itself, decoded only as large as the card needs; a video as its
    // THM, its cover picture or its first key frame (decoded at the size
    // that covers the card), else as the video mark.
    bool LoadThumbnail(const std::string& FileName, bool Force);
    // LoadThumbnail of a video row, of a RAW or TIFF row and of a HEIC,
    // HEIF, AVIF, PNG or WebP row (listed when its dates read as the scan
    // read them; the card shows the picture upright at the card's size, or
    // the picture mark when it does not decode).
    bool LoadVideoCard(const std::string& FileName, bool Force);
    bool LoadRawCard(const std::string& FileName, bool Force);
    bool LoadImageCard(const std::string& FileName, bool Force);
    // Row: a row of FFileList; -1 or a row that does not exist is none.
    void SelectListItem(int Row, bool Force);
    void ShowItem(int Row);
    // The row of FCurItem, -1 when none.
    int CurrentRow() const;
    // Direction -1 previous, +1 next, wrapping; the row reached joins the
    // selection and becomes current.
    void StepItem(int Direction);
    // The first row (Last: the last one) joins the selection and becomes
    // current, as a step to it does.
    void StepToEnd(bool Last);
    bool Scanning() const { return FScanning; }
    TPreviewWindow* Preview() const { return FPreview.get(); }

    // Runs the date job (exif/DateJob.h) of step 3's change over every
    // selected row and refreshes those rows from what the writer read back.
    // A press that would make the last batch's change again on photos it
    // wrote asks first; a job that would change nothing, or that another
    // writer keeps waiting, writes nothing and says so. The outcome shows
    // in the status line under the card.
    void WriteDates();
    // "元に戻す": restores the old bytes of the newest batch not undone (the
    // undo journal's compare-and-swap), refreshes the rows of the files it
    // touched from the files and marks those it could not restore as a
    // failed write marks them; photos outside the list that could not be
    // restored are named in a message. A batch with photos that are not
    // listed is undone only once the user says yes.
    void UndoLast();
    // MnUndo enabled exactly when the journal holds a batch to undo, its
    // text and status tip naming that batch.
    void UpdateUndoAction();
    // At start: prunes the journal and, when a batch was cut short by a
    // crash, asks once whether to roll it back, naming each such batch
    // (はい rolls back every one, newest first, on the progress bar; いいえ
    // keeps them for later).
    void CheckUnfinished();
    // The column "新しい作成日" and the count on "日付を変更", from the
    // selection and step 3's change; runs whenever one changes.
    void UpdateNewDates();
    // "基準写真に合わせる": sets the offset of "ずらす" so that the current
    // row's 作成日 (its 更新日 when 作成日 holds no date) becomes the date of
    // the calendar at the time of the time boxes (which becomes the pending
    // date, as a calendar click makes it). Says why in a message when there
    // is no current row, it holds no date, or the offset is beyond what
    // the offset boxes hold (100 years).
    void BtRefPhotoClick();
    // Selects exactly the rows whose camera key is that of Row (ASCII case
    // ignored), the rows without a camera when Row has none; the first of
    // them becomes the current row, and the status line names the camera
    // and the count. Nothing for a row that does not exist.
    void SelectSameCamera(int Row);
    // The menu command: SelectSameCamera(CurrentRow()).
    void MnSelectCameraClick();
    // The menu's "サムネイルのない写真も表示" was clicked (it is checked or
    // not already).
    void MnShowAllClick();
    // The column "カメラ" (hidden at first; the heading's context menu shows
    // it; kept in the settings as "CameraColumn").
    bool CameraColumnShown() const;
    void ShowCameraColumn(bool On);
    // Where the folder dialog opens: the last folder, else the user's
    // pictures folder, else the home folder (never the working folder).
    std::string FolderDialogStart() const;

    // The help page beside the program: <ProgramFolder>/help/index.html.
    std::string HelpFileName() const;
    // What "Quillfern Softwareのページ" opens: the web page of the settings,
    // or else the "about" section of the help page (a file URL).
    std::string WebPageAddress() const;

    // Fits the window to Available (a screen's available rectangle): on a
    // screen smaller than the design the controls scroll, the window's
    // minimum is what the screen allows and the whole frame (title bar and
    // borders too) lies on the screen's available area; on a larger one
    // nothing changes. Runs when the window is shown, when it moves to
    // another screen and when the window manager gives it another frame.
    void FitToScreen(const QRect& Available);
    void FitToScreen();

    std::string IniFileName() const;
    // Saves the settings right away (atomically): called whenever one of
    // them changes. A failure is said once.
    void SettingsChanged();
    // The search depth a scan uses and the settings keep: the value of
    // SearchLevel within its range 1-20.
    int SearchDepth();
    void LoadSettings();
    // Writes the settings file; false with Error set when it cannot.
    bool SaveSettings(std::string& Error);

    // Event handlers (public so that menus, the preview and tests reach them).
    void BtFolderClick();
    void BtStopClick();
    void BtOkClick();
    void BtCancelClick();
    void MacFrame1Click();
    void MnShowHelpClick();
    void MnGotoQuillfernClick();
    void AboutDatrelle1Click();
    // The dropped-files handler: the first dropped path is scanned.
    void DropFiles(const std::vector<std::string>& Paths);

protected:
    void showEvent(QShowEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    // LbStatus follows LbFileName when the layout moves it.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool OpenHelpPage(const std::string& Address);
    void CreateControls();
    // The controls of each step, and the window's layout of them.
    QLayout* CreateStep1(QWidget* Central);
    QLayout* CreateStep2(QWidget* Central);
    void CreateStep3(QWidget* Central);
    QLayout* CreateStep4(QWidget* Central);
    void ConnectControls();
    void CreateMainMenu();
    void FormCreate();
    void FormDestroy();
    void SetProgressImages();
    void FileLSSelectionChanged(const QList<int>& NewlySelected);
    // A scan that listed the other formats too: a row selected or deselected
    // by the user takes the other rows of its shot (exif/Shots.h) with it,
    // so that "日付を変更" writes the files of one shot together.
    void SelectShots(const QItemSelection& Selected, const QItemSelection& Deselected);
    void FileLSSectionResized(int Column, int NewSize);
    // Step 3's change or the selection changed: "日付を変更" may write again.
    void ChoiceChanged();
    // "日付を変更" on exactly when there is a change to make: not during a
    // write, not for a shift by nothing, not right after a write until the
    // change or the selection is another.
    void UpdateOkButton();
    // Text in the status line under the card (LbStatus over LbFileName)
    // until the next photo's name is shown there, or a few seconds.
    void ShowStatus(const QString& Text);
    // LbStatus over LbFileName, as wide and as high as its text needs.
    void PlaceStatus();
    // The line under the card names the photo FileName (its last part;
    // none: empty).
    void ShowFileName(const std::string& FileName);
    // A job's hooks: its progress on the scan's bar once it outlasts a
    // frame, messages let run once a frame (not inside a scan: the bar is
    // the scan's), "中断" ends it before the next file. EndJobProgress puts
    // the window back as it was.
    // Stoppable: "中断" shows (a write; an undo is never stopped halfway).
    TJobHooks JobProgressHooks(bool Stoppable);
    void EndJobProgress();
    void FileLSContextMenu(const QPoint& Pos);
    void HeaderContextMenu(const QPoint& Pos);
    void SetScanning(bool On);
    // A write that lets messages run: no scan may start meanwhile, and a
    // second write waits for its turn to be pressed again.
    void SetWriting(bool On);
    void ScanLoop(const std::string& Folder, std::size_t& Found);
    // A scan's frame: the rows read since the last one join the list, the
    // name and (画像表示) the card show the most recent photo.
    void ShowScannedRows();
    // Runs the undo of Batch (with the job's progress) and shows its
    // outcome: the rows of the files it touched, read again, and a message
    // naming the photos outside the list it could not restore; a message
    // when it could not run (another writer, no journal). The caller words
    // the counts.
    TUndoResult UndoBatch(const TJournalBatch& Batch);
    std::string RowFileName(int Row) const;
    // The row one step from the current one in the direction of the last
    // step, wrapping; -1 with fewer than two rows.
    int RowAfterStep() const;

    std::unique_ptr<TBitmap> FProgBase;
    std::unique_ptr<TBitmap> FProgBlue;
    std::unique_ptr<TPreviewWindow> FPreview;
    // The rows a scan has read since its last frame, and the thumbnail of
    // the most recent one when 画像表示 is checked.
    std::vector<TFileRow> FScannedRows;
    std::unique_ptr<TJPEGImage> FScannedThumb;
    bool FScanning = false;
    bool FWriting = false;
    bool FCloseRequested = false;
    // Files and folders the last scan could not open or read.
    int FUnreadable = 0;
    // How the last scan read its files (MnShowAll when it started), and the
    // ".jpg" files it left out as no EXIF JPEG.
    TExifMode FScanMode = TExifMode::Thumbnail;
    // The last scan listed videos too (MnMedia when it started).
    bool FScanMedia = false;
    // Per row of the list, the first row of its shot (ShotsOf), taken when
    // a selection first needs it after a scan; empty until then.
    std::vector<std::size_t> FShotOf;
    int FNotExif = 0;
    // ... and the EXIF JPEGs it could not list all the same.
    int FUnlisted = 0;
    // The settings file exists but could not be read: never rewritten.
    bool FSettingsUnreadable = false;
    // A failure to save them has been said (it is said once).
    bool FSettingsErrorShown = false;
    // The folder of the last scan (empty before the first).
    std::string FScannedFolder;
    bool FSelectHandlerOff = false;
    bool FScreenWatched = false;
    // The frame (frame size less client size) the last fit took.
    QSize FFittedFrame;
    bool FUnfinishedAsked = false;
    // +1 or -1: the way the user last moved through the list.
    int FStepDirection = 1;
    // Step 3: the change "日付を変更" makes.
    TDateStep* DateStep = nullptr;
    // The last batch "日付を変更" wrote: its change (and the source of a
    // per-row set's dates), its command and the photos it wrote (paths);
    // forgotten when it is undone.
    TDateChange FLastChange;
    TRowDateSource FLastSource = TRowDateSource::FileName;
    std::string FLastCommand;
    std::vector<std::string> FLastWritten;
    // Set by a write that wrote photos, cleared when the change or the
    // selection changes: "日付を変更" is off meanwhile.
    bool FOkHeld = false;
    // Ends a status text under the card.
    QTimer* FStatusTimer = nullptr;
    // A job's progress (JobProgressHooks).
    std::unique_ptr<TFrameClock> FJobClock;
    bool FJobShown = false;
    bool FJobFrames = false;
    std::size_t FJobFiles = 0;
};
