#pragma once
#include <QDialog>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Anchors.h"
#include "MSFlexGrid.h"
#include "ProgressBar.h"
#include "WindowView.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class monthread;

// The program's main window: the start addresses, the destination, the capture
// commands, the results grid and counters, and the project, options and help menus.
// Each control's object name is the name of its member.
class CVeskDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVeskDlg(QWidget* parent = nullptr);
    ~CVeskDlg() override;

    // Window.
    // Reads the controls into m_strUrls and m_strPath. A text over its limit is
    // refused with a message; the members read after it keep their values.
    bool UpdateData();
    // Writes the six column headers; the column widths stay as the user left them.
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
    void OnTimer(int nIDEvent);
    // Starts a capture into strDest, the destination as CheckCapture gave it.
    void StartCapture(const std::string& strDest);
    void EndOfCapture();
    void ShowIdlePicture();
    // A worker was started and has not yet made its last call on the window.
    bool WorkerRunning() const;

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

    // About box and web pages.
    void OnAbout();
    void OnHelpIndex();
    void OnSuggestions();
    void OnContactUpdate();
    void OnGridDblClick();

    // The current time; tests set their own clock.
    std::function<std::time_t()> m_clock = [] { return std::time(nullptr); };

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
    std::string m_strUrls;  // the address box, lines separated by CR LF
    std::string m_strPath;
    CProgressBar* m_progress = nullptr;
    QIcon m_hIcon;

    // Controls the commands reach without a member of their own.
    QPushButton* m_btnBookmarks = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnResults = nullptr;

    // Menu items.
    QAction* m_actNew = nullptr;
    QAction* m_actOpen = nullptr;
    QAction* m_actSave = nullptr;
    QAction* m_actSaveAs = nullptr;
    QAction* m_actOptions = nullptr;
    QAction* m_actQuit = nullptr;
    QAction* m_actIndex = nullptr;
    QAction* m_actAbout = nullptr;
    QAction* m_actSuggestions = nullptr;
    QAction* m_actContact = nullptr;

    // Timers 1 (elapsed time), 2 (clock and animation) and 3 (trigger test).
    QTimer m_timer1;
    QTimer m_timer2;
    QTimer m_timer3;

    static constexpr int kGridRows = 200;
    static constexpr int kGridCols = 6;
    static constexpr int kMaxUrlsChars = 4900;
    static constexpr int kMaxPathChars = 200;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void CreateMenu(QMenuBar* menuBar);
    void OnInitDialog();
    void OfferBrokenCapture();
    std::optional<std::string> CheckCapture();
    bool CheckAddresses();
    bool ReadCaptureLimits();
    void LaunchWorker();
    void WaitForPreviousWorker();
    void StopAndWaitForWorker();
    void ResetCounters();
    bool AskToSaveChanges();
    void SetCaptureButtons(bool bIdle);
    void SetProjectMenu(bool bEnabled);
    void ShowPicture(QLabel* picture);
    void SelectDefaultPath();
    // The program's own change of the address box: it marks no project.
    void SetBoxText(QPlainTextEdit* window, const QString& text);
    void LimitTypedUrls(int nPosition, int nAdded);

    CAnchors m_anchors;
    CWindowView m_view;
    int m_nLoadingUrls = 0;  // > 0 while the program itself sets the address box
};

// The address box's text as "_url.txt" holds it (CR LF between lines) and back.
std::string BoxTextToFile(const QString& text);
QString FileTextToBox(const std::string& text);
