// OxRateAppDlg: asks the user to rate the program on a review site, or to
// contact support. The controller shows it by itself now and then
// (automatic), the Rate command on request.
//
// Settings: "Warnings/ShowRateAppDlg2022-01-12" (bool, default true) says
// whether the automatic prompt may still come; rating, or closing an
// automatic prompt with its box ticked, writes false, opening it on request
// writes true. "Warnings/LastShowOnDaysUsed" (int) receives the count of days
// of use whenever the dialog closes.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;

namespace Ui {
class OxRateAppDlg;
}

class OxRateAppDlg : public QDialog
{
    Q_OBJECT
public:
    // `automatic`: shown by the controller rather than on request; only
    // then can the user tick "do not show again".
    OxRateAppDlg(bool automatic, QWidget* parent);
    ~OxRateAppDlg() override;

    // What the dialog needs of the document controller, installed once by
    // it: the counter of days of use (which also counts today), read when the
    // dialog closes, and the thanks the controller shows after the user
    // followed a link of the dialog. Unset, the day count is not stored and
    // no thanks are given.
    static void SetDaysUsedCounter(std::function<int()> totalDaysUsed);
    static void SetFeedbackThanks(std::function<void()> feedbackThanks);

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_pushButtonTop_clicked();
    void on_pushButtonLeft_clicked();
    void on_labelRate_linkActivated(const QString& link);
    void on_labelContact_linkActivated(const QString& link);
    void on_pushButtonClose_clicked();

private:
    // Puts the application's name into a label's text and names the review
    // site in neutral words.
    void labelAppNameChange(QLabel* label);
    void rateButton_clicked();

    Ui::OxRateAppDlg* m_ui;
    bool m_bLinkUsed = false;

    static std::function<int()> s_totalDaysUsed;
    static std::function<void()> s_feedbackThanks;
};
