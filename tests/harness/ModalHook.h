// Hands each modal widget the code under test shows to a function, once,
// from a 5 ms timer that watches the active modal widget; records the class
// name of each. The function answers it (accept, reject, tick a box...).
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

class ModalHook : public QObject
{
    Q_OBJECT
public:
    explicit ModalHook(std::function<void(QWidget*)> answer);

    // The classes of the modal widgets answered, in order.
    QStringList classes;

private:
    void Poll();

    std::function<void(QWidget*)> m_answer;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};
