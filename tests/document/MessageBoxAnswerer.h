// Answers the message boxes a test's code shows, from a timer that watches
// for the active modal box: records what each box showed and presses the
// next of the given buttons (Escape for QMessageBox::Escape).
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

class MessageBoxAnswerer : public QObject
{
    Q_OBJECT
public:
    // Stands for pressing the Escape key.
    static const QMessageBox::StandardButton Escape = QMessageBox::FlagMask;

    struct Shown
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QWidget* parent;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        bool modal;
    };

    explicit MessageBoxAnswerer(std::vector<QMessageBox::StandardButton> answers);

    std::vector<Shown> shown;
    // The last box answered; null once it has been deleted.
    QPointer<QMessageBox> lastBox;

private:
    void Poll();

    std::vector<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
};
