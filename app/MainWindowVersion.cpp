// The once-a-day check for a newer version of the program.
//
// The answer comes from outside, so it is held to what the version file
// is: a few hundred bytes of XML, sent with status 200 over a connection
// the system's trust store accepts. Anything else announces nothing.
#include "MainWindow.h"

#include "OxGlobals.h"
#include "OxNewVersionDlg.h"
#include "ui_MainWindow.h"

#include <QAuthenticator>
#include <QDate>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegExp>
#include <QSettings>
#include <QSslCertificate>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>

namespace {

const QString kBaseUrl = QStringLiteral("Settings/VersionCheckBaseUrl");
const QString kLastCheck = QStringLiteral("Settings/LastNewVerCheck");
const QString kLastFound = QStringLiteral("Settings/LastNewVerFound");
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");
const QString kVersionPlaceholder = QStringLiteral("1.1.0.999999");
const char kVersionFilePath[] = "/Downloads/Framelace/VerCheckFramelace.xml";

// Far more than any version file; a larger answer is not one.
constexpr int kMaxAnswerBytes = 64 * 1024;
constexpr int kRequestTimeoutMs = 30 * 1000;

// Orders two runs of decimal digits by value, whatever their length.
int CompareDigits(QString a, QString b)
{
    while (a.size() > 1 && a.startsWith(QLatin1Char('0')))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(QLatin1Char('0')))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

void MainWindow::InitNewVersionCheck()
{
    m_reply = nullptr;
    m_downloadData.reset();
    m_networkManager = new QNetworkAccessManager(this);
    // A server that asks for a password gets none.
    connect(m_networkManager, &QNetworkAccessManager::authenticationRequired, this,
            [](QNetworkReply*, QAuthenticator*) {});
    m_verCheckSsl = QSslConfiguration::defaultConfiguration();
    m_verCheckTimer.setSingleShot(true);
    m_verCheckTimer.setInterval(kRequestTimeoutMs);
    connect(&m_verCheckTimer, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
}

void MainWindow::AddVersionCheckCaCertificate(const QSslCertificate& certificate)
{
    m_verCheckSsl.addCaCertificate(certificate);
}

void MainWindow::SetVersionCheckTimeout(int msecs)
{
    m_verCheckTimer.setInterval(msecs);
}

void MainWindow::CheckForNewVersion()
{
    QSettings settings;
    const QString base = settings.value(kBaseUrl, QStringLiteral(FRAMELACE_WEB_ORIGIN)).toString();
    m_verCheckUrl = QUrl(base + QLatin1String(kVersionFilePath));
    // Only a check recorded today waits for tomorrow: a day that cannot be
    // read, or one ahead of the clock, would otherwise stop the checks.
    const QDate last = QDate::fromString(settings.value(kLastCheck, QStringLiteral("2012-01-01")).toString(), kDayFormat);
    if (last == QDate::currentDate()) {
        ShowFoundNewVersion();
        return;
    }
    downloadFile();
}

void MainWindow::downloadFile()
{
    m_downloadData = std::make_unique<QByteArray>();
    startRequest(m_verCheckUrl);
}

void MainWindow::startRequest(const QUrl& url)
{
    m_verCheckUrl = url;
    if (url.scheme() != QLatin1String("https")) {
        m_downloadData.reset();
        ShowFoundNewVersion();
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(m_verCheckSsl);
    m_reply = m_networkManager->get(request);
    m_reply->setReadBufferSize(kMaxAnswerBytes + 1);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &MainWindow::httpMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &MainWindow::httpReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &MainWindow::httpFinished);
    m_verCheckTimer.start();
}

void MainWindow::httpMetaDataChanged()
{
    if (m_reply && m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxAnswerBytes)
        m_reply->abort();
}

void MainWindow::httpReadyRead()
{
    if (!m_reply || !m_downloadData)
        return;
    m_downloadData->append(m_reply->readAll());
    // Aborting finishes the reply at once: nothing may follow.
    if (m_downloadData->size() > kMaxAnswerBytes)
        m_reply->abort();
}

void MainWindow::httpFinished()
{
    if (!m_reply || !m_downloadData)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    m_verCheckTimer.stop();
    const std::unique_ptr<QByteArray> data = std::move(m_downloadData);

    // Errors below the content errors are the transport's (refused, TLS,
    // aborted for size or time): no answer came. An HTTP status did.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered = status.isValid()
        && (reply->error() == QNetworkReply::NoError || reply->error() >= QNetworkReply::ContentAccessDenied);
    // The text ends at the first zero byte.
    const QString text = answered ? QString::fromUtf8(data->constData()) : QString();
    if (status.toInt() == 200) {
        CheckResultForNewerVersion(text);
        return;
    }
    // An error page or a redirect counts as today's answer, but its body is
    // never taken for the version file.
    if (!text.isEmpty())
        QSettings().setValue(kLastCheck, QDate::currentDate().toString(kDayFormat));
    ShowFoundNewVersion();
}

bool MainWindow::CheckResultForNewerVersion(const QString& text)
{
    if (text.isEmpty()) {
        ShowFoundNewVersion();
        return false;
    }
    QSettings settings;
    settings.setValue(kLastCheck, QDate::currentDate().toString(kDayFormat));

    QString version;
    try {
        std::istringstream in(text.toStdString());
        boost::property_tree::ptree tree;
        boost::property_tree::read_xml(in, tree);
        version = QString::fromStdString(tree.get<std::string>("ver.Framelace.mac.latest")).trimmed();
    } catch (const boost::property_tree::ptree_error&) {
        ShowFoundNewVersion();
        return false;
    }
    if (!IsNewerVersion(version)) {
        ShowFoundNewVersion();
        return false;
    }
    settings.setValue(kLastFound, version);
    ShowNewVersionMenu(version);
    OxNewVersionDlg dialog(version, this);
    dialog.exec();
    return true;
}

bool MainWindow::IsNewerVersion(const QString& version)
{
    const QRegExp form(QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d+"));
    if (!form.exactMatch(version) || !form.exactMatch(g_thisVersion))
        return false;
    const QStringList offered = version.split(QLatin1Char('.'));
    const QStringList own = g_thisVersion.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int order = CompareDigits(own[i], offered[i]);
        if (order != 0)
            return order < 0;
    }
    return false;
}

void MainWindow::ShowFoundNewVersion()
{
    const QString found = QSettings().value(kLastFound).toString();
    if (IsNewerVersion(found))
        ShowNewVersionMenu(found);
}

void MainWindow::ShowNewVersionMenu(const QString& version)
{
    auto* menu = new QMenu(tr("New Version Available!"), menuBar());
    QAction* action = m_ui->actionVersion;
    action->setText(action->text().replace(kVersionPlaceholder, version));
    action->setToolTip(action->toolTip().replace(kVersionPlaceholder, version));
    menu->addAction(action);
    menuBar()->addMenu(menu);
}

void MainWindow::on_actionVersion_triggered()
{
    OxNewVersionDlg dialog(m_ui->actionVersion->text(), this);
    dialog.exec();
}
