/*
 * Checks the loader of the AAC helper library when the library is absent, incomplete or loaded on
 * demand. A loader is built from a path and then asked whether it is available; if not, its calls
 * must return null or -1 instead of reaching into the library, which expectUnavailable tests for
 * both failing cases. A message handler collects the log of the constructor in g_messages.
 */
#include "OxLibavLoad.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

namespace {

QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

void expectUnavailable(OxLibavLoad& loader)
{
    EXPECT_FALSE(loader.IsAvailable());
    // The pointer stays null through the failed calls and goes to free_aac_gains_offsets at the
    // end, which has to cope with that.
    OxFindAacGainsBitrate_s* records = nullptr;
    OxMPEG4AudioConfig config = {};
    long long count = 0;
    EXPECT_EQ(loader.find_aac_gains_offsets2("x.aac", &records, &config, &count, nullptr), nullptr);
    EXPECT_EQ(loader.find_aac_gains_offsets("x.aac", &records, &config, &count), nullptr);
    EXPECT_EQ(loader.find_aac_gains_offsets_background("x.aac", &records, &config, &count, nullptr), nullptr);
    EXPECT_EQ(loader.init_aac_write_next_file_frames(nullptr, nullptr, "", 0, 1, 0, &config), nullptr);
    // The odd start value shows that the failed write calls leave the output length alone.
    int length = 1234;
    unsigned char out[16];
    EXPECT_EQ(loader.aac_write_next_frame(nullptr, 0, 0, out, sizeof out, &length), -1);
    EXPECT_EQ(loader.aac_write_frame(nullptr, out, 1, out, sizeof out, &length), -1);
    EXPECT_EQ(length, 1234);
    EXPECT_EQ(loader.close_aac_write(nullptr), -1);
    EXPECT_EQ(loader.close_aac_handle(nullptr), -1);
    EXPECT_EQ(loader.wait_aac_gains_offsets(nullptr), -1);
    const OxAacDamagedPlace_s* places = nullptr;
    EXPECT_EQ(loader.aac_damaged_places(nullptr, &places), -1);
    loader.free_aac_gains_offsets(records);
}

TEST(OxLibavLoadTest, MissingLibraryIsLoggedOnce)
{
    g_messages.clear();
    // The handler is swapped in for the constructor alone and restored before the checks, so later
    // messages take their normal way.
    QtMessageHandler previous = qInstallMessageHandler(collect);
    OxLibavLoad loader(QString(FRAMELACE_TEST_BINARY_DIR) + "/no/such/liboxlibavlib.so");
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_TRUE(g_messages[0].startsWith("error loading AAC library: ")) << g_messages[0].toStdString();
    EXPECT_TRUE(g_messages[0].contains("no/such/liboxlibavlib.so"));
    expectUnavailable(loader);
}

TEST(OxLibavLoadTest, LibraryWithoutTheLastFunctionIsUnavailable)
{
    g_messages.clear();
    QtMessageHandler previous = qInstallMessageHandler(collect);
    OxLibavLoad loader(QString(FRAMELACE_PARTIAL_LIBRARY));
    qInstallMessageHandler(previous);
    // The file itself loads, so nothing is logged, yet one unresolved function is enough to make
    // the whole loader unavailable.
    EXPECT_TRUE(loader.isLoaded());
    EXPECT_TRUE(g_messages.isEmpty());
    expectUnavailable(loader);
}

TEST(OxLibavLoadTest, LoadedOnFirstUseOnlyOnce)
{
    // Nothing loads it before it is asked for.
    ASSERT_EQ(gp_OxLibavLoad, nullptr);
    OxLibavLoad* loader = OxLoadedLibav();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(gp_OxLibavLoad, loader);
    EXPECT_EQ(loader->fileName(), OxLibavLoad::DefaultLibraryPath(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(OxLoadedLibav(), loader);
    // Both outcomes are accepted, so the test does not depend on the library being installed
    // beside the program.
    EXPECT_EQ(OxAvailableLibav(), loader->IsAvailable() ? loader : nullptr);
}

TEST(OxLibavLoadTest, DefaultPathSitsBesideTheProgram)
{
    // The path is joined as text; the ".." stays in and no folder has to exist.
    EXPECT_EQ(OxLibavLoad::DefaultLibraryPath("/opt/framelace/bin"),
              "/opt/framelace/bin/../lib/framelace/liboxlibavlib.so");
}

} // namespace
