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
#include "Browser.h"
#include "BrowserLauncher.h"
#include "CaptureClock.h"
#include "CaptureSummary.h"
#include "DestinationCheck.h"
#include "DirTools.h"
#include "FetchSettings.h"
#include "MSFlexGrid.h"
#include "MessageBox.h"
#include "ParamRecord.h"
#include "ParamStore.h"
#include "ProgressBar.h"
#include "StartAddress.h"
#include "VeskDlg.h"
#include "monthread.h"

namespace {

const char* const kDayNames[] = {"", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// "the capture of http://a.test/", "... of http://a.test/ and http://b.test/", "... of
// http://a.test/, http://b.test/ and 3 more"; "the capture" when no address is known.
QString CaptureOf(const std::vector<std::string>& starts)
{
    if (starts.empty())
        return "the capture";
    const size_t nNamed = starts.size() > 3 ? 2 : starts.size();
    QStringList named;
    for (size_t i = 0; i < nNamed; ++i)
        named << QString::fromStdString(starts[i]);
    if (nNamed < starts.size())
        return "the capture of " + named.join(", ") + QString(" and %1 more").arg(starts.size() - nNamed);
    const QString last = named.takeLast();
    return "the capture of " + (named.isEmpty() ? last : named.join(", ") + " and " + last);
}

// What Replace and Start again remove, named: "1,234 files of the capture of http://a.test/".
QString FilesOfCapture(const CCaptureContents& capture)
{
    return QString::fromStdString(CountOf(capture.nSaved, "file")) + " of " + CaptureOf(capture.starts);
}

}  // namespace

void CVeskDlg::OnImmediateCapture()
{
    WaitForPreviousWorker();
    const std::optional<std::string> strDest = CheckCapture();
    if (!strDest || !ChooseCaptureMode(*strDest))
        return;
    StartCapture(*strDest);
}

// The capture the destination holds; false, after the message that says why, when its
// state cannot be read: then nothing is started, asked or removed.
bool CVeskDlg::ReadCapture(const std::string& strDest, std::optional<CCaptureContents>& capture)
{
    try {
        capture = FindCapture(strDest);
        return true;
    } catch (const CStoreError& error) {
        ShowMessage(QMessageBox::Warning, "Capture state error",
                    QString::fromStdString(error.what()) + ". Nothing was started or removed.");
        return false;
    }
}

// What the destination holds decides how a capture goes into it, and the user chooses:
// a capture there is updated, or replaced with its files named first; a folder that
// holds other things is captured into only when the user agrees, and they stay.
bool CVeskDlg::ChooseCaptureMode(const std::string& strDest)
{
    std::optional<CCaptureContents> capture;
    if (!ReadCapture(strDest, capture))
        return false;
    m_captureMode = CaptureMode::New;
    m_captureToRemove.reset();
    const QString dest = QString::fromStdString(strDest);
    if (capture) {
        const QString files = FilesOfCapture(*capture);
        const QMessageBox::StandardButton answer =
            ShowMessage(QMessageBox::Question, "Existing capture",
                        QString("Capture already exists in \"%1\": %2.\n\nUpdate asks the servers only for what "
                                "changed since, and keeps the rest.\nReplace removes the %2, and nothing else, then "
                                "captures again.")
                            .arg(dest, files),
                        {}, {{QMessageBox::Yes, "Update"}, {QMessageBox::Discard, "Replace"}, {QMessageBox::Cancel, "Cancel"}});
        if (answer == QMessageBox::Yes)
            m_captureMode = CaptureMode::Update;
        else if (answer == QMessageBox::Discard)
            m_captureToRemove = std::move(capture);
        return answer == QMessageBox::Yes || answer == QMessageBox::Discard;
    }
    if (HoldsOtherThings(strDest, capture)) {
        if (ShowMessage(QMessageBox::Question, "Folder not empty",
                        QString("\"%1\" holds files that are not a capture. Capture into it all the same? They are "
                                "left as they are.")
                            .arg(dest),
                        {}, {{QMessageBox::Yes, "Capture"}, {QMessageBox::Cancel, "Cancel"}}) != QMessageBox::Yes)
            return false;
        m_captureMode = CaptureMode::Continue;
    }
    return true;
}

// Everything a capture needs is checked before anything is asked, emptied or made: at
// least one address, every address line one the crawl can fetch, a destination of at
// least 4 characters that is, or can become, a folder that can be written, and limits
// that can be read from "_param.txt", and the browser when the pages' scripts are to run. Gives the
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
    if (!ReadCaptureLimits() || !CheckPagesBrowser())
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

// A capture that is to run the pages' scripts needs a browser that starts: without one,
// the message names the package.
bool CVeskDlg::CheckPagesBrowser()
{
    if (!ReadFetchSettings(g_szAppDir).bRender)
        return true;
    const std::string refusal = CheckBrowser(BrowserProgram());
    if (refusal.empty())
        return true;
    ShowMessage(QMessageBox::Warning, "Browser error",
                QString::fromStdString(refusal) +
                    ". The capture is not started: Files > Options can leave the pages' scripts unrun.");
    return false;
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
    if (m_captureToRemove) {
        const std::vector<std::string> kept = RemoveCapture(strDest, *m_captureToRemove);
        m_captureToRemove.reset();
        if (!kept.empty()) {
            QStringList named;
            for (size_t i = 0; i < kept.size() && i < 5; ++i)
                named << QString::fromStdString(kept[i]);
            ShowMessage(QMessageBox::Warning, "Capture not removed whole",
                        QString("%1 of the earlier capture could not be removed and stay%2: %3")
                            .arg(QString::fromStdString(CountOf(static_cast<int64_t>(kept.size()), "file")),
                                 kept.size() > 5 ? ", among them" : "", named.join(", ")));
        }
    }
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
    m_pThread->SetMode(m_captureMode);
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
    if (!ChooseCaptureMode(*strDest))
        return;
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
    // The clock ends at the time the summary gives.
    m_editElapsed->setText(QString::fromStdString(FormatElapsed(outcome.nMilliseconds / 1000)));
    QString summary = QString::fromStdString(CaptureSummary(outcome));
    if (m_captureMode == CaptureMode::Update)
        summary += QString::fromStdString(". Update: " + ChangesText(outcome.changes));
    QMessageBox::Icon icon = QMessageBox::Information;
    if (!outcome.strStateError.empty()) {
        icon = QMessageBox::Critical;
        summary = QString::fromStdString(outcome.strStateError) + ". The capture stopped; what it saved stays.";
    } else if (!outcome.strRenderError.empty()) {
        icon = QMessageBox::Critical;
        summary = QString::fromStdString(outcome.strRenderError) + ". Nothing was captured.";
    } else if (!outcome.strFatal.empty()) {
        icon = QMessageBox::Critical;
    } else if (!outcome.strArchiveError.empty()) {
        icon = QMessageBox::Critical;
        summary += QString::fromStdString(". The web archive could not be written whole: " + outcome.strArchiveError);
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

// A capture that was broken off (the program killed, the machine stopped) is offered at
// the next start: continued, or started again with its files named first.
void CVeskDlg::OfferBrokenCapture()
{
    CParamStore store;
    if (!store.Exists("_reprise.txt", g_szAppDir) || m_strPath.size() <= 3)
        return;
    const std::string strDest = Trim(m_strPath);
    std::optional<CCaptureContents> capture;
    if (!ReadCapture(strDest, capture))
        return;  // the marker stays: asked again at the next start
    // The addresses it was asked for: those a continued capture goes on with.
    std::vector<std::string> starts;
    for (const QString& line : m_editUrls->toPlainText().split('\n'))
        if (!line.trimmed().isEmpty())
            starts.push_back(StartAddress(line.trimmed().toStdString()));
    if (starts.empty() && capture)
        starts = capture->starts;
    QString text = QString("%1 into \"%2\" was broken off with %3 saved.\n\nContinue finishes it: nothing saved is "
                           "fetched again.\n")
                       .arg(CaptureOf(starts), QString::fromStdString(strDest),
                            QString::fromStdString(CountOf(capture ? capture->nSaved : 0, "file")));
    text[0] = text[0].toUpper();
    text += capture && capture->nSaved > 0
                ? QString("Start again removes the %1, and nothing else, then captures anew.").arg(FilesOfCapture(*capture))
                : QString("Start again captures anew.");
    const QMessageBox::StandardButton answer =
        ShowMessage(QMessageBox::Question, "Broken capture", text, {},
                    {{QMessageBox::Yes, "Continue"}, {QMessageBox::Reset, "Start again"}, {QMessageBox::Cancel, "Cancel"}});
    if (answer == QMessageBox::Yes || answer == QMessageBox::Reset) {
        // A capture that cannot start now keeps its marker: the question comes again.
        if (const std::optional<std::string> checked = CheckCapture()) {
            m_captureMode = answer == QMessageBox::Yes ? CaptureMode::Continue : CaptureMode::New;
            m_captureToRemove.reset();
            if (answer == QMessageBox::Reset)
                m_captureToRemove = std::move(capture);
            StartCapture(*checked);
        }
        return;
    }
    try {
        store.Remove("_reprise.txt", g_szAppDir);
    } catch (const CFileException&) {
        // A marker that cannot go asks again at the next start; nothing else is lost.
    }
}
