/*
 * Passes each newly active modal widget to the answer function once, storing its class name first
 * because the answer may delete the widget.
 */
#include "ModalHook.h"

#include <QApplication>
#include <QWidget>

ModalHook::ModalHook(std::function<void(QWidget*)> answer)
    : m_answer(std::move(answer))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalHook::Poll);
    m_timer.start(5);
}

void ModalHook::Poll()
{
    QWidget* widget = QApplication::activeModalWidget();
    if (!widget || widget == m_last)
        return;
    m_last = widget;
    classes.append(QString::fromLatin1(widget->metaObject()->className()));
    m_answer(widget);
}
