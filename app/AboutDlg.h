#pragma once
#include <QDialog>

// The about box: the program's name and version and a notice line.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
