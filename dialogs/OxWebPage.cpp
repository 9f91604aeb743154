/*
 * Builds addresses from literals set at build time and formats links, without opening anything.
 */
#include "OxWebPage.h"

QUrl OxWebPage::Origin()
{
    return QUrl(QStringLiteral(FRAMELACE_WEB_ORIGIN), QUrl::StrictMode);
}

QUrl OxWebPage::Url(const QString& path)
{
    return QUrl(QStringLiteral(FRAMELACE_WEB_ORIGIN) + path, QUrl::StrictMode);
}

QUrl OxWebPage::Review()
{
    return QUrl(QStringLiteral(FRAMELACE_REVIEW_URL), QUrl::StrictMode);
}

QString OxWebPage::StyledLink(const QString& href, const QString& text)
{
    // Escaping keeps a quote in href from ending the attribute. The two-argument arg() fills both
    // places in one pass, so "%2" inside href stays text.
    return QStringLiteral("<a href=\"%1\"><span style=\" font-family:'Verdana'; font-size:large; "
                          "text-decoration: underline; color:#094fd1;\">%2</span></a>")
        .arg(href.toHtmlEscaped(), text.toHtmlEscaped());
}
