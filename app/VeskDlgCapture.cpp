// The main window's control of a capture: start now or at a set time, the three
// one-second timers, Stop, the end of a capture, Results and the broken capture.
#include <QLabel>
#include <QLineEdit>

#include "AppValues.h"
#include "BrowserLauncher.h"
#include "CaptureClock.h"
#include "CrawlState.h"
#include "DirTools.h"
#include "MessageBox.h"
#include "ParamRecord.h"
#include "ParamStore.h"
#include "ProcessValues.h"
#include "VeskDlg.h"
#include "monthread.h"

void CVeskDlg::OnImmediateCapture()
{
    WaitForPreviousWorker();
    UpdateData();
    g_szCaptureDir = m_strPath;
    const std::string strTrimmed = Trim(m_strPath);
    if (strTrimmed.size() < 4) {
        ShowMessage(QMessageBox::Warning, "Path error", "Length of path name is too short");
        return;
    }
    if (CParamStore().Exists("_StatHtml.htm", g_szCaptureDir)) {
        if (ShowMessage(QMessageBox::Question, "Existing capture", "Capture already exists, delete it ?",
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        CDirTools().EmptyFolder(strTrimmed);
    }
    StartCapture();
}

void CVeskDlg::StartCapture()
{
    g_bModified = 1;
    SetCaptureButtons(false);
    SetProjectMenu(false);
    UpdateData();
    CDirTools().MakeDirs(m_strPath);
    g_szCaptureDir = m_strPath;
    SaveWindowText(m_editUrls, "_url.txt");
    SaveComboList(m_comboPath, "_path.txt");
    ResetGridHeader();
    ShowPicture(m_picStart);
    g_nAnimState = 3;
    CDirTools dirs;
    dirs.CopyInto(g_szAppDir, "bar.gif", g_szCaptureDir, "bar.gif");
    dirs.CopyInto(g_szAppDir, "bullet.gif", g_szCaptureDir, "bullet.gif");
    LaunchWorker();
}

// Steps common to both starts: the start time, timer 1, the flag and the worker.
// The crawl counters start at 0 with the worker's own crawl state.
void CVeskDlg::LaunchWorker()
{
    m_timeStart = m_clock();
    m_timer1.start();
    g_bCapturing = 1;
    m_pThread = std::make_unique<monthread>();
    m_pThread->Setup(m_view, g_nMaxLevels, g_nMaxFiles, g_nMaxMinutes, g_nCollectEmail, g_lMaxFileSize,
                     m_strPath, m_timeStart);
    m_view.StartFlushing();
    m_pThread->ResumeThread();
}

// Only one worker runs at a time. A second Stop can free the buttons while the last
// worker is still ending: a new capture waits for it before it touches the
// destination, and shows what it left behind.
void CVeskDlg::WaitForPreviousWorker()
{
    if (!m_pThread)
        return;
    m_pThread->Wait();
    m_pThread.reset();
    m_view.Flush();
}

bool CVeskDlg::WorkerRunning() const
{
    return m_pThread && !m_view.HasEnded();
}

monthread* CVeskDlg::ReleaseWorker()
{
    m_view.Detach();
    return m_pThread.release();
}

void CVeskDlg::OnDelayedCapture()
{
    WaitForPreviousWorker();
    m_editStatus->setText("Postpone capture is starting...");
    SetCaptureButtons(false);
    UpdateData();
    CDirTools dirs;
    dirs.MakeDirs(m_strPath);
    g_szCaptureDir = m_strPath;
    dirs.CopyInto(g_szAppDir, "bar.gif", g_szCaptureDir, "bar.gif");
    dirs.CopyInto(g_szAppDir, "bullet.gif", g_szCaptureDir, "bullet.gif");
    m_timer3.start();
    ParamRecord rec{g_lMaxFileSize, g_nMaxLevels, g_nMaxFiles, g_nMaxMinutes, g_nCollectEmail,
                    g_nTrigDay,     g_nTrigHour,  g_nTrigMinute};
    if (CParamStore().ReadParams(rec)) {
        g_lMaxFileSize = rec.MaxFileSize;
        g_nMaxLevels = rec.MaxLevels;
        g_nMaxFiles = rec.MaxFiles;
        g_nMaxMinutes = rec.MaxMinutes;
        g_nCollectEmail = rec.CollectEmail;
        g_nTrigDay = rec.TrigDay;
        g_nTrigHour = rec.TrigHour;
        g_nTrigMinute = rec.TrigMinute;
    }
}

void CVeskDlg::OnTimer(int nIDEvent)
{
    const std::time_t now = m_clock();
    switch (nIDEvent) {
    case 1:
        m_editElapsed->setText(QString::fromStdString(FormatElapsed(now - m_timeStart)));
        break;
    case 2:
        m_editClock->setText(QString::fromStdString(FormatClock(now)));
        if (g_nAnimState == 2) {
            ShowPicture(m_picAnimB);
            g_nAnimState = 3;
        } else if (g_nAnimState == 3) {
            ShowPicture(m_picAnimA);
            g_nAnimState = 2;
        }
        break;
    case 3:
        if (IsTriggerTime(g_nTrigDay, g_nTrigHour, g_nTrigMinute, LocalTime(now))) {
            m_timer3.stop();
            // The delayed start: the destination read when the button was pressed,
            // the menu left enabled, the project not marked.
            SaveWindowText(m_editUrls, "_url.txt");
            SaveComboList(m_comboPath, "_path.txt");
            ResetGridHeader();
            ShowPicture(m_picStart);
            g_nAnimState = 3;
            LaunchWorker();
        }
        break;
    }
}

void CVeskDlg::OnStopCapture()
{
    if (g_bCapturing) {
        m_editStatus->setText("Please wait ...");
    } else {
        m_timer3.stop();
        SetCaptureButtons(true);
        m_editStatus->clear();
    }
    g_bCapturing = 0;
    UpdateData();
}

void CVeskDlg::ShowIdlePicture()
{
    g_nAnimState = 4;
    ShowPicture(m_picIdle);
}

void CVeskDlg::EndOfCapture()
{
    m_editStatus->clear();
    ShowMessage(QMessageBox::Information, "Trawlex", "End of capture , click results");
    SetCaptureButtons(true);
    SetProjectMenu(true);
}

void CVeskDlg::OnResults()
{
    UpdateData();
    g_szCaptureDir = m_strPath;
    OpenInBrowser(JoinPath(g_szCaptureDir, "_StatUrl.htm"));
}

void CVeskDlg::OfferBrokenCapture()
{
    CParamStore store;
    if (!store.Exists("_reprise.txt", g_szAppDir) || m_strPath.size() <= 3)
        return;
    if (ShowMessage(QMessageBox::Question, "Broken capture", "Restart broken capture ?",
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        CDirTools().EmptyFolder(m_strPath);
        StartCapture();
        return;
    }
    try {
        store.Remove("_reprise.txt", g_szAppDir);
    } catch (const CFileException&) {
        // A marker that cannot go asks again at the next start; nothing else is lost.
    }
}
