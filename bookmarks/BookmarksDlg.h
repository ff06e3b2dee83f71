#pragma once
#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;

// Keeps named addresses as Internet-shortcut files (".url") in a folder of the user's
// choice, remembered in "_Signet.txt", and lets the user pick one as a start address.
// The list is edited in memory: OK writes every listed bookmark and the folder, Cancel
// writes nothing. Only Delete touches the disk at once: it removes the file. OK with
// bookmarks listed but no folder (under 3 characters) says so and keeps the dialog open.
// Set lists the bookmarks of the folder typed; bookmarks added or changed here and not
// saved yet stay listed (OK writes them into that folder), and a folder that does not
// exist is named and leaves the list as it is.
class CBookmarksDlg : public QDialog {
    Q_OBJECT
public:
    // "_Signet.txt" is kept in the application folder strAppFolder.
    explicit CBookmarksDlg(std::string strAppFolder, QWidget* parent = nullptr);
    // Call before the dialog runs: the text shown in the address box.
    void SetStartAddress(const std::string& text);
    // The address box as OK left it; empty until then.
    const std::string& Address() const { return m_strAddress; }

    void accept() override;  // OK, Enter and double click: save and close

private:
    void CreateControls();
    void LoadList();
    // bUnsaved: added or changed here, not yet written.
    void AddSorted(const QString& item, bool bUnsaved);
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
    std::string m_strAddress;
    const std::string m_strAppFolder;
};
