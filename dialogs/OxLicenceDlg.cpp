/*
 * Loads the agreement from disk each time the dialog is built and turns the two buttons into the
 * dialog's result.
 */
#include "OxLicenceDlg.h"
#include "ui_OxLicenceDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

OxLicenceDlg::OxLicenceDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::OxLicenceDlg)
{
    m_ui->setupUi(this);

    // From /opt/app/bin this gives /opt/app/share/framelace/licence.html; cleanPath removes the
    // "..".
    const QString path =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/framelace/licence.html"));
    QFile file(path);
    // An unreadable file still leaves a usable dialog, with the path in place of the agreement.
    if (file.open(QIODevice::ReadOnly))
        m_ui->textEdit->setHtml(QString::fromUtf8(file.readAll()));
    else
        m_ui->textEdit->setPlainText(tr("The license agreement could not be read from %1.").arg(path));
}

OxLicenceDlg::~OxLicenceDlg()
{
    delete m_ui;
}

void OxLicenceDlg::on_pushButtonAccept_clicked()
{
    accept();
}

void OxLicenceDlg::on_pushButtonDecline_clicked()
{
    reject();
}
