/*
 * Puts the new version, the application's display name and the download link into the form's
 * texts, once, while the dialog is built.
 */
#include "OxNewVersionDlg.h"
#include "ui_OxNewVersionDlg.h"

#include "OxWebPage.h"

#include <QGuiApplication>

OxNewVersionDlg::OxNewVersionDlg(QString version, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::OxNewVersionDlg)
{
    m_ui->setupUi(this);

    const QString product = QLatin1String("Framelace");
    const QString quotedName = QStringLiteral("'%1'").arg(QGuiApplication::applicationDisplayName());
    m_ui->labelNewVersionAvail->setText(m_ui->labelNewVersionAvail->text()
                                            .replace(QLatin1String("1.1.0.999999"), version.toHtmlEscaped())
                                            .replace(product, quotedName));
    m_ui->labelNewVersionAvail_2->setText(m_ui->labelNewVersionAvail_2->text().replace(product, quotedName));

    const QString downloads = OxWebPage::Url(QStringLiteral("/downloads.html")).toString(QUrl::FullyEncoded);
    m_ui->labelDownloadLink->setText(OxWebPage::StyledLink(downloads, downloads));
    adjustSize();
}

OxNewVersionDlg::~OxNewVersionDlg()
{
    delete m_ui;
}
