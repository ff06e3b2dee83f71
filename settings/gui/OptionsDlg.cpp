#include "OptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTime>

#include <cstdlib>

#include "DialogUnits.h"
#include "FetchSettings.h"
#include "MSFlexGrid.h"
#include "MessageBox.h"
#include "ParamStore.h"
#include "ProcessValues.h"

ParamRecord g_optParams;
int g_nNextTypeRow = 1;
int g_nSelTypeRow = 1;

namespace {

constexpr int kMaxTextChars = 1000;  // token and forms boxes, CR LF counting as two

const char* const kDayNames[] = {"Every day", "Sunday",   "Monday", "Tuesday",
                                 "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kFrenchDayNames[] = {"", "Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};

// A multi-line box that refuses typing and pasting beyond a number of characters, as
// the text will be written with CR LF line ends. A longer text set from a file stays
// whole; it can only be shortened.
class CLimitedTextEdit : public QPlainTextEdit {
public:
    CLimitedTextEdit(int nMaxChars, QWidget* parent) : QPlainTextEdit(parent), m_nMaxChars(nMaxChars)
    {
        setTabChangesFocus(true);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool bNewLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const QString typed = event->text();
        const bool bInserts = bNewLine || (!typed.isEmpty() && typed.at(0).isPrint());
        if (bInserts && FileLength(bNewLine ? QStringLiteral("\n") : typed) > Room()) {
            QApplication::beep();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        QString text = source->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        int nRoom = Room();
        int nKept = 0;
        for (int nLength = 0; nKept < text.size(); ++nKept) {
            nLength += text.at(nKept) == '\n' ? 2 : 1;
            if (nLength > nRoom)
                break;
        }
        textCursor().insertText(text.left(nKept));
    }

private:
    static int FileLength(const QString& text) { return static_cast<int>(text.size() + text.count('\n')); }

    // Characters that may still be added in place of the selection.
    int Room() const
    {
        QString selected = textCursor().selectedText();
        selected.replace(QChar::ParagraphSeparator, '\n');
        return m_nMaxChars - (FileLength(toPlainText()) - FileLength(selected));
    }

    int m_nMaxChars;
};

// The decimal value of the leading digits (an optional sign first); no digits give 0.
int LeadingNumber(const QString& text)
{
    return static_cast<int>(std::strtol(text.toStdString().c_str(), nullptr, 10));
}

int DayFromText(const QString& text)
{
    for (int nDay = 1; nDay <= 7; ++nDay)
        if (text == QLatin1String(kDayNames[nDay]) || text == QLatin1String(kFrenchDayNames[nDay]))
            return nDay;
    return 0;
}

// The files hold CR LF line ends; the boxes hold "\n".
QString FromFileText(const std::string& text)
{
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string ToFileText(const QString& text)
{
    return QString(text).replace('\n', QStringLiteral("\r\n")).toStdString();
}

// A grid cell as a record field of at most `width` bytes, cut between characters:
// a wider field would shift every record after it.
std::string FitField(const QString& text, size_t width)
{
    std::string field = text.toStdString();
    if (field.size() <= width)
        return field;
    size_t end = width;
    while (end > 0 && (static_cast<unsigned char>(field[end]) & 0xC0) == 0x80)
        --end;
    return field.substr(0, end);
}

QLineEdit* TextBox(int nMaxChars, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(nMaxChars);
    return edit;
}

QLineEdit* DigitsBox(int nMaxChars, QWidget* parent)
{
    QLineEdit* edit = TextBox(nMaxChars, parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QComboBox* DropDown(int nMaxChars, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(nMaxChars);
    return combo;
}

// Shows the text in the combo box, with its list item selected when it has one.
void ShowInCombo(QComboBox* combo, const QString& text)
{
    const int nItem = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nItem >= 0)
        combo->setCurrentIndex(nItem);
    else
        combo->setEditText(text);
}

}  // namespace

COptionsDlg::COptionsDlg(QWidget* parent) : QDialog(parent)
{
    CDialogUnits::Frame(this, QStringLiteral("Options"), 407, 298);
    // A caption, but neither system menu nor close box: Quit and Escape close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    CreateControls();
    LoadSettings();
    LoadFileTypes();
}

void COptionsDlg::CreateControls()
{
    auto place = [](QWidget* widget, int x, int y, int cx, int cy) { CDialogUnits::Place(widget, x, y, cx, cy); };
    // Statics first, so that the controls lie above the group boxes around them.
    auto label = [&](const char* text, int x, int y, int cx, int cy) {
        auto* widget = new QLabel(QString::fromLatin1(text), this);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget->setWordWrap(true);
        place(widget, x, y, cx, cy);
    };
    auto group = [&](const char* text, int x, int y, int cx, int cy) {
        place(new QGroupBox(QString::fromLatin1(text), this), x, y, cx, cy);
    };
    auto button = [&](const char* name, const char* text, int x, int y, int cx, void (COptionsDlg::*handler)()) {
        auto* widget = CDialogUnits::Named(new QPushButton(QString::fromLatin1(text), this), name, x, y, cx, 12);
        widget->setAutoDefault(false);  // Enter in a box is the dialog's OK, not a button
        connect(widget, &QPushButton::clicked, this, handler);
    };
    group("Filter on token", 7, 20, 158, 82);
    group("Limits", 11, 111, 134, 75);
    group("Filter on file", 173, 0, 222, 103);
    group("Delayed capture", 173, 111, 148, 76);
    group("Programm your forms URL?fieldName1=whatever&&fieldName2=whatever2&&fieldNameN=whateverN", 7, 197, 315, 40);
    group("Fetching", 7, 242, 393, 50);
    label("Token :", 15, 32, 48, 41);
    label("Maximum levels :", 23, 121, 72, 8);
    label("Maximum files :", 24, 135, 66, 8);
    label("Maximum minutes :", 24, 151, 80, 8);
    label("Max size of a file :", 23, 166, 67, 17);
    label("Mime", 193, 77, 44, 8);
    label("Type", 239, 77, 44, 8);
    label("Extensions", 285, 77, 44, 8);
    label("State", 331, 77, 58, 8);
    label("Connections :", 15, 258, 52, 8);
    label("Delay between requests (ms) :", 110, 258, 112, 8);
    label("Day :", 179, 125, 79, 8);
    label("Hour :", 179, 145, 86, 8);
    label("Minutes :", 179, 166, 90, 8);

    // The focusable controls in their tab order, named as their members.
    auto control = [](auto* widget, const char* name, int x, int y, int cx, int cy) {
        return CDialogUnits::Named(widget, name, x, y, cx, cy);
    };
    m_checkEmail =
        control(new QCheckBox(QStringLiteral("Email address capture"), this), "m_checkEmail", 17, 1, 104, 14);
    m_editTokens = control(new CLimitedTextEdit(kMaxTextChars, this), "m_editTokens", 65, 28, 96, 69);
    m_editTokens->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editTokens->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editTokens->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editMaxLevels = control(DigitsBox(5, this), "m_editMaxLevels", 105, 119, 37, 12);
    m_editMaxFiles = control(DigitsBox(5, this), "m_editMaxFiles", 105, 134, 37, 12);
    m_editMaxMinutes = control(DigitsBox(5, this), "m_editMaxMinutes", 105, 149, 37, 12);
    m_editMaxSize = control(DigitsBox(8, this), "m_editMaxSize", 105, 164, 37, 12);

    m_gridTypes = control(new CMSFlexGrid(kTypeRows, 5, this), "m_gridTypes", 179, 10, 210, 51);
    m_gridTypes->SetColWidth(0, 200);
    for (int nCol = 1; nCol <= 4; ++nCol)
        m_gridTypes->SetColWidth(nCol, 1050);
    WriteTypeRow(0, QStringLiteral("Mime"), QStringLiteral("Type"), QStringLiteral("Extensions"),
                 QStringLiteral("State"));
    connect(m_gridTypes, &CMSFlexGrid::Click, this, &COptionsDlg::OnGridClick);

    m_editMime = control(TextBox(50, this), "m_editMime", 193, 64, 44, 12);
    m_editType = control(TextBox(20, this), "m_editType", 239, 64, 44, 12);
    m_editExt = control(TextBox(10, this), "m_editExt", 285, 64, 44, 12);
    m_comboState = control(DropDown(20, this), "m_comboState", 331, 64, 58, 12);
    m_comboState->addItems({QStringLiteral("Capture"), QStringLiteral("No capture")});  // sorted
    m_comboState->setCurrentIndex(-1);

    button("btnAdd", "Add", 217, 87, 44, &COptionsDlg::OnAdd);
    button("btnModify", "Modify", 267, 87, 44, &COptionsDlg::OnModify);
    button("btnDelete", "Delete", 317, 87, 44, &COptionsDlg::OnDelete);

    m_comboDay = control(DropDown(20, this), "m_comboDay", 261, 121, 54, 12);
    for (const char* day : kDayNames)
        m_comboDay->addItem(QString::fromLatin1(day));
    m_editHour = control(TextBox(2, this), "m_editHour", 289, 141, 25, 12);
    m_editMinute = control(TextBox(2, this), "m_editMinute", 289, 162, 25, 12);

    button("btnSave", "Save", 335, 117, 43, &COptionsDlg::OnSave);
    button("btnQuit", "Quit", 337, 135, 43, &COptionsDlg::reject);

    m_editForms = control(new CLimitedTextEdit(kMaxTextChars, this), "m_editForms", 13, 207, 303, 24);
    m_editForms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_spinConnections = control(new QSpinBox(this), "m_spinConnections", 68, 256, 30, 12);
    m_spinConnections->setRange(1, CFetchSettings::kMaxConnections);
    m_spinDelay = control(new QSpinBox(this), "m_spinDelay", 222, 256, 44, 12);
    m_spinDelay->setRange(0, CFetchSettings::kMaxDelayMs);
    m_checkRobots = control(new QCheckBox(QStringLiteral("Obey robots.txt"), this), "m_checkRobots", 290, 255, 90, 14);
    m_checkRender = control(new QCheckBox(QStringLiteral("Run the pages' scripts (needs Chromium)"), this),
                            "m_checkRender", 15, 272, 180, 14);

    // Whether the last Save wrote every file, said beside the button.
    m_labelSaved = control(new QLabel(this), "m_labelSaved", 326, 152, 76, 40);
    m_labelSaved->setWordWrap(true);
    m_labelSaved->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void COptionsDlg::LoadSettings()
{
    g_optParams.MaxLevels = 1;
    g_optParams.MaxFiles = 1000;
    g_optParams.MaxMinutes = 1000;
    g_optParams.MaxFileSize = 100000;
    CParamStore store;
    store.ReadParams(g_optParams);

    m_editMaxLevels->setText(QString::number(g_optParams.MaxLevels));
    m_editMaxFiles->setText(QString::number(g_optParams.MaxFiles));
    m_editMaxMinutes->setText(QString::number(g_optParams.MaxMinutes));
    m_editMaxSize->setText(QString::number(g_optParams.MaxFileSize));
    m_editHour->setText(QString::number(g_optParams.TrigHour));
    m_editMinute->setText(QString::number(g_optParams.TrigMinute));
    m_checkEmail->setChecked(g_optParams.CollectEmail != 0);
    // A day out of range stays shown as its number.
    const int nDay = g_optParams.TrigDay;
    ShowInCombo(m_comboDay, nDay >= 0 && nDay <= 7 ? QString::fromLatin1(kDayNames[nDay]) : QString::number(nDay));

    std::string tokens, forms;
    store.ReadTokens(tokens);
    store.ReadForms(forms);
    m_editTokens->setPlainText(FromFileText(tokens));
    m_editForms->setPlainText(FromFileText(forms));
    g_strProgramList = Trim(forms);

    const CFetchSettings fetch = ReadFetchSettings(g_szAppDir);
    m_spinConnections->setValue(fetch.nConnections);
    m_spinDelay->setValue(fetch.nDelayMs);
    m_checkRobots->setChecked(fetch.bObeyRobots);
    m_checkRender->setChecked(fetch.bRender);
}

void COptionsDlg::LoadFileTypes()
{
    std::string text;
    CParamStore().ReadFileTypes(text);
    const std::vector<FileTypeRecord> records = SplitFileTypes(text);
    const int nShown = std::min(static_cast<int>(records.size()), kTypeRows - 1);
    for (int k = 0; k < nShown; ++k) {
        const FileTypeRecord& rec = records[static_cast<size_t>(k)];
        WriteTypeRow(k + 1, QString::fromStdString(TrimRight(rec.Mime)), QString::fromStdString(TrimRight(rec.Type)),
                     QString::fromStdString(TrimRight(rec.Extensions)), QString::fromStdString(TrimRight(rec.State)));
    }
    g_nNextTypeRow = nShown + 1;
    m_nDroppedTypes = static_cast<int>(records.size()) - nShown;
}

void COptionsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_nDroppedTypes == 0)
        return;
    const int nRecords = m_nDroppedTypes + kTypeRows - 1;
    m_nDroppedTypes = 0;
    // Said once the dialog is on screen, above it.
    QMetaObject::invokeMethod(
        this,
        [nRecords] {
            ShowMessage(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                        QStringLiteral("\"_mime.txt\" holds %1 file types, more than the %2 rows of the table. "
                                       "Only the first %2 are shown; the others will not be kept if you save.")
                            .arg(nRecords)
                            .arg(kTypeRows - 1));
        },
        Qt::QueuedConnection);
}

void COptionsDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a button presses it; anywhere else it is the dialog's OK, which
        // closes the dialog without writing.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
            focused->click();
        else
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COptionsDlg::WriteTypeRow(int nRow, const QString& mime, const QString& type, const QString& ext,
                               const QString& state)
{
    m_gridTypes->SetTextMatrix(nRow, 1, mime);
    m_gridTypes->SetTextMatrix(nRow, 2, type);
    m_gridTypes->SetTextMatrix(nRow, 3, ext);
    m_gridTypes->SetTextMatrix(nRow, 4, state);
}

void COptionsDlg::OnGridClick()
{
    const int nRow = m_gridTypes->RowSel();
    if (nRow < 1)  // the header row holds no file type
        return;
    g_nSelTypeRow = nRow;
    m_editMime->setText(m_gridTypes->TextMatrix(nRow, 1));
    m_editType->setText(m_gridTypes->TextMatrix(nRow, 2));
    m_editExt->setText(m_gridTypes->TextMatrix(nRow, 3));
    ShowInCombo(m_comboState, m_gridTypes->TextMatrix(nRow, 4));
}

void COptionsDlg::OnAdd()
{
    if (m_editMime->text().isEmpty())
        return;
    if (g_nNextTypeRow >= kTypeRows) {
        ShowMessage(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("The table of file types is full (%1 rows). Save, then open the options again "
                                   "to use the rows of deleted types.")
                        .arg(kTypeRows - 1));
        return;
    }
    WriteTypeRow(g_nNextTypeRow, m_editMime->text(), m_editType->text(), m_editExt->text(),
                 m_comboState->currentText());
    m_gridTypes->scrollTo(m_gridTypes->model()->index(g_nNextTypeRow, 1));
    ++g_nNextTypeRow;
}

void COptionsDlg::OnModify()
{
    WriteTypeRow(g_nSelTypeRow, m_editMime->text(), m_editType->text(), m_editExt->text(), m_comboState->currentText());
}

void COptionsDlg::OnDelete()
{
    // The row stays, empty, until the next opening packs the table.
    WriteTypeRow(g_nSelTypeRow, QString(), QString(), QString(), QString());
}

void COptionsDlg::OnSave()
{
    g_bModified = 1;
    g_optParams.MaxLevels = LeadingNumber(m_editMaxLevels->text());
    g_optParams.MaxFiles = LeadingNumber(m_editMaxFiles->text());
    g_optParams.MaxMinutes = LeadingNumber(m_editMaxMinutes->text());
    g_optParams.CollectEmail = m_checkEmail->isChecked() ? 1 : 0;
    const int nHour = LeadingNumber(m_editHour->text());
    g_optParams.TrigHour = nHour >= 0 && nHour <= 23 ? nHour : 0;
    const int nMinute = LeadingNumber(m_editMinute->text());
    g_optParams.TrigMinute = nMinute >= 0 && nMinute <= 59 ? nMinute : 0;
    const QString day = m_comboDay->currentText().left(19);
    if (!day.isEmpty())
        g_optParams.TrigDay = DayFromText(day);
    g_optParams.MaxFileSize = LeadingNumber(m_editMaxSize->text());

    CParamStore store;
    QStringList failed;
    if (!store.WriteParams(g_optParams))
        failed << QStringLiteral("_param.txt");

    std::string types;
    for (int nRow = 1; nRow < m_gridTypes->Rows(); ++nRow) {
        if (m_gridTypes->TextMatrix(nRow, 1).isEmpty())
            continue;
        types += FormatFileTypeRecord(
            {FitField(m_gridTypes->TextMatrix(nRow, 1), 50), FitField(m_gridTypes->TextMatrix(nRow, 2), 20),
             FitField(m_gridTypes->TextMatrix(nRow, 3), 10), FitField(m_gridTypes->TextMatrix(nRow, 4), 20)});
    }
    if (!store.WriteFileTypes(types))
        failed << QStringLiteral("_mime.txt");

    const std::string forms = ToFileText(m_editForms->toPlainText());
    if (!store.WriteTokens(ToFileText(m_editTokens->toPlainText())))
        failed << QStringLiteral("Mots.txt");
    if (!store.WriteForms(forms))
        failed << QStringLiteral("Program.txt");
    g_strProgramList = Trim(forms);

    const CFetchSettings fetch{m_spinConnections->value(), m_spinDelay->value(), m_checkRobots->isChecked(),
                               m_checkRender->isChecked()};
    if (!WriteFetchSettings(g_szAppDir, fetch))
        failed << QString::fromLatin1(kFetchSettingsFile.data(), static_cast<int>(kFetchSettingsFile.size()));

    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    m_labelSaved->setText(failed.isEmpty() ? QStringLiteral("Settings saved at %1.").arg(time)
                                           : QStringLiteral("Not saved at %1: %2").arg(time, failed.join(", ")));
}
