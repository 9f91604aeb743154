#include "OxMacSandboxFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The empty entry matches a path that does not exist.
const char* const kSystemFolders[] = {"/bin", "/sbin", "/usr/bin", "/usr/lib", "/usr/sbin", "/usr/share", "/System", ""};
} // namespace

bool OxMacSandboxFile::NeedsSandboxing(QString& path, bool audioFile)
{
    if (!audioFile && path.endsWith(QLatin1String(".flxproj"), Qt::CaseInsensitive))
        return true;
    const QFileInfo info(path);
    const QString folder = info.exists() ? info.canonicalPath() : QString();
    for (const char* systemFolder : kSystemFolders) {
        if (folder == QLatin1String(systemFolder))
            return false;
    }
    // Plain text prefixes, as the places are given.
    const QString music = QStandardPaths::standardLocations(QStandardPaths::MusicLocation).value(0);
    if (!music.isEmpty() && path.startsWith(music))
        return false;
    if (path.startsWith(QDir::tempPath()))
        return false;
    return true;
}
