#include "SmallFileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

SmallFileSystem::SmallFileSystem(int kilobytes)
{
    if (!m_folder.isValid()) {
        m_error = m_folder.errorString();
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    if (!m_mounted)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

SmallFileSystem::~SmallFileSystem()
{
    // Detached, so that a file a failed test left open does not keep it.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}
