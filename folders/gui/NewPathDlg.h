#pragma once
#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

// The folder name typed in the last CNewPathDlg closed with OK; nothing else changes it.
extern std::string g_newPathName;

// Asks for the name of a folder to add below the folder shown in CPathDlg. The name
// is taken as typed.
class CNewPathDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewPathDlg(QWidget* parent = nullptr);

    void accept() override;

private:
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLineEdit* m_editName = nullptr;
};
