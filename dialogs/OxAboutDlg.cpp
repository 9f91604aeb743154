/*
 * Fills the labels of the about box while it is built: placeholders in the form's texts give way
 * to the product name and versions, the web link is made from the site's address, and a click on
 * any button of the box accepts the dialog.
 */
#include "OxAboutDlg.h"
#include "ui_OxAboutDlg.h"

#include "OxWebPage.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QSysInfo>

namespace {
// replace() changes nothing when a label's text lacks exactly this string, so the form and this
// constant must be changed together.
const QString kVersionPlaceholder = QStringLiteral("1.1.0.999999");
}

OxAboutDlg::OxAboutDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::OxAboutDlg)
{
    m_ui->setupUi(this);

    m_ui->labelProduct->setText(m_ui->labelProduct->text().replace(
        QLatin1String("Framelace"), QGuiApplication::applicationDisplayName() + QChar(0x2122)));

    // Drawn from the large image at the screen's density, so it stays sharp.
    const int ratio = m_ui->labelIconLogo->devicePixelRatio();
    // At a ratio of 2 the image is 256 pixels high and, once the ratio is set on it, takes up 128
    // device-independent pixels.
    QPixmap logo = QPixmap(QStringLiteral(":/Resources/Framelace_512.png"))
                       .scaledToHeight(128 * ratio, Qt::SmoothTransformation);
    logo.setDevicePixelRatio(ratio);
    m_ui->labelIconLogo->setPixmap(logo);

    m_ui->labelBuildNo->setText(m_ui->labelBuildNo->text().replace(
        kVersionPlaceholder,
        QStringLiteral("%1 [%2]").arg(QCoreApplication::applicationVersion(), QSysInfo::buildCpuArchitecture())));
    m_ui->labelQtVer->setText(
        m_ui->labelQtVer->text().replace(kVersionPlaceholder, QString::fromLatin1(qVersion())));

    const QUrl site = OxWebPage::Origin();
    // Both strings go into markup, so characters special to HTML are escaped.
    m_ui->labelWebLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                    .arg(site.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                         site.host().toHtmlEscaped()));
    // Comes last because the texts and the logo set above change the size the dialog needs.
    adjustSize();
}

OxAboutDlg::~OxAboutDlg()
{
    delete m_ui;
}

void OxAboutDlg::on_buttonBox_clicked(QAbstractButton*)
{
    accept();
}
