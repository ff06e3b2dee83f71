#pragma once
#include <QMessageBox>
#include <QString>

#include <functional>

// Every modal notice and question of the program goes through here, so that a test
// can answer it instead of a person.
using MessageAnswerer = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons)>;

// Shows the message box modally and gives the button pressed.
QMessageBox::StandardButton ShowMessage(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Replaces the real message boxes (an empty answerer restores them).
void SetMessageAnswerer(MessageAnswerer answerer);
