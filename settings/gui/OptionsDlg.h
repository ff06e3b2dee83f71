#pragma once
#include <QDialog>

// The options dialog: edits the four settings files of the application folder.
class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(QWidget* parent = nullptr);
};
