#pragma once
#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;

// The address handed to the dialog (shown in its address box at start) and the
// address it hands back on OK.
extern std::string g_bookmarkStartAddress;
extern std::string g_bookmarkAddress;

// Keeps named addresses as Internet-shortcut files (".url") in a folder of the user's
// choice, remembered in "_Signet.txt", and lets the user pick one as a start address.
// The list is edited in memory: OK writes every listed bookmark and the folder, Cancel
// writes nothing. Only Delete touches the disk at once: it removes the file. OK with
// bookmarks listed but no folder (under 3 characters) says so and keeps the dialog open.
class CBookmarksDlg : public QDialog {
    Q_OBJECT
public:
    // "_Signet.txt" is kept in the application folder strAppFolder.
    explicit CBookmarksDlg(std::string strAppFolder, QWidget* parent = nullptr);
    // Call before the dialog runs: the text shown in the address box.
    void SetStartAddress(const std::string& text);

    void accept() override;  // OK, Enter and double click: save and close

private:
    void CreateControls();
    void LoadList();
    void AddSorted(const QString& item);
    int SelectedRow() const;

    void OnChooseFolder();
    void OnReload();
    void OnSelect();
    void OnAdd();
    void OnModify();
    void OnDelete();

    QLineEdit* m_editAddress = nullptr;
    QLineEdit* m_editName = nullptr;
    QListWidget* m_listBookmarks = nullptr;
    QLineEdit* m_editFolder = nullptr;
    const std::string m_strAppFolder;
};
