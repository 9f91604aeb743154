// OxNoticeDlg: what the one-time notices share.
//
// A notice is a message, a do-not-show-again check box and a Close button.
// Its answer is a "Warnings/Show..." key that is true by default and set to
// false only when the box was ticked. Some notices store the answer
// themselves when they are destroyed, whatever closed them; the others
// leave it to their caller, which reads getDoNotShowAgain() after exec().
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QResizeEvent;

class OxNoticeDlg : public QDialog
{
    Q_OBJECT
public:
    // Replaces every "Framelace" in the label's text by the application
    // name in single quotes. Window titles keep their text.
    static void QuoteApplicationName(QLabel* label);

protected:
    // selfStoredKey: the key that the destructor sets to false when the box
    // is ticked; empty when the caller stores the answer.
    explicit OxNoticeDlg(QWidget* parent, const QString& selfStoredKey = QString());
    ~OxNoticeDlg() override;

    // Called by the subclass once its form is built and its message filled:
    // takes the form's check box and fits the dialog to its contents.
    void InitNotice(QCheckBox* doNotShowAgain);

    // Whether the do-not-show-again box is ticked.
    bool getDoNotShowAgain() const;

    // Keeps the check box text on one line in a wide dialog and breaks it
    // after "show this" in a tall or square one.
    void resizeEvent(QResizeEvent* event) override;

private:
    QCheckBox* m_pDoNotShowAgain = nullptr;
    QString m_selfStoredKey;
};
