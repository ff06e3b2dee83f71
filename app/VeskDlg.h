#pragma once
#include <QDialog>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Anchors.h"
#include "CaptureContents.h"
#include "CaptureWindow.h"
#include "CrawlSettings.h"
#include "WindowView.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class CMSFlexGrid;
class CProgressBar;
class monthread;
struct CCaptureOutcome;

// The program's main window: the start addresses, the destination, the capture
// commands, the log of every fetch, the figures of the capture, and the project,
// options and help menus. Each control's object name is the name of its member, which
// is how the tests reach it. The worker's updates arrive through CCaptureWindow.
class CVeskDlg : public QDialog, private CCaptureWindow {
    Q_OBJECT
public:
    explicit CVeskDlg(QWidget* parent = nullptr);
    ~CVeskDlg() override;

    // Window.
    // Reads the controls into m_strUrls and m_strPath. A text over its limit is
    // refused with a message; the members read after it keep their values.
    bool UpdateData();
    // Empties the log and writes its six column headers; the widths stay as they are.
    void ResetGridHeader();
    void OnEditChange();
    void OnFileQuit();  // closes the window as its close box does
    void OnOptions();
    void OnBrowsePath();
    void OnBookmarks();

    // Capture control.
    void OnImmediateCapture();
    void OnDelayedCapture();
    void OnStopCapture();
    void OnResults();
    void OnOpenCopy();
    void OnTimer(int nIDEvent);
    // A worker was started and has not yet made its last call on the window.
    bool WorkerRunning() const;
    // A delayed capture waits for its time.
    bool DelayedCaptureWaits() const;

    // Capture projects.
    void LoadTextIntoWindow(QPlainTextEdit* window, const char* szFile);
    void LoadListIntoCombo(QComboBox* combo, const char* szFile);
    void SaveWindowText(QPlainTextEdit* window, const char* szFile);
    void SaveComboList(QComboBox* combo, const char* szFile);
    bool SaveProject(const std::string& strProjectPath, const std::string& strFileName);
    bool LoadProject(const std::string& strProjectPath);
    void OnFileNew();
    void OnFileOpen();
    // False when the changes were not saved: Save as was cancelled.
    bool OnFileSave();
    bool OnFileSaveAs();

    // About box and pages.
    void OnAbout();
    void OnHelpIndex();
    // Opens the saved copy of the log row last clicked, when it has one.
    void OnGridDblClick();

    // The current time; tests set their own clock.
    std::function<std::time_t()> m_clock = [] { return std::time(nullptr); };

    std::string m_strUrls;  // the address box, lines separated by CR LF
    std::string m_strPath;

    static constexpr int kGridCols = 6;
    static constexpr int kMaxUrlsChars = 4900;
    static constexpr int kMaxPathChars = 200;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the worker's updates do (CCaptureWindow).
    void ShowCells(const Cells& cells) override;
    void ShowFileProgress(float fValue) override;
    void ShowCounter(Counter which, int64_t nValue) override;
    void ShowFigures(const CCaptureFigures& figures) override;
    void ShowIdlePicture() override;
    void StopElapsedTimer() override;
    void EndOfCapture() override;

    void CreateControls();
    void CreateMenu(QMenuBar* menuBar);
    void OnInitDialog();
    void SetUpGrid();
    void OfferBrokenCapture();
    std::optional<std::string> CheckCapture();
    bool ChooseCaptureMode(const std::string& strDest);
    bool ReadCapture(const std::string& strDest, std::optional<CCaptureContents>& capture);
    bool CheckAddresses();
    // Reads the limits of "_param.txt" into g_captureLimits; says why when it cannot.
    bool ReadCaptureLimits();
    bool CheckPagesBrowser();
    // Starts a capture into strDest, the destination as CheckCapture gave it.
    void StartCapture(const std::string& strDest);
    void PrepareDestination(const std::string& strDest);
    void LaunchWorker();
    void WaitForPreviousWorker();
    void StopAndWaitForWorker();
    bool AskToStopOrCancelCapture();
    void ShowOutcome(const CCaptureOutcome& outcome);
    void ResetCounters();
    bool AskToSaveChanges();
    void SetCaptureButtons(bool bIdle);
    void SetProjectMenu(bool bEnabled);
    void ShowPicture(QLabel* picture);
    void SelectDefaultPath();
    void ShowProjectInTitle();
    QString TriggerText() const;
    void RestorePlacement();
    void SavePlacement();

    // The program's own change of the address box: it marks no project.
    void SetBoxText(QPlainTextEdit* window, const QString& text);
    void LimitTypedUrls(int nPosition, int nAdded);

    std::unique_ptr<monthread> m_pThread;
    std::time_t m_timeStart = 0;
    QPushButton* m_btnBrowse = nullptr;
    QLineEdit* m_editUnresolved = nullptr;
    QLineEdit* m_editStatus = nullptr;
    QPushButton* m_btnCapture = nullptr;
    QPushButton* m_btnDelayed = nullptr;
    QPlainTextEdit* m_editUrls = nullptr;
    QLabel* m_picIdle = nullptr;
    QLabel* m_picAnimA = nullptr;
    QLabel* m_picAnimB = nullptr;
    QLabel* m_picStart = nullptr;
    QComboBox* m_comboPath = nullptr;
    QLineEdit* m_editElapsed = nullptr;
    QLineEdit* m_editClock = nullptr;
    QLineEdit* m_editVolume = nullptr;
    QLineEdit* m_editFiles = nullptr;
    CMSFlexGrid* m_grid = nullptr;
    CProgressBar* m_progress = nullptr;         // the file being fetched
    CProgressBar* m_progressCapture = nullptr;  // the whole capture: files done of those planned
    QIcon m_hIcon;

    // Controls the commands reach without a member of their own.
    QPushButton* m_btnBookmarks = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnResults = nullptr;
    QPushButton* m_btnOpenCopy = nullptr;

    // Menu items.
    QAction* m_actNew = nullptr;
    QAction* m_actOpen = nullptr;
    QAction* m_actSave = nullptr;
    QAction* m_actSaveAs = nullptr;
    QAction* m_actOptions = nullptr;
    QAction* m_actQuit = nullptr;
    QAction* m_actIndex = nullptr;
    QAction* m_actAbout = nullptr;

    // Timers 1 (elapsed time), 2 (clock and animation) and 3 (trigger test).
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
    QTimer* m_timer3 = nullptr;

    CAnchors m_anchors;
    CWindowView m_view;
    int m_nLoadingUrls = 0;        // > 0 while the program itself sets the address box
    std::string m_strDelayedDest;  // where a waiting delayed capture goes
    // How the next or last capture goes, as the user chose: into the capture the
    // destination holds (continued or updated) or anew, and the earlier capture whose
    // files go first (Replace, Start again).
    CaptureMode m_captureMode = CaptureMode::New;
    std::optional<CCaptureContents> m_captureToRemove;
    bool m_bStopping = false;      // Stop was pressed: the status line says so until the end
    std::string m_strStartCopy;    // the copy of the last capture's first start address
    bool m_bReportKnown = false;   // the destination's report is this session's capture's, or the project's
};

// The address box's text as "_url.txt" holds it (CR LF between lines) and back.
std::string BoxTextToFile(const QString& text);
QString FileTextToBox(const std::string& text);
