#pragma once
#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

// Asks for the name of a folder to add below the folder shown in CPathDlg. The name
// is taken as typed.
class CNewPathDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewPathDlg(QWidget* parent = nullptr);

    // The name typed, once OK closed the dialog; empty otherwise.
    const std::string& Name() const { return m_strName; }

    void accept() override;

private:
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLineEdit* m_editName = nullptr;
    std::string m_strName;
};
