/*
 * Watches from a 5 ms timer for a modal message box, which works while the box blocks its caller
 * because the box's own event loop keeps timers running.
 */
#include "MessageBoxAnswerer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

MessageBoxAnswerer::MessageBoxAnswerer(std::vector<QMessageBox::StandardButton> answers)
    : m_answers(std::move(answers))
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::Poll);
    m_timer.start(5);
}

void MessageBoxAnswerer::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Skips a box already answered but still open; once the answers run out, later boxes are left
    // alone.
    if (!box || box == lastBox || shown.size() >= m_answers.size())
        return;
    QPushButton* defaultButton = box->defaultButton();
    shown.push_back({box->icon(), box->windowTitle(), box->text(), box->parentWidget(), box->standardButtons(),
                     defaultButton ? box->standardButton(defaultButton) : QMessageBox::NoButton, box->isModal()});
    // Noted before answering, because the answer closes the box.
    lastBox = box;
    const QMessageBox::StandardButton answer = m_answers[shown.size() - 1];
    if (answer == Escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    } else {
        box->button(answer)->click();
    }
}
