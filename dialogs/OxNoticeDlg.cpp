/*
 * Keeps the check box of a derived notice and works on it for sizing, line breaking and the stored
 * answer. The derived class must call InitNotice() before the dialog is shown or asked for its
 * answer, since both use that pointer.
 */
#include "OxNoticeDlg.h"

#include "OxMessageBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QSettings>

void OxNoticeDlg::QuoteApplicationName(QLabel* label)
{
    const QString quoted = QStringLiteral("'%1'").arg(g_applicationName.toHtmlEscaped());
    label->setText(label->text().replace(QStringLiteral("Framelace"), quoted));
}

OxNoticeDlg::OxNoticeDlg(QWidget* parent, const QString& selfStoredKey)
    : QDialog(parent)
    , m_selfStoredKey(selfStoredKey)
{
}

OxNoticeDlg::~OxNoticeDlg()
{
    // The check box is a child widget and still exists here.
    if (!m_selfStoredKey.isEmpty() && getDoNotShowAgain())
        QSettings().setValue(m_selfStoredKey, false);
}

void OxNoticeDlg::InitNotice(QCheckBox* doNotShowAgain)
{
    m_pDoNotShowAgain = doNotShowAgain;
    adjustSize();
    updateGeometry();
}

bool OxNoticeDlg::getDoNotShowAgain() const
{
    return m_pDoNotShowAgain->isChecked();
}

void OxNoticeDlg::resizeEvent(QResizeEvent* event)
{
    // The two replacements undo each other, so repeated resizing adds no further breaks. A text
    // without "show this" stays as it is.
    QString text = m_pDoNotShowAgain->text();
    if (width() > height())
        text.replace(QStringLiteral("show this\n"), QStringLiteral("show this "));
    else
        text.replace(QStringLiteral("show this "), QStringLiteral("show this\n"));
    m_pDoNotShowAgain->setText(text);
    QDialog::resizeEvent(event);
}
