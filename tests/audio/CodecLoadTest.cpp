// FFmpeg is loaded by the first converter, not at start: the program needs
// none of its libraries, a converter brings them in, and without them (or
// with a library lacking a function) a converter fails to be made with a
// text that names what is missing, logged once.
#include <libavcodec/version_major.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kCodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
const QString kUtil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
const QString kResample = "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
// A real library that exports none of FFmpeg's functions.
const QString kOtherLibrary = "/usr/lib/" FRAMELACE_MULTIARCH "/libz.so.1";

struct Output
{
    QString out;
    QString err;
};

Output run(const QString& program, const QStringList& arguments, const QString& libraryPath = QString())
{
    QProcess process;
    if (!libraryPath.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_LIBRARY_PATH", libraryPath);
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return {QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The probe's line that starts with the label, without the label.
QString line(const Output& probe, const QString& label)
{
    const QRegularExpressionMatch match =
        QRegularExpression("^" + label + ": ?(.*)$", QRegularExpression::MultilineOption).match(probe.out);
    EXPECT_TRUE(match.hasMatch()) << label.toStdString() << " in " << probe.out.toStdString();
    return match.captured(1);
}

} // namespace

TEST(CodecLoad, ProgramNeedsNoFFmpegLibrary)
{
    const Output needed = run("readelf", {"-d", FRAMELACE_PROGRAM});
    ASSERT_TRUE(needed.out.contains("(NEEDED)")) << needed.out.toStdString();
    const Output all = run("ldd", {FRAMELACE_PROGRAM});
    // The program's own Qt, so that the list is not empty by failure.
    ASSERT_TRUE(all.out.contains("libQt5Widgets.so")) << all.out.toStdString();
    const QRegularExpression ffmpeg("\\b(libav\\w*|libsw\\w*|libpostproc)\\.so");
    EXPECT_FALSE(needed.out.contains(ffmpeg)) << needed.out.toStdString();
    EXPECT_FALSE(all.out.contains(ffmpeg)) << all.out.toStdString();
}

TEST(CodecLoad, FirstConverterLoadsFFmpeg)
{
    const Output probe = run(CONVERTER_PROBE, {});
    EXPECT_EQ(line(probe, "before").toStdString(), "");
    EXPECT_EQ(line(probe, "decoder").toStdString(), "made");
    EXPECT_EQ(line(probe, "encoder").toStdString(), "made");
    const QStringList after = line(probe, "after").split(' ');
    for (const QString& library : {kCodec, kUtil, kResample})
        EXPECT_TRUE(after.contains(library)) << library.toStdString() << " not in " << after.join(' ').toStdString();
    EXPECT_FALSE(probe.err.contains("FFmpeg")) << probe.err.toStdString();
}

// A library the loader finds first in LD_LIBRARY_PATH stands in for one of
// FFmpeg's: a file that is no library, or a library without its functions.
TEST(CodecLoad, MissingFFmpegFailsEveryConverterWithItsReason)
{
    const struct
    {
        QString library;
        bool emptyFile;
        QString missing; // what the text must name
    } cases[] = {
        {kCodec, true, kCodec},
        {kCodec, false, "av_new_packet in " + kCodec},
        {kResample, false, "swr_alloc_set_opts2 in " + kResample},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.library + (c.emptyFile ? " (empty file)" : " (other library)")).toStdString());
        QTemporaryDir folder;
        const QString standIn = folder.path() + '/' + c.library;
        if (c.emptyFile) {
            QFile file(standIn);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QFile::link(kOtherLibrary, standIn));
        }
        const Output probe = run(CONVERTER_PROBE, {}, folder.path());
        const QString prefix = "AudioConverterNew: Audio Converter could not load FFmpeg: ";
        for (const QString& converter : {"decoder", "encoder"}) {
            const QString text = line(probe, converter);
            EXPECT_TRUE(text.startsWith(prefix) && text.contains(c.missing)) << text.toStdString();
        }
        EXPECT_EQ(probe.err.count("error loading FFmpeg"), 1) << probe.err.toStdString();
        EXPECT_TRUE(probe.err.contains(c.missing)) << probe.err.toStdString();
    }
}
