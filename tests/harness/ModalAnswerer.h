// Answers the modal dialogs a test's code shows, one step each, in order,
// from a timer that watches for the active modal widget: message boxes
// (by pressing a button or Escape), file dialogs (by choosing files, or
// cancelling) and any other dialog (by accepting, rejecting or Escape,
// optionally ticking its check box first). Records what each showed; a
// dialog the steps do not expect is cancelled and recorded, and one still
// open 5 s after its answer is cancelled, so the test's checks fail instead
// of the test hanging. Of several answerers alive at once only the newest
// answers.
//
//     ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Yes),
//                            ModalAnswerer::Files({"/tmp/a.flxproj"})});
//     controller->actionSaveProjectAs();
//     ASSERT_EQ(answers.seen.size(), 2u);
#pragma once

#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <vector>

class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Step
    {
        enum Kind { MessageBox, FileDialog, Dialog };
        Kind kind;
        // MessageBox: the button to press; QMessageBox::NoButton for Escape.
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        // FileDialog: the files to choose (absolute paths); none cancels.
        QStringList files;
        // Dialog: its class; accept (else reject), Escape, tick its box.
        QString className;
        bool accept = true;
        bool escape = false;
        bool tick = false;
    };
    static Step Box(QMessageBox::StandardButton button);
    static Step BoxEscape();
    static Step Files(const QStringList& files);
    static Step Dialog(const QString& className, bool accept = true, bool tick = false);
    static Step DialogEscape(const QString& className);

    struct Seen
    {
        // The dialog's class, e.g. "QMessageBox", "QFileDialog", "OxHeAacWarningDlg".
        QString className;
        QString title;
        QWidget* parent = nullptr;
        // Message boxes.
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // File dialogs.
        QString directory;
        QStringList nameFilters;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        bool confirmsOverwrite = true;
    };

    explicit ModalAnswerer(std::vector<Step> steps);
    ~ModalAnswerer() override;

    std::vector<Seen> seen;
    // The class names seen, in order.
    QStringList Classes() const;

private:
    void Poll();
    void Answer(QWidget* widget, const Step& step);

    std::vector<Step> m_steps;
    QPointer<QWidget> m_last;
    QElapsedTimer m_answeredAt;
    QTimer m_timer;
    ModalAnswerer* m_pOuter;
};
