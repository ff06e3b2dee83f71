#include "NewPathDlg.h"

std::string g_newPathName;

CNewPathDlg::CNewPathDlg(QWidget* parent) : QDialog(parent) {}
