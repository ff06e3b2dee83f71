#include "NewPathDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "DialogUnits.h"

std::string g_newPathName;

CNewPathDlg::CNewPathDlg(QWidget* parent) : QDialog(parent)
{
    setFont(CDialogUnits::DialogFont());
    setWindowTitle(QStringLiteral("Create new path"));
    CDialogUnits units(font());
    setFixedSize(units.X(186), units.Y(57));

    m_editName = new QLineEdit(this);
    m_editName->setObjectName(QStringLiteral("m_editName"));
    CDialogUnits::Place(m_editName, 15, 14, 104, 14);
    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_btnOK->setDefault(true);
    CDialogUnits::Place(m_btnOK, 129, 7, 50, 14);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    CDialogUnits::Place(m_btnCancel, 129, 24, 50, 14);

    connect(m_btnOK, &QPushButton::clicked, this, &CNewPathDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CNewPathDlg::reject);
}

void CNewPathDlg::accept()
{
    g_newPathName = m_editName->text().toStdString();
    QDialog::accept();
}
