#include "OptionsDlg.h"

COptionsDlg::COptionsDlg(QWidget* parent) : QDialog(parent) {}
