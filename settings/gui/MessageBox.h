#pragma once
#include <QMessageBox>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Buttons of a question that say what they do ("Update", "Replace", "Cancel"), each
// standing for one of the box's buttons; the first is the default.
using ButtonWords = std::vector<std::pair<QMessageBox::StandardButton, QString>>;

// Every modal notice and question of the program goes through here, so that a test
// can answer it instead of a person.
using MessageAnswerer =
    std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                              QMessageBox::StandardButtons buttons, const ButtonWords& words)>;

// Shows the message box modally and gives the button pressed. With words, the buttons
// are those and show those words.
QMessageBox::StandardButton ShowMessage(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        const ButtonWords& words = {});

// Replaces the real message boxes (an empty answerer restores them).
void SetMessageAnswerer(MessageAnswerer answerer);
