/*
 * Installs an answerer that keeps each message box's icon, caption and text and returns the chosen
 * button; the destructor removes it.
 */
#include "MessageRecorder.h"

#include "MessageBox.h"

MessageRecorder::MessageRecorder()
{
    SetMessageAnswerer(
        [this](QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons,
               const ButtonWords&) {
            m_messages.push_back({icon, caption, text});
            return m_answer;
        });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageAnswerer({});
}
