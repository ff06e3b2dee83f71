#include "PathDlg.h"

std::string g_pathResult;

CPathDlg::CPathDlg(QWidget* parent) : QDialog(parent) {}
