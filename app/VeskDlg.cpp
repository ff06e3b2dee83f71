#include "VeskDlg.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "AppValues.h"
#include "BookmarksDlg.h"
#include "CaptureSummary.h"
#include "DialogUnits.h"
#include "DirTools.h"
#include "MSFlexGrid.h"
#include "MessageBox.h"
#include "OptionsDlg.h"
#include "ParamStore.h"
#include "PathDlg.h"
#include "Pictures.h"
#include "ProgressBar.h"
#include "WindowPlacement.h"
#include "monthread.h"

namespace {

// Column headers and widths (twips) of the log: the server, the file's local name, the
// answer, its size, whether (or why not) it was saved, and where.
struct GridColumn {
    const char* szHeader;
    int nTwips;
};
constexpr GridColumn kColumns[CVeskDlg::kGridCols] = {
    {"Server", 1100}, {"Name", 1300}, {"Statement", 1150}, {"Size", 750}, {"Saved", 900}, {"Local copy", 1500},
};
constexpr int kNameColumn = 1;
constexpr int kStatementColumn = 2;
constexpr int kSizeColumn = 3;
constexpr int kSavedColumn = 4;
constexpr int kCopyColumn = 5;

// A size column's cell: the number of bytes the crawl wrote, shown readable.
QString ReadableSizeCell(const QString& text)
{
    bool bNumber = false;
    const qlonglong nBytes = text.toLongLong(&bNumber);
    return bNumber && nBytes >= 0 ? QString::fromStdString(ReadableSize(nBytes)) : text;
}

template <typename W>
W* Make(QWidget* parent, const char* szName, int x, int y, int cx, int cy)
{
    return CDialogUnits::Named(new W(parent), szName, x, y, cx, cy);
}

QLineEdit* MakeReadOnly(QWidget* parent, const char* szName, int x, int y, int cx, int cy)
{
    QLineEdit* box = Make<QLineEdit>(parent, szName, x, y, cx, cy);
    box->setReadOnly(true);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* szName, const QString& caption, int x, int y, int cx, int cy)
{
    QPushButton* button = Make<QPushButton>(parent, szName, x, y, cx, cy);
    button->setText(caption);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int cx, int cy)
{
    QLabel* label = Make<QLabel>(parent, "", x, y, cx, cy);
    label->setText(text);
    return label;
}

QLabel* MakePicture(QWidget* parent, const char* szName, CaptureFrame frame, bool bCentred, int x, int y)
{
    QLabel* picture = Make<QLabel>(parent, szName, x, y, 32, 30);
    picture->setPixmap(CapturePicture(frame));
    picture->setAlignment(bCentred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

}  // namespace

std::string BoxTextToFile(const QString& text)
{
    std::string out;
    for (char c : text.toStdString()) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

QString FileTextToBox(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return QString::fromStdString(out);
}

CVeskDlg::CVeskDlg(QWidget* parent)
    : QDialog(parent), m_hIcon(AppIcon()), m_view(static_cast<CCaptureWindow&>(*this), kGridCols)
{
    CreateControls();
    OnInitDialog();
}

CVeskDlg::~CVeskDlg()
{
    // The controls still signal while they go, after this part of the window is gone:
    // they reach it no more. The worker holds the view: cut it off, then let the thread
    // end before the view goes.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    m_view.Detach();
    m_pThread.reset();
}

void CVeskDlg::CreateControls()
{
    setWindowTitle("Trawlex");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setFont(CDialogUnits::DialogFont());

    QMenuBar* menuBar = new QMenuBar(this);
    CreateMenu(menuBar);
    // The template's positions are those of the client area, below the menu bar.
    QWidget* client = new QWidget(this);
    const CDialogUnits units(font());
    const int nMenuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, units.X(384), nMenuHeight);
    client->setGeometry(0, nMenuHeight, units.X(384), units.Y(246));
    // The template's size is the smallest; a larger window gives its room to the
    // address box and the log grid.
    setMinimumSize(units.X(384), nMenuHeight + units.Y(246));
    resize(minimumSize());

    // The group boxes first, so that the controls inside lie above them.
    QGroupBox* groupCapture = Make<QGroupBox>(client, "", 13, 7, 357, 70);
    groupCapture->setTitle("Capture one or more WEB sites");
    QGroupBox* groupLog = Make<QGroupBox>(client, "", 13, 87, 357, 135);
    groupLog->setTitle("Log");

    m_editUrls = Make<QPlainTextEdit>(client, "m_editUrls", 44, 17, 187, 39);
    m_editUrls->setTabChangesFocus(true);
    m_btnBookmarks = MakeButton(client, "m_btnBookmarks", "Bookmarks", 233, 18, 42, 14);
    m_comboPath = Make<QComboBox>(client, "m_comboPath", 44, 60, 91, 103);
    m_comboPath->setEditable(true);
    m_comboPath->setInsertPolicy(QComboBox::NoInsert);
    m_comboPath->setMaxVisibleItems(10);
    // No completion as the user types: a few letters must not turn into an older destination.
    m_comboPath->setCompleter(nullptr);
    m_comboPath->resize(m_comboPath->width(), m_comboPath->sizeHint().height());  // 103 is the drop-down list
    // The drop-down list is as wide as its longest destination, so that each shows whole;
    // one wider than the screen keeps its end, where the folder's own name is.
    m_comboPath->view()->setTextElideMode(Qt::ElideLeft);
    auto fitList = [this] {
        const QFontMetrics metrics = m_comboPath->view()->fontMetrics();
        int nWidest = 0;
        for (int i = 0; i < m_comboPath->count(); ++i)
            nWidest = std::max(nWidest, metrics.horizontalAdvance(m_comboPath->itemText(i)));
        m_comboPath->view()->setMinimumWidth(nWidest + 4 * metrics.averageCharWidth());
    };
    connect(m_comboPath->model(), &QAbstractItemModel::rowsInserted, this, fitList);
    connect(m_comboPath->model(), &QAbstractItemModel::rowsRemoved, this, fitList);
    m_btnBrowse = MakeButton(client, "m_btnBrowse", "...", 141, 61, 30, 14);
    m_btnCapture = MakeButton(client, "m_btnCapture", "Immediate capture", 297, 15, 69, 19);
    m_btnDelayed = MakeButton(client, "m_btnDelayed", "Delayed capture", 297, 34, 69, 19);
    m_btnStop = MakeButton(client, "m_btnStop", "Stop capture", 297, 53, 69, 19);
    m_grid = new CMSFlexGrid(1, kGridCols, client, CMSFlexGrid::Growth::Growing);
    m_grid->setObjectName("m_grid");
    m_grid->setTextElideMode(Qt::ElideMiddle);  // a local path keeps its file name in view
    CDialogUnits::Place(m_grid, 21, 97, 218, 103);
    // The counters stand closer than the template's, to leave room for Open copy.
    m_editElapsed = MakeReadOnly(client, "m_editElapsed", 314, 97, 46, 13);
    m_editFiles = MakeReadOnly(client, "m_editFiles", 314, 113, 46, 13);
    m_editUnresolved = MakeReadOnly(client, "m_editUnresolved", 314, 129, 46, 13);
    m_editVolume = MakeReadOnly(client, "m_editVolume", 314, 145, 46, 13);
    m_btnResults = MakeButton(client, "m_btnResults", "Results", 285, 163, 68, 15);
    m_btnOpenCopy = MakeButton(client, "m_btnOpenCopy", "Open copy", 285, 180, 68, 15);
    m_btnResults->setToolTip("Opens the report pages of the capture in your browser");
    m_btnOpenCopy->setToolTip("Opens the start page of the captured copy in your browser");
    m_editClock = MakeReadOnly(client, "m_editClock", 289, 203, 76, 12);
    QLabel* labelUrl = MakeLabel(client, "URL:", 21, 27, 18, 8);
    QLabel* labelFiles = MakeLabel(client, "Files :", 246, 115, 45, 11);
    QLabel* labelVolume = MakeLabel(client, "Volume:", 246, 147, 38, 10);
    QLabel* labelPath = MakeLabel(client, "Path:", 20, 62, 20, 11);
    QLabel* labelElapsed = MakeLabel(client, "Elapsed time :", 246, 98, 49, 11);
    m_picStart = MakePicture(client, "m_picStart", CaptureFrame::Start, true, 252, 195);
    m_picAnimB = MakePicture(client, "m_picAnimB", CaptureFrame::AnimB, true, 252, 195);
    // Below the log: the whole capture (files done of those planned), then the file
    // being fetched.
    m_progressCapture = new CProgressBar(client);
    m_progressCapture->setObjectName("m_progressCapture");
    m_progressCapture->setTextVisible(true);
    m_progressCapture->setFormat(QString());
    m_progressCapture->setToolTip("The capture: files saved or given up, of all those planned so far");
    CDialogUnits::Place(m_progressCapture, 21, 203, 165, 11);
    QLabel* labelFile = MakeLabel(client, "File:", 190, 204, 16, 9);
    m_progress = new CProgressBar(client);
    m_progress->setObjectName("m_progress");
    m_progress->setToolTip("The file being fetched");
    CDialogUnits::Place(m_progress, 207, 203, 32, 11);
    m_picAnimA = MakePicture(client, "m_picAnimA", CaptureFrame::AnimA, false, 252, 195);
    m_picIdle = MakePicture(client, "m_picIdle", CaptureFrame::Idle, false, 252, 195);
    QLabel* icon = Make<QLabel>(client, "", 249, 175, 20, 20);
    icon->setPixmap(AppIconPixmap(32));
    m_editStatus = MakeReadOnly(client, "m_editStatus", 14, 227, 357, 12);
    QLabel* labelUnresolved = MakeLabel(client, "Unresolved links :", 246, 131, 65, 10);

    // Shares of the extra room: the address area takes all the extra width and a
    // little of the extra height, the log grid the rest of the height; the buttons and
    // counters move along the right edge, the lines below the grid along the bottom.
    constexpr double a = 0.15;
    const CAnchors::Share kAddressArea{0, 0, 1, a}, kTopRight{1, 0, 1, 0}, kPathRow{0, a, 0, a},
        kPathBox{0, a, 1, a}, kPathButton{1, a, 1, a}, kLog{0, a, 1, 1}, kBottom{0, 1, 1, 1}, kCounters{1, a, 1, a},
        kBottomRight{1, 1, 1, 1};
    const std::pair<QWidget*, CAnchors::Share> anchors[] = {
        {menuBar, {0, 0, 1, 0}},
        {client, {0, 0, 1, 1}},
        {groupCapture, kAddressArea},
        {m_editUrls, kAddressArea},
        {labelUrl, {0, 0, 0, 0}},
        {m_btnBookmarks, kTopRight},
        {m_btnCapture, kTopRight},
        {m_btnDelayed, kTopRight},
        {m_btnStop, kTopRight},
        {labelPath, kPathRow},
        {m_comboPath, kPathBox},
        {m_btnBrowse, kPathButton},
        {groupLog, kLog},
        {m_grid, kLog},
        {m_progressCapture, kBottom},
        {labelFile, kBottomRight},
        {m_progress, kBottomRight},
        {m_editStatus, kBottom},
        {labelElapsed, kCounters},
        {m_editElapsed, kCounters},
        {labelFiles, kCounters},
        {m_editFiles, kCounters},
        {labelUnresolved, kCounters},
        {m_editUnresolved, kCounters},
        {labelVolume, kCounters},
        {m_editVolume, kCounters},
        {m_btnResults, kBottomRight},
        {m_btnOpenCopy, kBottomRight},
        {icon, kBottomRight},
        {m_editClock, kBottomRight},
        {m_picStart, kBottomRight},
        {m_picAnimB, kBottomRight},
        {m_picAnimA, kBottomRight},
        {m_picIdle, kBottomRight},
    };
    for (const auto& [widget, share] : anchors)
        m_anchors.Add(widget, share);

    connect(m_btnCapture, &QPushButton::clicked, this, &CVeskDlg::OnImmediateCapture);
    connect(m_btnDelayed, &QPushButton::clicked, this, &CVeskDlg::OnDelayedCapture);
    connect(m_btnStop, &QPushButton::clicked, this, &CVeskDlg::OnStopCapture);
    connect(m_btnResults, &QPushButton::clicked, this, &CVeskDlg::OnResults);
    connect(m_btnOpenCopy, &QPushButton::clicked, this, &CVeskDlg::OnOpenCopy);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CVeskDlg::OnBrowsePath);
    connect(m_btnBookmarks, &QPushButton::clicked, this, &CVeskDlg::OnBookmarks);
    connect(m_grid, &CMSFlexGrid::DblClick, this, &CVeskDlg::OnGridDblClick);
    connect(m_editUrls, &QPlainTextEdit::textChanged, this, [this] {
        m_view.SetAddressText(m_editUrls->toPlainText().toStdString());
        if (m_nLoadingUrls == 0)
            OnEditChange();
    });
    connect(m_editUrls->document(), &QTextDocument::contentsChange, this,
            [this](int nPosition, int, int nAdded) { LimitTypedUrls(nPosition, nAdded); });
    connect(m_comboPath->lineEdit(), &QLineEdit::textEdited, this, &CVeskDlg::OnEditChange);

    QTimer** const timers[] = {&m_timer1, &m_timer2, &m_timer3};
    for (int nID = 1; nID <= 3; ++nID) {
        QTimer*& timer = *timers[nID - 1];
        timer = new QTimer(this);
        timer->setObjectName(QString("m_timer%1").arg(nID));
        timer->setInterval(1000);
        connect(timer, &QTimer::timeout, this, [this, nID] { OnTimer(nID); });
    }
}

void CVeskDlg::CreateMenu(QMenuBar* menuBar)
{
    QMenu* files = menuBar->addMenu("&Files");
    auto add = [this](QMenu* menu, QAction*& action, const char* szName, const QString& caption,
                      auto handler, QKeySequence shortcut = {}) {
        action = menu->addAction(caption);
        action->setObjectName(szName);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
    };
    add(files, m_actNew, "m_actNew", "&New", [this] { OnFileNew(); }, QKeySequence(Qt::CTRL | Qt::Key_N));
    add(files, m_actOpen, "m_actOpen", "&Open", [this] { OnFileOpen(); }, QKeySequence(Qt::CTRL | Qt::Key_O));
    add(files, m_actSave, "m_actSave", "&Save", [this] { OnFileSave(); }, QKeySequence(Qt::CTRL | Qt::Key_S));
    add(files, m_actSaveAs, "m_actSaveAs", "Save &as ...", [this] { OnFileSaveAs(); });
    files->addSeparator();
    add(files, m_actOptions, "m_actOptions", "O&ptions", [this] { OnOptions(); });
    files->addSeparator();
    add(files, m_actQuit, "m_actQuit", "&Quit", [this] { OnFileQuit(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* help = menuBar->addMenu("&Help");
    add(help, m_actIndex, "m_actIndex", "&Index", [this] { OnHelpIndex(); }, QKeySequence(Qt::Key_F1));
    add(help, m_actAbout, "m_actAbout", "&About ...", [this] { OnAbout(); });
}

void CVeskDlg::OnInitDialog()
{
    SetCaptureButtons(true);
    ShowPicture(m_picIdle);
    m_timer2->start();
    CDirTools().MakeDirs(JoinPath(g_szAppDir, "web"));
    g_szProjectName.clear();
    g_szProjectPath.clear();
    g_bModified = 0;
    LoadTextIntoWindow(m_editUrls, "_url.txt");
    LoadListIntoCombo(m_comboPath, "_path.txt");
    UpdateData();
    if (m_strPath.empty())
        SelectDefaultPath();
    SetUpGrid();
    ResetGridHeader();
    setWindowIcon(m_hIcon);
    RestorePlacement();
    OfferBrokenCapture();
}

// The log: the text columns share the width the others leave, sizes show readable,
// and a row's tooltip says what a double click opens.
void CVeskDlg::SetUpGrid()
{
    for (int nCol = 0; nCol < kGridCols; ++nCol)
        m_grid->SetColWidth(nCol, kColumns[nCol].nTwips);
    m_grid->SetStretchColumns({kNameColumn, kStatementColumn, kSavedColumn, kCopyColumn});
    m_grid->SetDisplay(kSizeColumn, ReadableSizeCell);
    m_grid->SetToolTip([this](int nRow, int nCol) {
        QString tip = m_grid->TextMatrix(nRow, nCol);
        if (nCol == kSizeColumn && !tip.isEmpty())
            tip += " bytes";
        const QString copy = m_grid->TextMatrix(nRow, kCopyColumn);
        if (!copy.isEmpty())
            tip += (tip.isEmpty() ? "" : "\n") + QString("Double-click to open the saved copy %1").arg(copy);
        return tip;
    });
}

// The size and state of the window's last closing; the first time a size that shows
// the log at its ease.
void CVeskDlg::RestorePlacement()
{
    const QSize available = screen() ? screen()->availableSize() : QSize(1024, 768);
    QSize size = minimumSize() * 3 / 2;
    const std::optional<CWindowPlacement> placement = ReadWindowPlacement(g_szAppDir);
    if (placement)
        size = QSize(placement->nWidth, placement->nHeight);
    resize(size.boundedTo(available).expandedTo(minimumSize()));
    if (placement && placement->bMaximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CVeskDlg::SavePlacement()
{
    const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    WriteWindowPlacement(g_szAppDir, {size.width(), size.height(), isMaximized()});
}

bool CVeskDlg::UpdateData()
{
    auto tooLong = [](int nMax) {
        ShowMessage(QMessageBox::Warning, "Trawlex", QString("Please enter no more than %1 characters.").arg(nMax));
        return false;
    };
    const QString urls = m_editUrls->toPlainText();
    m_strUrls = BoxTextToFile(urls);
    if (urls.size() > kMaxUrlsChars)
        return tooLong(kMaxUrlsChars);
    const QString path = m_comboPath->currentText();
    m_strPath = path.toStdString();
    if (path.size() > kMaxPathChars)
        return tooLong(kMaxPathChars);
    return true;
}

void CVeskDlg::SelectDefaultPath()
{
    m_comboPath->insertItem(0, QDir::homePath() + "/Trawlex");
    m_comboPath->setCurrentIndex(0);
    UpdateData();
}

void CVeskDlg::ResetGridHeader()
{
    m_grid->Clear();
    for (int nCol = 0; nCol < kGridCols; ++nCol)
        m_grid->SetTextMatrix(0, nCol, kColumns[nCol].szHeader);
}

void CVeskDlg::SetBoxText(QPlainTextEdit* window, const QString& text)
{
    ++m_nLoadingUrls;
    window->setPlainText(text);
    --m_nLoadingUrls;
}

// The box takes at most kMaxUrlsChars typed characters: what goes past is dropped
// from the end of what was just typed or pasted. The program's own loads are not limited.
void CVeskDlg::LimitTypedUrls(int nPosition, int nAdded)
{
    const int nExcess = m_editUrls->document()->characterCount() - 1 - kMaxUrlsChars;
    if (m_nLoadingUrls > 0 || nAdded <= 0 || nExcess <= 0)
        return;
    const int nDrop = std::min(nAdded, nExcess);
    QTextCursor cursor(m_editUrls->document());
    cursor.setPosition(nPosition + nAdded - nDrop);
    cursor.setPosition(nPosition + nAdded, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Said where the text goes in, not only when a capture starts.
    m_editStatus->setText(QString("The address box holds at most %1 characters: %2 typed or pasted %3 left out.")
                              .arg(QString::fromStdString(WithThousands(kMaxUrlsChars)),
                                   QString::fromStdString(CountOf(nDrop, "character")), nDrop == 1 ? "was" : "were"));
}

void CVeskDlg::OnEditChange()
{
    g_bModified = 1;
}

void CVeskDlg::keyPressEvent(QKeyEvent* event)
{
    // Neither Enter in a box nor Escape ends the program: only Quit and the close box
    // do, and they ask first when something would be lost. Enter on a button presses it.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CVeskDlg::closeEvent(QCloseEvent* event)
{
    const CWindowView::CPause pause(m_view);
    if (!AskToStopOrCancelCapture() || !AskToSaveChanges()) {
        event->ignore();
        return;
    }
    for (QTimer* timer : {m_timer1, m_timer2, m_timer3})
        timer->stop();
    StopAndWaitForWorker();
    SavePlacement();
    QDialog::closeEvent(event);
}

// A capture that closing the window would stop, or a delayed one it would cancel, is
// asked about first. False when the user keeps it.
bool CVeskDlg::AskToStopOrCancelCapture()
{
    if (WorkerRunning())
        return ShowMessage(QMessageBox::Question, "Capture running", "A capture is running. Stop it and quit?",
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (DelayedCaptureWaits())
        return ShowMessage(QMessageBox::Question, "Capture waiting",
                           QString("A capture is waiting to start %1. Quit and cancel it?").arg(TriggerText()),
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    return true;
}

void CVeskDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_anchors.Apply(size() - minimumSize());
}

void CVeskDlg::OnFileQuit()
{
    close();
}

void CVeskDlg::OnOptions()
{
    COptionsDlg dlg(g_szAppDir, nullptr);
    connect(&dlg, &COptionsDlg::settingsSaved, [] { g_bModified = 1; });
    dlg.exec();
}

void CVeskDlg::OnBrowsePath()
{
    CPathDlg dlg(nullptr, Trim(m_comboPath->currentText().toStdString()));
    if (dlg.exec() == QDialog::Accepted) {
        m_comboPath->setEditText(QString::fromStdString(dlg.Path()));
        OnEditChange();
    }
}

// The bookmarks start on the address line the cursor is in; the address picked is
// added to the box as a line of its own (unless it is there already), and the status
// line says so: no typed address is replaced.
void CVeskDlg::OnBookmarks()
{
    CBookmarksDlg dlg(g_szAppDir, nullptr);
    dlg.SetStartAddress(m_editUrls->textCursor().block().text().trimmed().toStdString());
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString address = QString::fromStdString(Trim(dlg.Address()));
    if (address.isEmpty())
        return;
    QStringList lines = m_editUrls->toPlainText().split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == address) {
            m_editStatus->setText(QString("The address is line %1 of the box already.").arg(i + 1));
            return;
        }
    }
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    lines.append(address);
    m_editUrls->setPlainText(lines.join('\n'));  // the user's change: marks the project
    m_editStatus->setText(QString("The bookmark's address was added to the box as line %1.").arg(lines.size()));
}

// Results and Open copy lead to the last capture, or to the open project's: they wait
// while another capture runs or waits.
void CVeskDlg::SetCaptureButtons(bool bIdle)
{
    m_btnCapture->setEnabled(bIdle);
    m_btnDelayed->setEnabled(bIdle);
    m_btnStop->setEnabled(!bIdle);
    m_btnResults->setEnabled(bIdle && m_bReportKnown);
    m_btnOpenCopy->setEnabled(bIdle && !m_strStartCopy.empty());
}

// Quit stays: it asks before it stops a capture.
void CVeskDlg::SetProjectMenu(bool bEnabled)
{
    for (QAction* action : {m_actNew, m_actOpen, m_actSave, m_actSaveAs, m_actOptions})
        action->setEnabled(bEnabled);
}

void CVeskDlg::ShowProjectInTitle()
{
    setWindowTitle(g_szProjectName.empty() ? QString("Trawlex")
                                           : QString::fromStdString(g_szProjectName) + " - Trawlex");
}

void CVeskDlg::ShowPicture(QLabel* picture)
{
    for (QLabel* each : {m_picStart, m_picAnimB, m_picAnimA, m_picIdle})
        each->setVisible(each == picture);
}
