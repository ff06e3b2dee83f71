// The main window's control of a capture: the checks before a start, start now or at a
// set time, the three one-second timers, Stop, the end of a capture, Results and the
// broken capture.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "AddressCheck.h"
#include "AppValues.h"
#include "BrowserLauncher.h"
#include "CaptureClock.h"
#include "CrawlState.h"
#include "DestinationCheck.h"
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
    const std::optional<std::string> strDest = CheckCapture();
    if (!strDest)
        return;
    if (CParamStore().Exists("_StatHtml.htm", *strDest)) {
        if (ShowMessage(QMessageBox::Question, "Existing capture", "Capture already exists, delete it ?",
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        CDirTools().EmptyFolder(*strDest);
    }
    StartCapture(*strDest);
}

// Everything a capture needs is checked before anything is asked, emptied or made: at
// least one address, every address line one the crawl can fetch, and a destination of
// at least 4 characters that is, or can become, a folder that can be written. Gives the
// destination in the one form that every check, the emptying, the creation and the
// worker use (without surrounding blanks, and shown so in the box), or nothing after
// the message that says what is wrong.
std::optional<std::string> CVeskDlg::CheckCapture()
{
    if (!UpdateData() || !CheckAddresses())
        return std::nullopt;
    const std::string strDest = Trim(m_strPath);
    if (strDest.size() < 4) {
        ShowMessage(QMessageBox::Warning, "Path error", "Length of path name is too short");
        return std::nullopt;
    }
    if (const std::optional<std::string> problem = DestinationProblem(strDest)) {
        ShowMessage(QMessageBox::Warning, "Path error",
                    QString("Cannot capture into \"%1\": %2.")
                        .arg(QString::fromStdString(strDest), QString::fromStdString(*problem)));
        return std::nullopt;
    }
    if (m_comboPath->currentText().toStdString() != strDest) {
        m_comboPath->setEditText(QString::fromStdString(strDest));
        m_strPath = strDest;
    }
    return strDest;
}

// The first address line that the crawl could not fetch is named, with its number.
bool CVeskDlg::CheckAddresses()
{
    const QStringList lines = m_editUrls->toPlainText().split('\n');
    bool bAny = false;
    for (int i = 0; i < lines.size(); ++i) {
        const AddressLine kind = CheckAddressLine(lines[i].toStdString());
        if (kind == AddressLine::Blank)
            continue;
        if (kind == AddressLine::Bad) {
            ShowMessage(QMessageBox::Warning, "Address error",
                        QString("Line %1 is not a web address: %2").arg(i + 1).arg(lines[i].trimmed()));
            return false;
        }
        bAny = true;
    }
    if (!bAny)
        ShowMessage(QMessageBox::Warning, "Address error", "Type at least one address to capture.");
    return bAny;
}

void CVeskDlg::StartCapture(const std::string& strDest)
{
    g_bModified = 1;
    SetCaptureButtons(false);
    SetProjectMenu(false);
    g_szCaptureDir = strDest;
    CDirTools().MakeDirs(g_szCaptureDir);
    SaveWindowText(m_editUrls, "_url.txt");
    SaveComboList(m_comboPath, "_path.txt");
    ResetGridHeader();
    ShowPicture(m_picStart);
    g_nAnimState = 3;
    LaunchWorker();
}

// Steps common to both starts: the start time, timer 1, the flag and the worker, which
// captures into g_szCaptureDir. The crawl counters start at 0 with the worker's own
// crawl state.
void CVeskDlg::LaunchWorker()
{
    m_timeStart = m_clock();
    OnTimer(1);  // the elapsed time shows from the first second
    m_timer1.start();
    m_pThread = std::make_unique<monthread>();
    m_pThread->Setup(m_view, g_nMaxLevels, g_nMaxFiles, g_nMaxMinutes, g_nCollectEmail, g_lMaxFileSize,
                     g_szCaptureDir, m_timeStart);
    m_view.StartFlushing();
    m_pThread->ResumeThread();
}

// Only one worker runs at a time: a new capture lets the last one finish before it
// touches the destination, and shows what it left behind.
void CVeskDlg::WaitForPreviousWorker()
{
    if (!m_pThread)
        return;
    m_pThread->Wait();
    m_pThread.reset();
    m_view.Flush();
}

// The window is going: a running capture is stopped and its report pages completed
// before it goes. What the worker did last reaches no window any more.
void CVeskDlg::StopAndWaitForWorker()
{
    if (WorkerRunning()) {
        m_pThread->RequestStop();
        m_editStatus->setText("Please wait ...");
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Shown before the wait: the questions gone, the line said.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_pThread->Wait();
        QApplication::restoreOverrideCursor();
    }
    m_view.Detach();
}

bool CVeskDlg::WorkerRunning() const
{
    return m_pThread && !m_view.HasEnded();
}

void CVeskDlg::OnDelayedCapture()
{
    WaitForPreviousWorker();
    const std::optional<std::string> strDest = CheckCapture();
    if (!strDest)
        return;
    m_editStatus->setText("Postpone capture is starting...");
    SetCaptureButtons(false);
    g_szCaptureDir = *strDest;
    CDirTools().MakeDirs(g_szCaptureDir);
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
            // The delayed start: the destination checked when the button was pressed,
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
    if (WorkerRunning()) {
        // The buttons stay as they are until the worker has completed the reports.
        m_editStatus->setText("Please wait ...");
        m_pThread->RequestStop();
    } else {
        m_timer3.stop();
        SetCaptureButtons(true);
        m_editStatus->clear();
    }
    UpdateData();
}

void CVeskDlg::ShowIdlePicture()
{
    g_nAnimState = 4;
    ShowPicture(m_picIdle);
}

void CVeskDlg::EndOfCapture()
{
    // The worker's last call: its outcome is complete.
    const CCaptureOutcome* pOutcome = m_pThread ? &m_pThread->Outcome() : nullptr;
    if (pOutcome && !pOutcome->strFatal.empty()) {
        QString reason = QString::fromStdString(pOutcome->strFatal);
        reason[0] = reason[0].toUpper();
        const QString text = QString("%1: %2 files could not be saved. The capture stopped; the report pages say "
                                     "they are incomplete.")
                                 .arg(reason)
                                 .arg(pOutcome->nFatalFiles);
        m_editStatus->setText(text);
        ShowMessage(QMessageBox::Critical, "Trawlex", text);
    } else if (m_editFiles->text().toLongLong() == 0) {
        // A capture that saved nothing (a server down, every address refused) says so.
        m_editStatus->setText("Nothing was saved: the Statement column of the log says why.");
        ShowMessage(QMessageBox::Warning, "Trawlex", "End of capture: nothing was saved. The log shows why.");
    } else {
        m_editStatus->clear();
        ShowMessage(QMessageBox::Information, "Trawlex", "End of capture , click results");
    }
    SetCaptureButtons(true);
    SetProjectMenu(true);
}

void CVeskDlg::OnResults()
{
    UpdateData();
    g_szCaptureDir = Trim(m_strPath);
    OpenInBrowser(JoinPath(g_szCaptureDir, "_StatUrl.htm"));
}

void CVeskDlg::OfferBrokenCapture()
{
    CParamStore store;
    if (!store.Exists("_reprise.txt", g_szAppDir) || m_strPath.size() <= 3)
        return;
    if (ShowMessage(QMessageBox::Question, "Broken capture", "Restart broken capture ?",
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // A capture that cannot start now keeps its marker: the question comes again.
        if (const std::optional<std::string> strDest = CheckCapture()) {
            CDirTools().EmptyFolder(*strDest);
            StartCapture(*strDest);
        }
        return;
    }
    try {
        store.Remove("_reprise.txt", g_szAppDir);
    } catch (const CFileException&) {
        // A marker that cannot go asks again at the next start; nothing else is lost.
    }
}
