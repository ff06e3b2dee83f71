/*
 * Sends each message box through one stored answerer when a test has set one, and otherwise builds
 * a real modal box; with words, the words alone decide which buttons appear.
 */
#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>

namespace {
MessageAnswerer& Answerer()
{
    static MessageAnswerer answerer;
    return answerer;
}
}  // namespace

QMessageBox::StandardButton ShowMessage(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons, const ButtonWords& words)
{
    // The words replace the buttons passed: buttons Yes|No with words for Ok and Cancel give a box
    // of Ok and Cancel.
    if (!words.empty()) {
        buttons = QMessageBox::NoButton;
        for (const auto& [button, word] : words)
            buttons |= button;
    }
    if (Answerer())
        return Answerer()(icon, caption, text, buttons, words);
    // Over the window the user is working in, not in the middle of the screen.
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    for (const auto& [button, word] : words)
        box.button(button)->setText(word);
    if (!words.empty())
        box.setDefaultButton(words.front().first);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void SetMessageAnswerer(MessageAnswerer answerer)
{
    Answerer() = std::move(answerer);
}
