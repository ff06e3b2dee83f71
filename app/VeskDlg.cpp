#include "VeskDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>

#include "AppValues.h"
#include "BookmarksDlg.h"
#include "CrawlState.h"
#include "DialogUnits.h"
#include "DirTools.h"
#include "MessageBox.h"
#include "OptionsDlg.h"
#include "ParamStore.h"
#include "PathDlg.h"
#include "Pictures.h"
#include "ProcessValues.h"
#include "monthread.h"

namespace {

// Column headers and widths (twips) of the results grid.
struct GridColumn {
    const char* szHeader;
    int nTwips;
};
constexpr GridColumn kColumns[CVeskDlg::kGridCols] = {
    {"Server", 1250}, {"URL", 1200}, {"Statement", 900}, {"Size", 700}, {"Saved", 600}, {"URL", 600},
};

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

CVeskDlg::CVeskDlg(QWidget* parent) : QDialog(parent), m_hIcon(AppIcon()), m_view(*this, kGridRows, kGridCols)
{
    CreateControls();
    OnInitDialog();
}

CVeskDlg::~CVeskDlg()
{
    // The worker holds the view: cut it off, then let the thread end before the view goes.
    m_view.Detach();
    m_pThread.reset();
}

void CVeskDlg::CreateControls()
{
    setWindowTitle("Trawlex ");
    setFont(CDialogUnits::DialogFont());

    QMenuBar* menuBar = new QMenuBar(this);
    CreateMenu(menuBar);
    // The template's positions are those of the client area, below the menu bar.
    QWidget* client = new QWidget(this);
    const CDialogUnits units(font());
    const int nMenuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, units.X(384), nMenuHeight);
    client->setGeometry(0, nMenuHeight, units.X(384), units.Y(246));
    setFixedSize(units.X(384), nMenuHeight + units.Y(246));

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
    m_comboPath->resize(m_comboPath->width(), m_comboPath->sizeHint().height());  // 103 is the drop-down list
    m_btnBrowse = MakeButton(client, "m_btnBrowse", "...", 141, 61, 30, 14);
    m_btnCapture = MakeButton(client, "m_btnCapture", "Immediate capture", 297, 15, 69, 19);
    m_btnDelayed = MakeButton(client, "m_btnDelayed", "Delayed capture", 297, 34, 69, 19);
    m_btnStop = MakeButton(client, "m_btnStop", "Stop capture", 297, 53, 69, 19);
    m_grid = new CMSFlexGrid(kGridRows, kGridCols, client);
    m_grid->setObjectName("m_grid");
    CDialogUnits::Place(m_grid, 21, 97, 218, 103);
    m_editElapsed = MakeReadOnly(client, "m_editElapsed", 314, 97, 46, 13);
    m_editFiles = MakeReadOnly(client, "m_editFiles", 314, 118, 46, 13);
    m_editUnresolved = MakeReadOnly(client, "m_editUnresolved", 314, 135, 46, 13);
    m_editVolume = MakeReadOnly(client, "m_editVolume", 314, 154, 46, 13);
    m_btnResults = MakeButton(client, "m_btnResults", "Results", 285, 178, 68, 16);
    m_editClock = MakeReadOnly(client, "m_editClock", 289, 203, 76, 12);
    MakeLabel(client, "URL:", 21, 27, 18, 8);
    MakeLabel(client, "Files :", 246, 120, 45, 11);
    MakeLabel(client, "Volume:", 246, 157, 38, 10);
    MakeLabel(client, "Path:", 20, 62, 20, 11);
    MakeLabel(client, "Elapsed time :", 246, 98, 49, 11);
    m_picStart = MakePicture(client, "m_picStart", CaptureFrame::Start, true, 252, 195);
    m_picAnimB = MakePicture(client, "m_picAnimB", CaptureFrame::AnimB, true, 252, 195);
    m_progress = new CProgressBar(client);
    m_progress->setObjectName("m_progress");
    CDialogUnits::Place(m_progress, 21, 203, 218, 11);
    m_picAnimA = MakePicture(client, "m_picAnimA", CaptureFrame::AnimA, false, 252, 195);
    m_picIdle = MakePicture(client, "m_picIdle", CaptureFrame::Idle, false, 252, 195);
    QLabel* icon = Make<QLabel>(client, "", 249, 175, 20, 20);
    icon->setPixmap(AppIconPixmap(32));
    m_editStatus = MakeReadOnly(client, "m_editStatus", 14, 227, 357, 12);
    MakeLabel(client, "Unresolved links :", 246, 138, 65, 10);

    connect(m_btnCapture, &QPushButton::clicked, this, &CVeskDlg::OnImmediateCapture);
    connect(m_btnDelayed, &QPushButton::clicked, this, &CVeskDlg::OnDelayedCapture);
    connect(m_btnStop, &QPushButton::clicked, this, &CVeskDlg::OnStopCapture);
    connect(m_btnResults, &QPushButton::clicked, this, &CVeskDlg::OnResults);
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

    m_timer1.setInterval(1000);
    m_timer2.setInterval(1000);
    m_timer3.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, [this] { OnTimer(1); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { OnTimer(2); });
    connect(&m_timer3, &QTimer::timeout, this, [this] { OnTimer(3); });
}

void CVeskDlg::CreateMenu(QMenuBar* menuBar)
{
    QMenu* files = menuBar->addMenu("Files");
    auto add = [this](QMenu* menu, QAction*& action, const char* szName, const QString& caption,
                      void (CVeskDlg::*handler)()) {
        action = menu->addAction(caption);
        action->setObjectName(szName);
        connect(action, &QAction::triggered, this, handler);
    };
    add(files, m_actNew, "m_actNew", "New", &CVeskDlg::OnFileNew);
    add(files, m_actOpen, "m_actOpen", "Open", &CVeskDlg::OnFileOpen);
    add(files, m_actSave, "m_actSave", "Save", &CVeskDlg::OnFileSave);
    m_actSaveAs = files->addAction("Save as ...");
    m_actSaveAs->setObjectName("m_actSaveAs");
    connect(m_actSaveAs, &QAction::triggered, this, [this] { OnFileSaveAs(); });
    files->addSeparator();
    add(files, m_actOptions, "m_actOptions", "Options", &CVeskDlg::OnOptions);
    files->addSeparator();
    add(files, m_actQuit, "m_actQuit", "Quit", &CVeskDlg::OnFileQuit);

    QMenu* help = menuBar->addMenu("Help");
    add(help, m_actIndex, "m_actIndex", "Index", &CVeskDlg::OnHelpIndex);
    add(help, m_actAbout, "m_actAbout", "About ...", &CVeskDlg::OnAbout);
    add(help, m_actSuggestions, "m_actSuggestions", "Suggestions", &CVeskDlg::OnSuggestions);
    add(help, m_actContact, "m_actContact", "Contact, update", &CVeskDlg::OnContactUpdate);
}

void CVeskDlg::OnInitDialog()
{
    SetCaptureButtons(true);
    m_btnResults->setEnabled(false);
    ShowPicture(m_picIdle);
    m_timer2.start();
    CDirTools().MakeDirs(JoinPath(g_szAppDir, "web"));
    g_szProjectName.clear();
    g_szProjectPath.clear();
    g_bModified = 0;
    LoadTextIntoWindow(m_editUrls, "_url.txt");
    LoadListIntoCombo(m_comboPath, "_path.txt");
    UpdateData();
    if (m_strPath.empty())
        SelectDefaultPath();
    for (int nCol = 0; nCol < kGridCols; ++nCol) {
        m_grid->SetColWidth(nCol, kColumns[nCol].nTwips);
        m_grid->SetTextMatrix(0, nCol, kColumns[nCol].szHeader);
    }
    setWindowIcon(m_hIcon);
    OfferBrokenCapture();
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
    for (int nCol = 0; nCol < kGridCols - 1; ++nCol)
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
}

void CVeskDlg::OnEditChange()
{
    g_bModified = 1;
}

void CVeskDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVeskDlg::OnOK()
{
    if (UpdateData())
        accept();
}

void CVeskDlg::reject()
{
    g_bCapturing = 0;
    QDialog::reject();
}

void CVeskDlg::closeEvent(QCloseEvent* event)
{
    m_timer1.stop();
    m_timer2.stop();
    m_timer3.stop();
    g_bCapturing = 0;
    if (g_bModified)
        OnFileSave();
    QDialog::closeEvent(event);
}

void CVeskDlg::done(int nResult)
{
    // The window is going: a worker still running must not reach it any more.
    m_view.Detach();
    QDialog::done(nResult);
}

void CVeskDlg::OnFileQuit()
{
    g_bCapturing = 0;
    if (g_bModified)
        OnFileSave();
    reject();
}

void CVeskDlg::OnOptions()
{
    COptionsDlg dlg(nullptr);
    dlg.exec();
}

void CVeskDlg::OnBrowsePath()
{
    CPathDlg dlg(nullptr);
    if (dlg.exec() == QDialog::Accepted)
        m_comboPath->setEditText(QString::fromStdString(g_pathResult));
}

void CVeskDlg::OnBookmarks()
{
    const std::string text = BoxTextToFile(m_editUrls->toPlainText());
    CBookmarksDlg dlg(nullptr);
    dlg.SetStartAddress(text);
    if (dlg.exec() == QDialog::Accepted)
        m_editUrls->setPlainText(FileTextToBox(g_bookmarkAddress));  // the user's change: marks the project
}

void CVeskDlg::SetCaptureButtons(bool bIdle)
{
    m_btnCapture->setEnabled(bIdle);
    m_btnDelayed->setEnabled(bIdle);
    m_btnResults->setEnabled(bIdle);
    m_btnStop->setEnabled(!bIdle);
}

void CVeskDlg::SetProjectMenu(bool bEnabled)
{
    for (QAction* action : {m_actNew, m_actOpen, m_actSave, m_actSaveAs, m_actOptions, m_actQuit})
        action->setEnabled(bEnabled);
}

void CVeskDlg::ShowPicture(QLabel* picture)
{
    for (QLabel* each : {m_picStart, m_picAnimB, m_picAnimA, m_picIdle})
        each->setVisible(each == picture);
}
