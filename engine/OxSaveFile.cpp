#include "OxSaveFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

OxSaveFile::~OxSaveFile()
{
    discard();
}

bool OxSaveFile::open(const QString& target)
{
    m_target.setFileName(target);
    m_bCreatedTarget = !QFileInfo::exists(m_target.fileName());
    // Without truncation: the target keeps its content until commit.
    if (!m_target.open(QIODevice::WriteOnly)) {
        m_error = m_target.errorString();
        return false;
    }

    // Reserve a unique name beside the target, then open it through OxFile.
    // The name keeps the target's extension, by which writers that open the
    // file themselves (FFmpeg's muxers) choose the format.
    const QFileInfo info(m_target.fileName());
    const QString unique = info.suffix().isEmpty() ? info.fileName() + ".XXXXXX"
                                                   : info.completeBaseName() + ".XXXXXX." + info.suffix();
    QTemporaryFile reserve(info.absolutePath() + "/." + unique);
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        m_error = reserve.errorString();
        m_target.close();
        if (m_bCreatedTarget)
            QFile::remove(m_target.fileName());
        return false;
    }
    const QString tempName = reserve.fileName();
    reserve.close();
    m_temp.setFileName(tempName);
    if (!m_temp.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        m_error = m_temp.errorString();
        QFile::remove(tempName);
        m_target.close();
        if (m_bCreatedTarget)
            QFile::remove(m_target.fileName());
        return false;
    }
    // The new file gets the target's permissions (for a new target, the
    // usual ones it was created with), not the temporary file's private ones.
    struct stat targetStat;
    if (::fstat(m_target.handle(), &targetStat) == 0)
        ::fchmod(m_temp.handle(), targetStat.st_mode & 07777);
    m_bOpen = true;
    return true;
}

bool OxSaveFile::write(const char* data, qint64 size)
{
    if (m_temp.write(data, size) == size)
        return true;
    m_error = QCoreApplication::translate("OxSaveFile", "Failed to write the file: %1").arg(m_temp.errorString());
    return false;
}

bool OxSaveFile::commit()
{
    if (!m_bOpen)
        return false;
    if (!m_temp.flush()) {
        m_error = QCoreApplication::translate("OxSaveFile", "Failed to write the file: %1").arg(m_temp.errorString());
        return false;
    }
    const QByteArray from = m_temp.fileName().toUtf8();
    const QByteArray to = m_target.fileName().toUtf8();
    // rename() replaces the target in one step; the locks stay with the
    // open descriptors until both files are closed below.
    if (std::rename(from.constData(), to.constData()) != 0) {
        m_error = QCoreApplication::translate("OxSaveFile", "Failed to replace the file: %1").arg(qt_error_string(errno));
        return false;
    }
    m_temp.close();
    m_target.close();
    m_bOpen = false;
    return true;
}

void OxSaveFile::discard()
{
    if (!m_bOpen)
        return;
    const QString tempName = m_temp.fileName();
    m_temp.close();
    QFile::remove(tempName);
    if (m_bCreatedTarget)
        QFile::remove(m_target.fileName());
    m_target.close();
    m_bOpen = false;
}
