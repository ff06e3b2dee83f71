#pragma once
#include <QDialog>

#include <string>

#include "Anchors.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The folder chosen in the last CPathDlg: OK sets it to the path box, Cancel empties
// it. It keeps its value between runs.
extern std::string g_pathResult;

// Picks a folder by walking the mounted file systems and their folders: a click (or a
// typed letter) selects a folder, a double click enters it. It only composes a path:
// nothing is created, and the process's current directory is left alone (the capture
// thread works relative to it); the dialog keeps its own.
class CPathDlg : public QDialog {
    Q_OBJECT
public:
    // Opens on strStart ("/" when empty), listing it, or the nearest folder above it
    // when it does not exist yet; the path box shows strStart as given, so that OK alone
    // hands it back.
    explicit CPathDlg(QWidget* parent = nullptr, const std::string& strStart = {});

    void accept() override;
    void reject() override;  // Cancel, Escape and the close box

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowDrive();
    void ShowSelected();
    void EnterFolder();
    void NewPath();
    void FillFolderList(const std::string& folder);

    QPushButton* m_btnNewPath = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnOK = nullptr;
    QLineEdit* m_editPath = nullptr;
    QComboBox* m_comboDrives = nullptr;
    QListWidget* m_listFolders = nullptr;

    // The folder being shown, as the current directory would be for the dialog.
    std::string m_strCurrentDir = "/";
    CAnchors m_anchors;
};
