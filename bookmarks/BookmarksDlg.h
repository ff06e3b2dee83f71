#pragma once
#include <QDialog>

#include <string>

// The address handed to the dialog (shown in its address box at start) and the
// address it hands back on OK.
extern std::string g_bookmarkStartAddress;
extern std::string g_bookmarkAddress;

// Keeps named addresses as Internet-shortcut files (".url") in a folder of the
// user's choice and lets the user pick one as a start address.
class CBookmarksDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBookmarksDlg(QWidget* parent = nullptr);
    void SetStartAddress(const std::string& text);
};
