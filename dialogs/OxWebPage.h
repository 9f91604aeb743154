// OxWebPage: the addresses of the maker's web pages that the program links
// to. The origin and the review page are fixed when the program is built
// (FRAMELACE_WEB_ORIGIN, FRAMELACE_REVIEW_URL); pages open in the user's
// browser through QDesktopServices.
#pragma once

#include <QString>
#include <QUrl>

class OxWebPage
{
public:
    // The maker's web site itself.
    static QUrl Origin();
    // A page of the maker's web site, `path` starting with "/".
    static QUrl Url(const QString& path);
    // The program's review page on a software download site.
    static QUrl Review();
    // A link in the dialogs' link style (large, underlined, blue Verdana).
    static QString StyledLink(const QString& href, const QString& text);

private:
    OxWebPage() = delete;
};
