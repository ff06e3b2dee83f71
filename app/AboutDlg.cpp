/*
 * Builds the about box in dialog units: a frame, the program icon, a version line, a notice label
 * and an OK button, the default one, that accepts the dialog.
 */
#include "AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "DialogUnits.h"
#include "Pictures.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    CDialogUnits::Frame(this, "About", 217, 55);

    QLabel* icon = new QLabel(this);
    CDialogUnits::Place(icon, 11, 17, 20, 20);
    icon->setPixmap(AppIconPixmap(32));
    QLabel* version = new QLabel("Trawlex version 1.3", this);
    CDialogUnits::Place(version, 40, 10, 119, 8);
    // The notice is created empty; its text is set once every control exists.
    QLabel* notice = CDialogUnits::Named(new QLabel(this), "m_staticNotice", 40, 25, 137, 8);
    QPushButton* ok = CDialogUnits::Named(new QPushButton("OK", this), "m_btnOK", 178, 7, 32, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // OnInitDialog: the notice line.
    notice->setText("Captures web sites for reading off-line.");
}
