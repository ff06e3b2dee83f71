#pragma once
#include <QDialog>

#include <string>

// The folder name typed in the last CNewPathDlg closed with OK.
extern std::string g_newPathName;

// Asks for the name of a folder to add below the folder shown in CPathDlg.
class CNewPathDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewPathDlg(QWidget* parent = nullptr);
};
