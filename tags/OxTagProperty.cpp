#include "OxTagProperty.h"

#include <QCoreApplication>

namespace {

QString Padded(int n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// The template's codes, longest first where one begins another.
const char* const kCodes[] = {"%00N", "%0N", "%N", "%T", "%A"};

} // namespace

QString OxTagProperty::trackTitle(int number, bool autoNumber, QString format)
{
    format = format.trimmed();
    const int n = autoNumber ? number : m_trackInfo.track;
    QString title = m_trackInfo.title;
    if (title.trimmed().isEmpty())
        title = QCoreApplication::translate("OxTagProperty", "(Track %1)").arg(n);
    if (format.isEmpty())
        return QStringLiteral("[%1] %2").arg(Padded(number, 2), title);

    if (!format.contains("%00N") && !format.contains("%0N") && !format.contains("%N") && !format.contains("%T"))
        format.prepend("%0N ");
    const QString values[] = {Padded(n, 3), Padded(n, 2), QString::number(n), title, m_trackInfo.artist};

    // One pass over the template, so that a code inside an inserted value
    // stays as it is.
    QString result;
    for (int i = 0; i < format.size();) {
        int code = 0;
        while (code < 5 && !format.midRef(i).startsWith(QLatin1String(kCodes[code])))
            ++code;
        if (code < 5) {
            result += values[code];
            i += int(qstrlen(kCodes[code]));
        } else {
            result += format[i++];
        }
    }
    return result;
}
