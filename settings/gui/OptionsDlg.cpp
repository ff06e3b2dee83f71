/*
 * Builds and runs the options dialog: it lays out its controls in dialog units, each with an
 * anchored share of the extra room, fills them from the settings files in the application folder
 * and writes them back on Save. The constructor's order matters: controls first, then the loaded
 * values, and only then the change watchers, so that loading never marks the dialog changed. File
 * types are edited through a fixed-size grid whose rows Add, Modify and Delete fill or empty, and
 * Save packs the rows that have a mime into fixed-width records. Closing goes only through
 * reject(), which offers to save unsaved edits and keeps the dialog open when the save does not
 * succeed.
 */
#include "OptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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

namespace {

constexpr int kMaxTextChars = 1000;  // token and forms boxes, CR LF counting as two

// Index 0 is the no-day choice; indices 1 to 7 are the day numbers kept in TrigDay, Sunday being
// 1.
const char* const kDayNames[] = {"Every day", "Sunday",   "Monday", "Tuesday",
                                 "Wednesday", "Thursday", "Friday", "Saturday"};
// Parallel to kDayNames from index 1, so a name in either list maps to the same day number; the
// empty entry at 0 is never compared by DayFromText.
const char* const kFrenchDayNames[] = {"", "Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};

// A multi-line box that refuses typing and pasting beyond a number of characters, as
// the text will be written with CR LF line ends. A longer text set from a file stays
// whole; it can only be shortened.
class CLimitedTextEdit : public QPlainTextEdit {
public:
    // Tab moves the focus to the next control instead of being typed into the text.
    CLimitedTextEdit(int nMaxChars, QWidget* parent) : QPlainTextEdit(parent), m_nMaxChars(nMaxChars)
    {
        setTabChangesFocus(true);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter and Return insert a line break, which costs two characters in the file; other keys
        // count only when they produce printable text, so arrows, Backspace and shortcuts always
        // go through.
        const bool bNewLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const QString typed = event->text();
        const bool bInserts = bNewLine || (!typed.isEmpty() && typed.at(0).isPrint());
        // Example: limit 1000, text of 999 file characters, nothing selected: Room is 1, so a
        // letter (1) is typed and Enter (2) beeps.
        if (bInserts && FileLength(bNewLine ? QStringLiteral("\n") : typed) > Room()) {
            QApplication::beep();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        // Pasted text is brought to "\n" first, so a copied CR LF counts as two file characters,
        // not three.
        QString text = source->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        int nRoom = Room();
        int nKept = 0;
        // Keeps the longest prefix that fits: with room 3 and the text "a\nb", 'a' brings the
        // length to 1, '\n' to 3, 'b' to 4, so "a\n" is inserted.
        for (int nLength = 0; nKept < text.size(); ++nKept) {
            nLength += text.at(nKept) == '\n' ? 2 : 1;
            if (nLength > nRoom)
                break;
        }
        textCursor().insertText(text.left(nKept));
    }

private:
    // Length once written to a file, each "\n" becoming CR LF: "a\nb" counts 4.
    static int FileLength(const QString& text) { return static_cast<int>(text.size() + text.count('\n')); }

    // Characters that may still be added in place of the selection.
    int Room() const
    {
        // The selection will be replaced, so its length is given back; selectedText marks line
        // breaks with the paragraph separator, turned into "\n" so that FileLength counts them as
        // two.
        QString selected = textCursor().selectedText();
        selected.replace(QChar::ParagraphSeparator, '\n');
        // Negative when a longer text came from the file, which blocks every insertion until the
        // text is shortened below the limit.
        return m_nMaxChars - (FileLength(toPlainText()) - FileLength(selected));
    }

    int m_nMaxChars;
};

// The decimal value of the leading digits (an optional sign first); no digits give 0.
int LeadingNumber(const QString& text)
{
    // Example: "12abc" gives 12, "-3" gives -3, "" and "x" give 0.
    return static_cast<int>(std::strtol(text.toStdString().c_str(), nullptr, 10));
}

int DayFromText(const QString& text)
{
    // Only entries 1 to 7 are compared, so "Every day" gives 0, the same as an unknown text.
    for (int nDay = 1; nDay <= 7; ++nDay)
        if (text == QLatin1String(kDayNames[nDay]) || text == QLatin1String(kFrenchDayNames[nDay]))
            return nDay;
    return 0;
}

// The files hold CR LF line ends; the boxes hold "\n".
QString FromFileText(const std::string& text)
{
    // Example: "a\r\nb" becomes "a\nb"; a lone CR stays as it is.
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string ToFileText(const QString& text)
{
    // The copy is replaced, not the caller's text; "a\nb" is written "a\r\nb".
    return QString(text).replace('\n', QStringLiteral("\r\n")).toStdString();
}

// A grid cell as a record field of at most `width` bytes, cut between characters:
// a wider field would shift every record after it.
std::string FitField(const QString& text, size_t width)
{
    // Measured in UTF-8 bytes, since the record widths are byte counts.
    std::string field = text.toStdString();
    if (field.size() <= width)
        return field;
    size_t end = width;
    // Steps back over continuation bytes (10xxxxxx) so the cut falls before a character's first
    // byte: a 2-byte character at bytes 49 and 50 of a 50-wide field leaves a 49-byte field.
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
    // Accepts only digits, the empty text included, so no sign or space can be typed; the length
    // cap comes from TextBox.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// A box that takes only the texts of a whole number in its range (a regular expression
// of the whole text): a digit that would leave the range is not taken.
QLineEdit* NumberBox(const QString& pattern, QWidget* parent)
{
    // Two characters hold any text of the hour and minute patterns it is used with.
    QLineEdit* edit = TextBox(2, parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    return edit;
}

QComboBox* DropDown(int nMaxChars, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // Editable so that a text outside the list can be shown or typed; NoInsert keeps typed texts
    // out of the list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(nMaxChars);
    return combo;
}

// Shows the text in the combo box, with its list item selected when it has one.
void ShowInCombo(QComboBox* combo, const QString& text)
{
    // Exact, case-sensitive match: "capture" does not select the "Capture" item and is only shown
    // as edit text.
    const int nItem = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nItem >= 0)
        combo->setCurrentIndex(nItem);
    else
        combo->setEditText(text);
}

}  // namespace

COptionsDlg::COptionsDlg(std::string strAppFolder, QWidget* parent)
    : QDialog(parent), m_strAppFolder(std::move(strAppFolder))
{
    constexpr int kWidth = 407, kHeight = 314;  // the template, in dialog units
    CDialogUnits::Frame(this, QStringLiteral("Options"), kWidth, kHeight);
    CDialogUnits::LetGrow(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);

    // Controls must exist before values are loaded into them, and WatchChanges comes last so that
    // the signals the loading sends (toggled, textChanged) do not set m_bChanged.
    CreateControls();
    LoadSettings();
    LoadFileTypes();
    WatchChanges();
    // Larger than the template: the table of file types shows a dozen rows at once.
    const CDialogUnits units(font());
    // Dialog units turned into pixels for the current font: 40 wider and 96 taller than the
    // template.
    resize(units.X(kWidth + 40), units.Y(kHeight + 96));
}

COptionsDlg::~COptionsDlg()
{
    // The boxes still signal while they go (a combo box sets its text as it loses the
    // focus), after this part of the dialog is gone: they reach it no more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void COptionsDlg::CreateControls()
{
    // Shares of the extra room (see CAnchors): the table of file types takes it all; the
    // controls below it and the lower half of the dialog move down with its bottom, the
    // boxes of the forms and the fetching line widen with the window.
    const CAnchors::Share kFixed{0, 0, 0, 0}, kTable{0, 0, 1, 1}, kTopBand{0, 0, 0, 1}, kBelowTable{0, 1, 0, 1},
        kLower{0, 1, 0, 1}, kLowerWide{0, 1, 1, 1}, kRightWide{0, 0, 1, 1};
    // Places the widget in dialog units and registers its share, so that m_anchors.Apply moves
    // that rectangle on each resize.
    auto place = [this](QWidget* widget, int x, int y, int cx, int cy, CAnchors::Share share) {
        CDialogUnits::Place(widget, x, y, cx, cy);
        m_anchors.Add(widget, share);
    };
    // Statics first, so that the controls lie above the group boxes around them.
    auto label = [&](const char* text, int x, int y, int cx, int cy, CAnchors::Share share) {
        // Top-left aligned and wrapped, so that a label taller than one line (the 41-unit Token
        // label) reads from its top.
        auto* widget = new QLabel(QString::fromLatin1(text), this);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget->setWordWrap(true);
        place(widget, x, y, cx, cy, share);
    };
    auto group = [&](const char* text, int x, int y, int cx, int cy, CAnchors::Share share) {
        place(new QGroupBox(QString::fromLatin1(text), this), x, y, cx, cy, share);
    };
    auto button = [&](const char* name, const char* text, int x, int y, int cx, CAnchors::Share share,
                      auto handler) {
        // Every button is 12 dialog units high and gets the object name given.
        auto* widget = CDialogUnits::Named(new QPushButton(QString::fromLatin1(text), this), name, x, y, cx, 12);
        m_anchors.Add(widget, share);
        widget->setAutoDefault(false);  // Enter in a box presses no button
        // The handler may be a member pointer or a lambda; with this dialog as context, the
        // connection ends when the dialog is destroyed.
        connect(widget, &QPushButton::clicked, this, handler);
    };
    group("Filter on token", 7, 20, 158, 82, kTopBand);
    group("Limits", 11, 111, 134, 75, kLower);
    group("Filter on file", 173, 0, 222, 103, kRightWide);
    group("Delayed capture", 173, 111, 148, 76, kLower);
    group("Programmed forms, one per line: URL?field1=value1&&field2=value2", 7, 197, 315, 40, kLowerWide);
    group("Fetching", 7, 242, 393, 66, kLowerWide);
    label("Token :", 15, 32, 48, 41, kFixed);
    label("Maximum levels :", 23, 121, 72, 8, kLower);
    label("Maximum files :", 24, 135, 66, 8, kLower);
    label("Maximum minutes :", 24, 151, 80, 8, kLower);
    label("Max size of a file :", 23, 166, 67, 17, kLower);
    label("Mime", 193, 77, 44, 8, kBelowTable);
    label("Type", 239, 77, 44, 8, kBelowTable);
    label("Extensions", 285, 77, 44, 8, kBelowTable);
    label("State", 331, 77, 58, 8, kBelowTable);
    label("Connections :", 15, 258, 52, 8, kLower);
    label("Delay between requests (ms) :", 110, 258, 112, 8, kLower);
    label("Day :", 179, 125, 79, 8, kLower);
    label("Hour (0 to 23) :", 179, 145, 86, 8, kLower);
    label("Minutes (0 to 59) :", 179, 166, 90, 8, kLower);

    // The focusable controls in their tab order, named as their members.
    auto control = [this](auto* widget, const char* name, int x, int y, int cx, int cy, CAnchors::Share share) {
        CDialogUnits::Named(widget, name, x, y, cx, cy);
        m_anchors.Add(widget, share);
        return widget;
    };
    m_checkEmail = control(new QCheckBox(QStringLiteral("Email address capture"), this), "m_checkEmail", 17, 1, 104,
                           14, kFixed);
    m_editTokens = control(new CLimitedTextEdit(kMaxTextChars, this), "m_editTokens", 65, 28, 96, 69, kTopBand);
    // No wrapping, with both scroll bars always shown: each token stays on its own line however
    // long.
    m_editTokens->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editTokens->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editTokens->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Length caps: 5 digits for levels, files and minutes, 8 for the file size, so LeadingNumber
    // never reads more than 99,999,999 from these boxes.
    m_editMaxLevels = control(DigitsBox(5, this), "m_editMaxLevels", 105, 119, 37, 12, kLower);
    m_editMaxFiles = control(DigitsBox(5, this), "m_editMaxFiles", 105, 134, 37, 12, kLower);
    m_editMaxMinutes = control(DigitsBox(5, this), "m_editMaxMinutes", 105, 149, 37, 12, kLower);
    m_editMaxSize = control(DigitsBox(8, this), "m_editMaxSize", 105, 164, 37, 12, kLower);

    // kTypeRows rows, row 0 being the header, so kTypeRows - 1 file types fit; column 0 is the
    // fixed first column and holds no field.
    m_gridTypes = control(new CMSFlexGrid(kTypeRows, 5, this), "m_gridTypes", 179, 10, 210, 51, kTable);
    // Widths in twips; the four data columns share the width left over in proportion to their
    // equal set widths.
    m_gridTypes->SetColWidth(0, 200);
    for (int nCol = 1; nCol <= 4; ++nCol)
        m_gridTypes->SetColWidth(nCol, 1050);
    m_gridTypes->SetStretchColumns({1, 2, 3, 4});
    m_gridTypes->SetToolTip([](int nRow, int) {
        // No tooltip on the header row.
        return nRow >= 1 ? QStringLiteral("Click to edit this type in the boxes below") : QString();
    });
    // The column headings go into row 0 through the same path as the data rows.
    WriteTypeRow(0, QStringLiteral("Mime"), QStringLiteral("Type"), QStringLiteral("Extensions"),
                 QStringLiteral("State"));
    connect(m_gridTypes, &CMSFlexGrid::Click, this, &COptionsDlg::OnGridClick);

    m_editMime = control(TextBox(50, this), "m_editMime", 193, 64, 44, 12, kBelowTable);
    m_editType = control(TextBox(20, this), "m_editType", 239, 64, 44, 12, kBelowTable);
    m_editExt = control(TextBox(10, this), "m_editExt", 285, 64, 44, 12, kBelowTable);
    m_comboState = control(DropDown(20, this), "m_comboState", 331, 64, 58, 12, kBelowTable);
    m_comboState->addItems({QStringLiteral("Capture"), QStringLiteral("No capture")});  // sorted
    // Index -1 leaves the state box empty until a row is clicked, rather than showing the first
    // item.
    m_comboState->setCurrentIndex(-1);

    button("btnAdd", "Add", 217, 87, 44, kBelowTable, &COptionsDlg::OnAdd);
    button("btnModify", "Modify", 267, 87, 44, kBelowTable, &COptionsDlg::OnModify);
    button("btnDelete", "Delete", 317, 87, 44, kBelowTable, &COptionsDlg::OnDelete);

    m_comboDay = control(DropDown(20, this), "m_comboDay", 261, 121, 54, 12, kLower);
    // Items in kDayNames order, so a list index equals the day number kept in TrigDay.
    for (const char* day : kDayNames)
        m_comboDay->addItem(QString::fromLatin1(day));
    // Accepts 0 to 23, with an optional leading 0 or 1; "24" cannot be typed, as a 2 may be
    // followed only by 0 to 3.
    m_editHour = control(NumberBox(QStringLiteral("[01]?[0-9]|2[0-3]"), this), "m_editHour", 289, 141, 25, 12, kLower);
    // Accepts 0 to 59; a first digit above 5 can be followed by nothing.
    m_editMinute = control(NumberBox(QStringLiteral("[0-5]?[0-9]"), this), "m_editMinute", 289, 162, 25, 12, kLower);

    // A lambda, as the bool OnSave returns has no place in the clicked signal.
    button("btnSave", "Save", 335, 117, 43, kLower, [this] { OnSave(); });
    // Quit goes through reject(), which asks about unsaved changes.
    button("btnQuit", "Quit", 337, 135, 43, kLower, &COptionsDlg::reject);

    m_editForms = control(new CLimitedTextEdit(kMaxTextChars, this), "m_editForms", 13, 207, 303, 24, kLowerWide);
    m_editForms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_spinConnections = control(new QSpinBox(this), "m_spinConnections", 68, 256, 30, 12, kLower);
    // The ranges come from CFetchSettings; setValue clamps a value read from the file into them.
    m_spinConnections->setRange(1, CFetchSettings::kMaxConnections);
    m_spinDelay = control(new QSpinBox(this), "m_spinDelay", 222, 256, 44, 12, kLower);
    m_spinDelay->setRange(0, CFetchSettings::kMaxDelayMs);
    m_checkRobots =
        control(new QCheckBox(QStringLiteral("Obey robots.txt"), this), "m_checkRobots", 290, 255, 90, 14, kLower);
    m_checkOriginalLinks =
        control(new QCheckBox(QStringLiteral("Links to what is not captured keep their address"), this),
                "m_checkOriginalLinks", 200, 271, 195, 14, kLower);
    m_checkWarc = control(new QCheckBox(QStringLiteral("Also write a web archive"), this), "m_checkWarc", 15, 271,
                          120, 14, kLower);
    m_checkRender = control(new QCheckBox(QStringLiteral("Run the pages' scripts (needs Chromium)"), this),
                            "m_checkRender", 15, 287, 180, 14, kLower);

    // Whether the last Save wrote every file, said beside the button.
    m_labelSaved = control(new QLabel(this), "m_labelSaved", 326, 152, 76, 40, kLower);
    m_labelSaved->setWordWrap(true);
    m_labelSaved->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void COptionsDlg::LoadSettings()
{
    // Defaults kept when ReadParams gives no record.
    m_params.MaxLevels = 1;
    m_params.MaxFiles = 1000;
    m_params.MaxMinutes = 1000;
    m_params.MaxFileSize = 100000;
    CParamStore store;
    // The result converts to false when the read fails; otherwise the whole record replaces the
    // defaults.
    if (const CSettingsResult<ParamRecord> rec = store.ReadParams(m_strAppFolder))
        m_params = *rec;

    m_editMaxLevels->setText(QString::number(m_params.MaxLevels));
    m_editMaxFiles->setText(QString::number(m_params.MaxFiles));
    m_editMaxMinutes->setText(QString::number(m_params.MaxMinutes));
    m_editMaxSize->setText(QString::number(m_params.MaxFileSize));
    m_editHour->setText(QString::number(m_params.TrigHour));
    m_editMinute->setText(QString::number(m_params.TrigMinute));
    m_checkEmail->setChecked(m_params.CollectEmail != 0);
    // The reader and DayFromText keep the day within 0 to 7.
    ShowInCombo(m_comboDay, QString::fromLatin1(kDayNames[m_params.TrigDay]));

    std::string tokens, forms;
    // Return values are not looked at: whatever the strings hold after the reads is what the boxes
    // show.
    store.ReadTokens(tokens, m_strAppFolder);
    store.ReadForms(forms, m_strAppFolder);
    m_editTokens->setPlainText(FromFileText(tokens));
    m_editForms->setPlainText(FromFileText(forms));

    const CFetchSettings fetch = ReadFetchSettings(m_strAppFolder);
    m_spinConnections->setValue(fetch.nConnections);
    m_spinDelay->setValue(fetch.nDelayMs);
    m_checkRobots->setChecked(fetch.bObeyRobots);
    // Only Original checks the box; any other outside-links mode shows unchecked and is saved as
    // ErrorPage.
    m_checkOriginalLinks->setChecked(fetch.outsideLinks == OutsideLinks::Original);
    m_checkWarc->setChecked(fetch.bWarc);
    m_checkRender->setChecked(fetch.bRender);
}

// Every edit of the user marks the dialog as changed; the loading above does not.
void COptionsDlg::WatchChanges()
{
    // Only user edits count: textEdited, unlike textChanged, is not sent by setText, and the
    // loading has already run.
    auto changed = [this] { m_bChanged = true; };
    // Every QLineEdit child, including the edit lines inside the combo boxes and spin boxes, so
    // the mime, type and extension boxes mark the dialog too.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, changed);
    // The plain text boxes have no textEdited, so textChanged is used; setPlainText in
    // LoadSettings ran before this connection existed.
    for (QPlainTextEdit* edit : {m_editTokens, m_editForms})
        connect(edit, &QPlainTextEdit::textChanged, this, changed);
    for (QCheckBox* check : {m_checkEmail, m_checkRobots, m_checkOriginalLinks, m_checkWarc, m_checkRender})
        connect(check, &QCheckBox::toggled, this, changed);
    for (QSpinBox* spin : {m_spinConnections, m_spinDelay})
        connect(spin, &QSpinBox::valueChanged, this, changed);
    // Picking a day from the list sets the combo's text without a textEdited, so the combo's own
    // change is watched as well.
    connect(m_comboDay, &QComboBox::currentTextChanged, this, changed);
}

void COptionsDlg::LoadFileTypes()
{
    std::string text;
    CParamStore().ReadFileTypes(text, m_strAppFolder);
    const std::vector<FileTypeRecord> records = SplitFileTypes(text);
    // Example with kTypeRows of 100 and 120 records: 99 are shown in rows 1 to 99, m_nNextTypeRow
    // becomes 100 (the table full) and 21 are dropped.
    const int nShown = std::min(static_cast<int>(records.size()), kTypeRows - 1);
    for (int k = 0; k < nShown; ++k) {
        const FileTypeRecord& rec = records[static_cast<size_t>(k)];
        // Trailing spaces of the padded fields are trimmed for display; record k goes one row
        // below, past the header.
        WriteTypeRow(k + 1, QString::fromStdString(TrimRight(rec.Mime)), QString::fromStdString(TrimRight(rec.Type)),
                     QString::fromStdString(TrimRight(rec.Extensions)), QString::fromStdString(TrimRight(rec.State)));
    }
    m_nNextTypeRow = nShown + 1;
    // Kept for showEvent, as the warning can be shown only once the dialog is visible.
    m_nDroppedTypes = static_cast<int>(records.size()) - nShown;
}

void COptionsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Zero when nothing was dropped or the warning was already given; it is cleared below so that
    // a later show warns no more.
    if (m_nDroppedTypes == 0)
        return;
    // Back to the total record count: with 21 dropped and kTypeRows 100, this gives 120.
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
        // Enter on a button presses it; in a box it keeps the edit and closes nothing.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
            focused->click();
        // Swallowed even when no button has the focus, so QDialog never takes Enter as accepting
        // the dialog.
        return;
    }
    QDialog::keyPressEvent(event);
}

void COptionsDlg::closeEvent(QCloseEvent* event)
{
    // The close box asks as Quit does; the dialog goes only through reject().
    event->ignore();
    reject();
}

void COptionsDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The anchors get only the growth beyond the minimum size, so the template layout is their
    // zero point.
    m_anchors.Apply(size() - minimumSize());
}

void COptionsDlg::reject()
{
    // Nothing is asked when nothing changed since loading or since the last save that wrote every
    // file.
    if (m_bChanged) {
        switch (ShowMessage(QMessageBox::Question, QStringLiteral("Options"),
                            QStringLiteral("Save the changes to the options?"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            // OnSave gives false both for a bad value and for a file it could not write; either
            // way the dialog stays and m_labelSaved says why.
            if (!OnSave())
                return;  // a value out of range: the dialog stays, and says which
            break;
        case QMessageBox::No:
            break;
        // Cancel, or the question box closed by Escape, keeps the dialog open.
        default:
            return;
        }
    }
    QDialog::reject();
}

void COptionsDlg::WriteTypeRow(int nRow, const QString& mime, const QString& type, const QString& ext,
                               const QString& state)
{
    // Column 0 stays empty; columns 1 to 4 hold the four record fields.
    m_gridTypes->SetTextMatrix(nRow, 1, mime);
    m_gridTypes->SetTextMatrix(nRow, 2, type);
    m_gridTypes->SetTextMatrix(nRow, 3, ext);
    m_gridTypes->SetTextMatrix(nRow, 4, state);
}

void COptionsDlg::OnGridClick()
{
    // RowSel is the row clicked; the header row gives 0.
    const int nRow = m_gridTypes->RowSel();
    if (nRow < 1)  // the header row holds no file type
        return;
    // Kept for Modify and Delete, so that they act on this row even after the boxes below are
    // edited.
    m_nSelTypeRow = nRow;
    m_editMime->setText(m_gridTypes->TextMatrix(nRow, 1));
    m_editType->setText(m_gridTypes->TextMatrix(nRow, 2));
    m_editExt->setText(m_gridTypes->TextMatrix(nRow, 3));
    // A state outside the list is shown as edit text, and Modify writes back whatever is shown.
    ShowInCombo(m_comboState, m_gridTypes->TextMatrix(nRow, 4));
}

void COptionsDlg::OnAdd()
{
    // A type without a mime is not added; Save also skips rows whose mime cell is empty.
    if (m_editMime->text().isEmpty())
        return;
    // Rows are only appended at m_nNextTypeRow; rows emptied by Delete are not reused until a
    // reload packs the non-empty ones.
    if (m_nNextTypeRow >= kTypeRows) {
        ShowMessage(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("The table of file types is full (%1 rows). Save, then open the options again "
                                   "to use the rows of deleted types.")
                        .arg(kTypeRows - 1));
        return;
    }
    WriteTypeRow(m_nNextTypeRow, m_editMime->text(), m_editType->text(), m_editExt->text(),
                 m_comboState->currentText());
    // Scrolls the new row into view, as it may lie below the visible part of the grid.
    m_gridTypes->ShowRow(m_nNextTypeRow);
    ++m_nNextTypeRow;
    m_bChanged = true;
}

// Modify and Delete act on the row clicked last, never on one the user did not pick.
void COptionsDlg::OnModify()
{
    // Zero until a data row has been clicked.
    if (m_nSelTypeRow < 1)
        return;
    WriteTypeRow(m_nSelTypeRow, m_editMime->text(), m_editType->text(), m_editExt->text(),
                 m_comboState->currentText());
    m_bChanged = true;
}

void COptionsDlg::OnDelete()
{
    if (m_nSelTypeRow < 1)
        return;
    // The row stays, empty, until the next opening packs the table.
    WriteTypeRow(m_nSelTypeRow, QString(), QString(), QString(), QString());
    m_bChanged = true;
}

QString COptionsDlg::RangeProblem()
{
    // True when the text is not a whole number or lies outside 0 to nTop; an empty text fails
    // toInt, so an empty hour is out of range.
    auto outOf = [](const QString& text, int nTop) {
        bool bNumber = false;
        const int n = text.toInt(&bNumber);
        return !bNumber || n < 0 || n > nTop;
    };
    // Checked in the order hour, minutes, day; the first bad one gets the focus and its message.
    if (outOf(m_editHour->text(), 23)) {
        m_editHour->setFocus();
        return QStringLiteral("the hour must be a whole number from 0 to 23");
    }
    if (outOf(m_editMinute->text(), 59)) {
        m_editMinute->setFocus();
        return QStringLiteral("the minutes must be a whole number from 0 to 59");
    }
    const QString day = m_comboDay->currentText();
    // An empty day or "Every day" passes; any other text must be a day name of either list.
    if (!day.isEmpty() && day != QLatin1String(kDayNames[0]) && DayFromText(day) == 0) {
        m_comboDay->setFocus();
        return QStringLiteral("the day must be one of the list");
    }
    return {};
}

bool COptionsDlg::OnSave()
{
    // One time stamp for both outcomes, shown in the label.
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    if (const QString problem = RangeProblem(); !problem.isEmpty()) {
        m_labelSaved->setText(QStringLiteral("Not saved at %1: %2.").arg(time, problem));
        return false;
    }
    // Sent once the values have passed the checks, before the files are written.
    emit settingsSaved();
    // LeadingNumber, not toInt: a box left empty saves 0.
    m_params.MaxLevels = LeadingNumber(m_editMaxLevels->text());
    m_params.MaxFiles = LeadingNumber(m_editMaxFiles->text());
    m_params.MaxMinutes = LeadingNumber(m_editMaxMinutes->text());
    m_params.CollectEmail = m_checkEmail->isChecked() ? 1 : 0;
    m_params.TrigHour = LeadingNumber(m_editHour->text());
    m_params.TrigMinute = LeadingNumber(m_editMinute->text());
    const QString day = m_comboDay->currentText();
    // An empty day box leaves the kept day as it was; "Every day" gives 0.
    if (!day.isEmpty())
        m_params.TrigDay = DayFromText(day);
    m_params.MaxFileSize = LeadingNumber(m_editMaxSize->text());

    CParamStore store;
    QStringList failed;
    // Each file is written even when an earlier one failed; the names of the failed ones are
    // gathered for the label.
    if (!store.WriteParams(m_params, m_strAppFolder))
        failed << QStringLiteral("_param.txt");

    std::string types;
    for (int nRow = 1; nRow < m_gridTypes->Rows(); ++nRow) {
        // Rows with an empty mime, deleted or never filled, are skipped, which packs the file.
        if (m_gridTypes->TextMatrix(nRow, 1).isEmpty())
            continue;
        // Field widths of 50, 20, 10 and 20 bytes match the length caps of the mime, type,
        // extension and state boxes, which count characters, so a field of multi-byte characters
        // can be cut.
        types += FormatFileTypeRecord(
            {FitField(m_gridTypes->TextMatrix(nRow, 1), 50), FitField(m_gridTypes->TextMatrix(nRow, 2), 20),
             FitField(m_gridTypes->TextMatrix(nRow, 3), 10), FitField(m_gridTypes->TextMatrix(nRow, 4), 20)});
    }
    if (!store.WriteFileTypes(types, m_strAppFolder))
        failed << QStringLiteral("_mime.txt");

    // The boxes' text goes back to CR LF ends, the form their limit counted.
    if (!store.WriteTokens(ToFileText(m_editTokens->toPlainText()), m_strAppFolder))
        failed << QStringLiteral("Mots.txt");
    if (!store.WriteForms(ToFileText(m_editForms->toPlainText()), m_strAppFolder))
        failed << QStringLiteral("Program.txt");

    // The three leading fields are given in order; the others are set by name below.
    CFetchSettings fetch{m_spinConnections->value(), m_spinDelay->value(), m_checkRobots->isChecked()};
    fetch.outsideLinks = m_checkOriginalLinks->isChecked() ? OutsideLinks::Original : OutsideLinks::ErrorPage;
    fetch.bWarc = m_checkWarc->isChecked();
    fetch.bRender = m_checkRender->isChecked();
    if (!WriteFetchSettings(m_strAppFolder, fetch))
        failed << QString::fromLatin1(kFetchSettingsFile.data(), static_cast<int>(kFetchSettingsFile.size()));

    m_labelSaved->setText(failed.isEmpty() ? QStringLiteral("Settings saved at %1.").arg(time)
                                           : QStringLiteral("Not saved at %1: %2").arg(time, failed.join(", ")));
    // Stays true after a partial failure, so closing asks again.
    m_bChanged = !failed.isEmpty();
    return failed.isEmpty();
}
