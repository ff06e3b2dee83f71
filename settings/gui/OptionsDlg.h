#pragma once
#include <QDialog>

#include "ParamRecord.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class CMSFlexGrid;

// The eight settings values as the options dialog last read or saved them. The limits
// are reset to their defaults at every opening; the e-mail flag and the trigger keep
// the values of the previous opening when "_param.txt" cannot be read.
extern ParamRecord g_optParams;
// Grid row that Add fills next: set again at every opening.
extern int g_nNextTypeRow;
// Grid row that Modify and Delete act on: the row of the last click, even one made at
// an earlier opening.
extern int g_nSelTypeRow;

// The options dialog: edits the settings files of the application folder (the four of
// the limits, filters and trigger, and "_fetch.txt" of how a capture fetches). It reads
// them when it is constructed and writes them all on Save, which leaves it open and
// says in it whether they were saved; Quit, Escape and Enter close it without writing.
class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(QWidget* parent = nullptr);

    // Rows 1 to 97 of the grid hold file types.
    static constexpr int kTypeRows = 98;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void LoadSettings();
    void LoadFileTypes();
    void WriteTypeRow(int nRow, const QString& mime, const QString& type, const QString& ext, const QString& state);

    void OnGridClick();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnSave();

    QCheckBox* m_checkEmail = nullptr;
    QPlainTextEdit* m_editTokens = nullptr;
    QLineEdit* m_editMaxLevels = nullptr;
    QLineEdit* m_editMaxFiles = nullptr;
    QLineEdit* m_editMaxMinutes = nullptr;
    QLineEdit* m_editMaxSize = nullptr;
    CMSFlexGrid* m_gridTypes = nullptr;
    QLineEdit* m_editMime = nullptr;
    QLineEdit* m_editType = nullptr;
    QLineEdit* m_editExt = nullptr;
    QComboBox* m_comboState = nullptr;
    QComboBox* m_comboDay = nullptr;
    QLineEdit* m_editHour = nullptr;
    QLineEdit* m_editMinute = nullptr;
    QPlainTextEdit* m_editForms = nullptr;
    QSpinBox* m_spinConnections = nullptr;
    QSpinBox* m_spinDelay = nullptr;
    QCheckBox* m_checkRobots = nullptr;
    QCheckBox* m_checkRender = nullptr;
    QLabel* m_labelSaved = nullptr;

    // "_mime.txt" held more records than the grid has rows: said once the dialog shows.
    int m_nDroppedTypes = 0;
};
