#pragma once
#include <QDialog>

#include <string>

// The folder chosen in the last CPathDlg: OK sets it, Cancel empties it.
extern std::string g_pathResult;

// Picks a folder by walking the mounted file systems; composes a path, creates nothing.
class CPathDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPathDlg(QWidget* parent = nullptr);
};
