#pragma once
#include <QDialog>

#include <string>

#include "Anchors.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// Picks a folder by walking the folders: a click (or a typed letter) selects a folder,
// a double click enters it, "Go to:" jumps to the home folder, the root or another
// mounted file system. It only composes a path: nothing is created, and the process's
// current directory is left alone (the capture thread works relative to it); the
// dialog keeps its own.
class CPathDlg : public QDialog {
    Q_OBJECT
public:
    // Opens on strStart ("/" when empty), listing it, or the nearest folder above it
    // when it does not exist yet; the path box shows strStart as given, so that OK alone
    // hands it back.
    explicit CPathDlg(QWidget* parent = nullptr, const std::string& strStart = {});

    // The folder chosen: the path box as OK left it; empty until then, and after Cancel.
    const std::string& Path() const { return m_strResult; }

    void accept() override;
    void reject() override;  // Cancel, Escape and the close box

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void GoToPlace();
    void ShowSelected();
    void EnterFolder();
    void NewPath();
    void FillFolderList(const std::string& folder);

    QPushButton* m_btnNewPath = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnOK = nullptr;
    QLineEdit* m_editPath = nullptr;
    QComboBox* m_comboPlaces = nullptr;
    QListWidget* m_listFolders = nullptr;

    // The folder being shown, as the current directory would be for the dialog.
    std::string m_strCurrentDir = "/";
    std::string m_strResult;
    CAnchors m_anchors;
};
