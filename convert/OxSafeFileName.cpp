/*
 * Turns a title into a file name by replacing unsuitable characters, then trimming the ends and
 * cutting to a byte limit; the numbered form puts a tail behind such a name.
 */
#include "OxSafeFileName.h"

#include <QTextBoundaryFinder>

namespace {

// The longest start of text, cut between characters, whose UTF-8 form
// takes at most maxBytes.
QString CutToBytes(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    int fits = 0;
    for (int next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        if (text.leftRef(next).toUtf8().size() > maxBytes)
            break;
        fits = next;
    }
    return text.left(fits);
}

// Without dots and spaces at the ends, and within maxBytes.
QString Tidied(QString text, int maxBytes)
{
    // Repeats until nothing changes, because a cut can leave a dot or space at the new end. Each
    // pass can only shorten the text, so the loop ends.
    for (QString before; text != before;) {
        before = text;
        while (text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')))
            text = (text.startsWith(QLatin1Char('.')) ? text.mid(1) : text.left(text.size() - 1)).simplified();
        text = CutToBytes(text, maxBytes).trimmed();
    }
    return text;
}

} // namespace

QString GetSafeFileName(QString name)
{
    for (QChar& c : name) {
        if (c == QLatin1Char(':'))
            c = QLatin1Char(' ');
        else if (QStringLiteral("/\\*?\"<>|^").contains(c) || (c.category() == QChar::Other_Control && !c.isSpace()))
            c = QLatin1Char('_');
    }
    return Tidied(name.simplified(), SafeFileNameBytes);
}

QString GetNumberedFileName(const QString& safeName, int number)
{
    const QString tail = QStringLiteral(" (%1)").arg(number);
    // The tail's bytes are set aside first: " (12)" takes 5, so the whole name keeps to the limit
    // and the number is not cut.
    return Tidied(safeName, SafeFileNameBytes - tail.toUtf8().size()) + tail;
}
