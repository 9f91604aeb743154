#include "OxMacSandboxFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

TEST(OxMacSandboxFileTest, PlacesThatNeedNoPermission)
{
    // A home of our own, outside the temporary folder, with a Music folder.
    QTemporaryDir home(QString(FRAMELACE_FIXTURES) + "/../sandbox-home-XXXXXX");
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    // The build tree itself may lie in the temporary folder: give the test a
    // temporary folder of its own inside the home.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir(home.path()).mkpath("tmp"));
    qputenv("TMPDIR", QFile::encodeName(home.path() + "/tmp"));
    ASSERT_EQ(QDir::tempPath(), home.path() + "/tmp");
    const QString music = QStandardPaths::standardLocations(QStandardPaths::MusicLocation).value(0);
    ASSERT_EQ(music, home.path() + "/Music");

    const QDir root(home.path());
    for (const char* folder : {"Music/Albums", "MusicBox", "Desktop"})
        ASSERT_TRUE(root.mkpath(folder));
    for (const char* file : {"Music/Albums/a.mp3", "MusicBox/b.mp3", "Desktop/c.mp3", "Music/p.FLXPROJ"})
        ASSERT_TRUE(touch(root.filePath(file)));
    QTemporaryFile temporary(QDir::tempPath() + "/sandbox-XXXXXX.mp3");
    ASSERT_TRUE(temporary.open());

    struct Case
    {
        QString path;
        bool audioFile;
        bool needs;
    };
    const Case cases[] = {
        {root.filePath("Music/Albums/a.mp3"), true, false},
        // The Music test is a plain text prefix.
        {root.filePath("MusicBox/b.mp3"), true, false},
        {root.filePath("Desktop/c.mp3"), true, true},
        {temporary.fileName(), true, false},
        {"/usr/share/doc", true, false},
        {"/usr/share/doc/bash/copyright", true, true},
        {"/usr/bin/env", false, false},
        {root.filePath("Desktop/missing.mp3"), true, false},
        // A project name needs permission wherever it is, unless the caller
        // knows it is an audio file.
        {root.filePath("Music/p.FLXPROJ"), false, true},
        {root.filePath("Music/p.FLXPROJ"), true, false},
    };
    for (const Case& c : cases) {
        QString path = c.path;
        EXPECT_EQ(OxMacSandboxFile::NeedsSandboxing(path, c.audioFile), c.needs) << c.path.toStdString();
        EXPECT_EQ(path, c.path);
    }

    qputenv("HOME", oldHome);
    if (oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    if (!oldConfig.isEmpty())
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

} // namespace
