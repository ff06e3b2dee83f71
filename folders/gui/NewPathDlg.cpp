/*
 * Lays out a name box with OK and Cancel in dialog units and keeps the typed name once OK is
 * pressed; Cancel goes through the base reject and leaves the name empty.
 */
#include "NewPathDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "DialogUnits.h"

CNewPathDlg::CNewPathDlg(QWidget* parent) : QDialog(parent)
{
    CDialogUnits::Frame(this, QStringLiteral("Create new path"), 186, 57);

    m_editName = CDialogUnits::Named(new QLineEdit(this), "m_editName", 15, 14, 104, 14);
    m_btnOK = CDialogUnits::Named(new QPushButton(QStringLiteral("OK"), this), "m_btnOK", 129, 7, 50, 14);
    m_btnOK->setDefault(true);
    m_btnCancel =
        CDialogUnits::Named(new QPushButton(QStringLiteral("Cancel"), this), "m_btnCancel", 129, 24, 50, 14);

    connect(m_btnOK, &QPushButton::clicked, this, &CNewPathDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CNewPathDlg::reject);
}

void CNewPathDlg::accept()
{
    // Stored before QDialog::accept, so the name is already readable by handlers of the accepted
    // and finished signals.
    m_strName = m_editName->text().toStdString();
    QDialog::accept();
}
