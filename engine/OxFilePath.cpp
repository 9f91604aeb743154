/*
 * Gives an existing file one name, whichever link or relative path leads to it.
 */
#include "OxFilePath.h"

#include <QDir>
#include <QFileInfo>

QString OxFilePath::absoluteFilenamePath(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    // The canonical path is empty if the file vanishes after the exists() check.
    return QDir::toNativeSeparators(resolved.isEmpty() ? info.absoluteFilePath() : resolved);
}

QString OxFilePath::strippedName(const QString& path)
{
    return QFileInfo(path).fileName();
}
