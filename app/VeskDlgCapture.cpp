// The main window's control of a capture: the checks before a start, start now or at a
// set time, the three one-second timers, Stop, the figures while it runs, the end of a
// capture, Results, Open copy and the broken capture.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "AddressCheck.h"
#include "AppValues.h"
#include "BrowserLauncher.h"
#include "CaptureClock.h"
#include "CaptureSummary.h"
#include "DestinationCheck.h"
#include "DirTools.h"
#include "MSFlexGrid.h"
#include "MessageBox.h"
#include "ParamRecord.h"
#include "ParamStore.h"
#include "ProgressBar.h"
#include "VeskDlg.h"
#include "monthread.h"

namespace {

const char* const kDayNames[] = {"", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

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
// least one address, every address line one the crawl can fetch, a destination of at
// least 4 characters that is, or can become, a folder that can be written, and limits
// that can be read from "_param.txt". Gives the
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
    if (!ReadCaptureLimits())
        return std::nullopt;
    if (m_comboPath->currentText().toStdString() != strDest) {
        m_comboPath->setEditText(QString::fromStdString(strDest));
        m_strPath = strDest;
    }
    return strDest;
}

// The limits of the capture about to start, or the message that names the file and the
// field that cannot be read.
bool CVeskDlg::ReadCaptureLimits()
{
    const CSettingsResult<CCaptureLimits> limits = CParamStore().ReadLimits(g_szAppDir);
    if (!limits) {
        ShowMessage(QMessageBox::Warning, "Settings error",
                    QString::fromStdString(limits.Error().Message()) +
                        ". The capture is not started: Files > Options shows the settings, and Save writes them "
                        "whole.");
        return false;
    }
    g_captureLimits = *limits;
    return true;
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
    PrepareDestination(strDest);
    LaunchWorker();
}

// What both starts do first, the immediate one at once and the delayed one at its time:
// the destination is made, the boxes are kept in the working files, and the log starts
// empty.
void CVeskDlg::PrepareDestination(const std::string& strDest)
{
    g_szCaptureDir = strDest;
    CDirTools().MakeDirs(g_szCaptureDir);
    SaveWindowText(m_editUrls, "_url.txt");
    SaveComboList(m_comboPath, "_path.txt");
    ResetGridHeader();
    ResetCounters();
    ShowPicture(m_picStart);
    g_nAnimState = 3;
}

// Steps common to both starts: the start time, timer 1, the flag and the worker, which
// captures into g_szCaptureDir. The crawl counters start at 0 with the worker's own
// crawl state.
void CVeskDlg::LaunchWorker()
{
    m_bStopping = false;
    m_strStartCopy.clear();
    m_timeStart = m_clock();
    OnTimer(1);  // the elapsed time shows from the first second
    m_timer1->start();
    m_editStatus->setText("Capture under way ...");
    m_pThread = std::make_unique<monthread>();
    m_pThread->Setup(m_view, g_szAppDir, g_captureLimits, g_szCaptureDir, m_timeStart);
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
        m_editStatus->setText("Please wait: the capture stops and completes its report pages ...");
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

bool CVeskDlg::DelayedCaptureWaits() const
{
    return m_timer3->isActive();
}

// When a delayed capture starts: "at 05:53" (every day) or "on Monday at 05:53".
QString CVeskDlg::TriggerText() const
{
    const QString time = QString("%1:%2").arg(g_nTrigHour, 2, 10, QChar('0')).arg(g_nTrigMinute, 2, 10, QChar('0'));
    if (g_nTrigDay >= 1 && g_nTrigDay <= 7)
        return QString("on %1 at %2").arg(kDayNames[g_nTrigDay], time);
    return "at " + time;
}

// Nothing is made before the capture really starts: the destination is checked now and
// made when the time comes, so a cancelled wait leaves no trace.
void CVeskDlg::OnDelayedCapture()
{
    WaitForPreviousWorker();
    const std::optional<std::string> strDest = CheckCapture();
    if (!strDest)
        return;
    const CSettingsResult<ParamRecord> rec = CParamStore().ReadParams(g_szAppDir);
    if (!rec) {
        ShowMessage(QMessageBox::Warning, "Settings error",
                    QString::fromStdString(rec.Error().Message()) + ". The delayed capture is not started.");
        return;
    }
    g_nTrigDay = rec->TrigDay;
    g_nTrigHour = rec->TrigHour;
    g_nTrigMinute = rec->TrigMinute;
    m_strDelayedDest = *strDest;
    SetCaptureButtons(false);
    m_timer3->start();
    m_editStatus->setText(QString("Waiting to start the capture %1 (Files > Options sets the time).").arg(TriggerText()));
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
            m_timer3->stop();
            // "_param.txt" may have changed while the capture waited.
            if (!ReadCaptureLimits()) {
                SetCaptureButtons(true);
                m_editStatus->clear();
                break;
            }
            // The delayed start: the destination checked when the button was pressed,
            // the menu left enabled, the project not marked.
            PrepareDestination(m_strDelayedDest);
            LaunchWorker();
        }
        break;
    }
}

void CVeskDlg::OnStopCapture()
{
    if (WorkerRunning()) {
        // The buttons stay as they are until the worker has completed the reports.
        m_bStopping = true;
        m_editStatus->setText("Stopping: transfers under way are cut, the report pages completed ...");
        m_pThread->RequestStop();
    } else if (DelayedCaptureWaits()) {
        m_timer3->stop();
        SetCaptureButtons(true);
        m_editStatus->setText("The delayed capture was cancelled; nothing was made.");
    }
    UpdateData();
}

void CVeskDlg::ShowCells(const Cells& cells)
{
    m_grid->GrowTo(cells.rbegin()->first.first + 1);
    for (const auto& [cell, text] : cells)
        m_grid->SetTextMatrix(cell.first, cell.second, QString::fromStdString(text));
}

void CVeskDlg::ShowFileProgress(float fValue)
{
    m_progress->SetValue(fValue);
}

void CVeskDlg::ShowCounter(Counter which, int64_t nValue)
{
    QLineEdit* const boxes[3] = {m_editFiles, m_editUnresolved, m_editVolume};
    QLineEdit* box = boxes[static_cast<int>(which)];
    box->setText(which == Counter::Volume ? QString::fromStdString(ReadableSize(nValue)) : QString::number(nValue));
    box->setToolTip(which == Counter::Volume ? QString("%1 bytes").arg(QString::fromStdString(WithThousands(nValue)))
                                             : QString());
}

// The whole capture: the bar shows the files done (saved or given up) of those planned,
// the status line every figure, until Stop says the capture is ending.
void CVeskDlg::ShowFigures(const CCaptureFigures& figures)
{
    const int64_t nDone = figures.nSaved + figures.nNotSaved;
    const int64_t nTop = std::max<int64_t>(figures.nPlanned, 1);
    m_progressCapture->setRange(0, 1000);
    m_progressCapture->setValue(static_cast<int>(std::min<int64_t>(nDone, nTop) * 1000 / nTop));
    m_progressCapture->setFormat(QString::fromStdString(WithThousands(nDone) + " of " +
                                                        WithThousands(figures.nPlanned) + " files done"));
    if (!m_bStopping)
        m_editStatus->setText(QString::fromStdString(FiguresText(figures, (m_clock() - m_timeStart) * 1000)));
}

void CVeskDlg::ShowIdlePicture()
{
    g_nAnimState = 4;
    ShowPicture(m_picIdle);
}

void CVeskDlg::StopElapsedTimer()
{
    m_timer1->stop();
}

void CVeskDlg::EndOfCapture()
{
    // The worker's last call: its outcome is complete. The window is idle again before
    // the message says how the capture ended.
    m_bStopping = false;
    m_bReportKnown = true;
    m_strStartCopy = m_pThread ? m_pThread->Outcome().strStartCopy : std::string();
    SetCaptureButtons(true);
    SetProjectMenu(true);
    if (m_pThread)
        ShowOutcome(m_pThread->Outcome());
}

// How the capture ended, in the status line and in a message: the summary, and where
// to look when nothing was saved.
void CVeskDlg::ShowOutcome(const CCaptureOutcome& outcome)
{
    QString summary = QString::fromStdString(CaptureSummary(outcome));
    QMessageBox::Icon icon = QMessageBox::Information;
    if (!outcome.strFatal.empty()) {
        icon = QMessageBox::Critical;
    } else if (outcome.nFiles == 0 && !outcome.bStopped) {
        icon = QMessageBox::Warning;
        summary += ". The Statement and Saved columns of the log say why.";
    }
    m_editStatus->setText(summary);
    m_editStatus->setCursorPosition(0);
    ShowMessage(icon, "Trawlex", summary);
}

void CVeskDlg::OnResults()
{
    UpdateData();
    g_szCaptureDir = Trim(m_strPath);
    if (!CParamStore().Exists("_StatUrl.htm", g_szCaptureDir)) {
        ShowMessage(QMessageBox::Information, "Trawlex",
                    QString("There is no capture report in \"%1\".").arg(QString::fromStdString(g_szCaptureDir)));
        return;
    }
    OpenInBrowser(JoinPath(g_szCaptureDir, "_StatUrl.htm"));
}

void CVeskDlg::OnOpenCopy()
{
    if (!m_strStartCopy.empty())
        OpenInBrowser(m_strStartCopy);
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
