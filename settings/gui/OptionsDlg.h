#pragma once
#include <QDialog>

#include <string>

#include "Anchors.h"
#include "ParamRecord.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class CMSFlexGrid;

// The options dialog: edits the settings files of the application folder (the four of
// the limits, filters and trigger, and "_fetch.txt" of how a capture fetches). It reads
// them when it is constructed and writes them all on Save, which leaves it open and
// says in it whether they were saved. A value out of its range (hour 25, minute 99, a
// day that is no day) is refused: Save names it and writes nothing. Enter in a box
// keeps the edit and closes nothing; Quit, Escape and the close box ask first when
// something was changed and not saved.
class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(std::string strAppFolder, QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // Rows 1 to 97 of the grid hold file types.
    static constexpr int kTypeRows = 98;

    // Quit, Escape and the close box: asks to save unsaved changes; Cancel stays.
    void reject() override;
    // Writes every settings file; false (nothing written) when a value is out of range.
    bool OnSave();

signals:
    // Save took the values: the working files changed, whether or not all could be written.
    void settingsSaved();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void LoadSettings();
    void LoadFileTypes();
    void WatchChanges();
    void WriteTypeRow(int nRow, const QString& mime, const QString& type, const QString& ext, const QString& state);
    // The problem with the values shown, the focus on the box at fault; empty when
    // they can be saved.
    QString RangeProblem();

    void OnGridClick();
    void OnAdd();
    void OnModify();
    void OnDelete();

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
    QCheckBox* m_checkOriginalLinks = nullptr;  // links to what is not captured: the original address
    QCheckBox* m_checkWarc = nullptr;
    QCheckBox* m_checkRender = nullptr;
    QLabel* m_labelSaved = nullptr;

    const std::string m_strAppFolder;
    // "_mime.txt" held more records than the grid has rows: said once the dialog shows.
    int m_nDroppedTypes = 0;
    // The eight values of "_param.txt" as read at the opening, then as last saved.
    ParamRecord m_params;
    int m_nNextTypeRow = 1;  // the grid row Add fills next
    int m_nSelTypeRow = 0;   // the row Modify and Delete act on: the last one clicked
    bool m_bChanged = false; // something was changed since the opening or the last Save
    CAnchors m_anchors;
};
