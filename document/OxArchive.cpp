#include "OxArchive.h"

#include <QDir>
#include <QFileInfo>

QString OxArchive::absoluteFilenamePath(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return QDir::toNativeSeparators(resolved.isEmpty() ? info.absoluteFilePath() : resolved);
}

QString OxArchive::strippedName(const QString& path)
{
    return QFileInfo(path).fileName();
}
