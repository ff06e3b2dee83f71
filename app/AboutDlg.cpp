#include "AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "DialogUnits.h"
#include "Pictures.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About");
    setFont(CDialogUnits::DialogFont());
    const CDialogUnits units(font());
    setFixedSize(units.X(217), units.Y(55));

    QLabel* icon = new QLabel(this);
    CDialogUnits::Place(icon, 11, 17, 20, 20);
    icon->setPixmap(AppIconPixmap(32));
    QLabel* version = new QLabel("Trawlex version 1.3", this);
    CDialogUnits::Place(version, 40, 10, 119, 8);
    QLabel* notice = new QLabel(this);
    notice->setObjectName("m_staticNotice");
    CDialogUnits::Place(notice, 40, 25, 137, 8);
    QPushButton* ok = new QPushButton("OK", this);
    ok->setObjectName("m_btnOK");
    ok->setDefault(true);
    CDialogUnits::Place(ok, 178, 7, 32, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // OnInitDialog: the notice line.
    notice->setText("Captures web sites for reading off-line.");
}
