// The once-a-day version check of the main window against a local HTTPS
// server (version_server.py) with a certificate made for the test, trusted
// only through the window's test seam. Each row starts a fresh window with
// fresh settings and reads back what the server saw, the two settings, the
// menu bar and the dialogs shown.
#include "OxNewVersionDlg.h"
#include "WindowTestTools.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <map>

namespace {

// Runs the window's version check against a local server process and compares what both sides
// report. The fixture starts the server, learns its ports from its first output line and later
// reads its log, one JSON object per line. NewWindow has to come first in each round, as it
// replaces window, settings and log; certificate and timeout are then set on the new window before
// CheckForNewVersion. A recorder on a timer reads and closes the dialogs, which would otherwise
// wait for a user.
const QString kToday = QDate::currentDate().toString("yyyy-MM-dd");

// Records and closes each new-version dialog the window shows.
class DialogRecorder : public QObject
{
public:
    DialogRecorder()
    {
        // A modal dialog runs an event loop of its own in which this timer keeps firing, so the
        // dialog can be closed from here while the code that opened it waits.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null when no modal widget is open or when it is of another class;
            // such a widget is left alone.
            if (auto* dialog = qobject_cast<OxNewVersionDlg*>(QApplication::activeModalWidget())) {
                // The label holds rich text. Passing it through a document drops the tags and
                // turns line breaks into \n, so the tests can compare plain strings.
                QTextDocument text;
                text.setHtml(dialog->findChild<QLabel*>("labelNewVersionAvail")->text());
                shown << text.toPlainText();
                dialog->reject();
            }
        });
        m_timer.start(20);
    }
    QStringList shown;

private:
    QTimer m_timer;
};

// One event of the server's log.
struct Event
{
    QString event;
    int port;
    QString path;
    bool authorization;
    // Seconds since the request, or -1 when the log line has no such value.
    double after;
};

class VersionCheckTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(QProcess::execute("bash", {FRAMELACE_TEST_SOURCE_DIR "/make_certificate.sh", m_dir.path()}), 0);
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(m_dir.filePath("ca.pem"));
        // Checked before first() is called, which needs a list that is not empty.
        ASSERT_EQ(ca.size(), 1);
        m_ca = ca.first();
        m_server.start("python3", {FRAMELACE_TEST_SOURCE_DIR "/version_server.py", m_dir.filePath("server.pem"),
                                   m_dir.filePath("server.key"), LogPath(), "120"});
        // Waits until a whole line has arrived, since the ports may come in pieces. If the server
        // fails to start or says nothing for 10 seconds, the assertion ends the set-up and prints
        // its error output.
        while (!m_server.canReadLine())
            ASSERT_TRUE(m_server.waitForReadyRead(10000)) << m_server.readAllStandardError().toStdString();
        const QStringList ports = QString::fromLatin1(m_server.readLine()).trimmed().split(' ');
        ASSERT_EQ(ports.size(), 2);
        port = ports[0].toInt();
        // The tests use this second port only to check that nothing ever connects to it.
        otherPort = ports[1].toInt();
    }

    void TearDown() override
    {
        // The window goes before the server, so the server's end is not seen by a request still
        // running.
        WindowTest::TearDown();
        m_server.kill();
        // Waits for the process to be gone, because QProcess should not be destroyed while its
        // program runs.
        m_server.waitForFinished();
    }

    QString LogPath() const { return m_dir.filePath("server.log"); }

    QList<Event> ServerLog() const
    {
        QList<Event> events;
        QFile file(LogPath());
        // NewWindow removes the log, so a missing file simply means that nothing has been logged
        // yet.
        if (!file.open(QIODevice::ReadOnly))
            return events;
        // The newline at the end of the log leaves an empty last piece, which is skipped.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            // A line that does not parse gives an empty object, and so an event with an empty name
            // that no count matches.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            events << Event{o["event"].toString(), o["port"].toInt(), o["path"].toString(),
                            o["authorization"].toBool(), o["after"].toDouble(-1)};
        }
        return events;
    }

    int Count(const QString& event, int onPort) const
    {
        int n = 0;
        // The comparison is a bool and adds 1 or 0. The log is read afresh on each call, so a
        // caller may poll.
        for (const Event& e : ServerLog())
            n += e.event == event && e.port == onPort;
        return n;
    }

    // Waits up to 10 s for the server to log a hang-up; its time, or -1.
    double HangUp() const
    {
        for (int i = 0; i < 200; ++i) {
            for (const Event& e : ServerLog())
                if (e.event == "hangup")
                    return e.after;
            // qWait runs the event loop, so the window can go on with its network work and close
            // the connection meanwhile.
            QTest::qWait(50);
        }
        return -1;
    }

    // A fresh window with fresh settings.
    void NewWindow(const std::map<QString, QString>& seed)
    {
        // The old window goes first, so nothing it does on closing can touch the settings seeded
        // below.
        DestroyDocument();
        // Otherwise the events of the row before would be counted again.
        QFile::remove(LogPath());
        QSettings settings;
        settings.clear();
        for (const auto& [key, value] : seed)
            settings.setValue(key, value);
        // Seeded before the window is made, so it finds these values from its start.
        settings.sync();
        MakeWindow();
    }

    QNetworkAccessManager* Manager() const { return mainWindow->findChild<QNetworkAccessManager*>(); }

    // The titles of the menu bar's menus after the six of the form, with
    // their entries.
    QStringList ExtraMenus() const
    {
        QStringList menus;
        const QList<QAction*> bar = mainWindow->menuBar()->actions();
        // Titles and entries go into one flat list: a menu with a single entry gives two strings,
        // the title at 0 and the entry at 1.
        for (int i = 6; i < bar.size(); ++i) {
            menus << bar[i]->text();
            for (QAction* entry : bar[i]->menu()->actions())
                menus << entry->text();
        }
        return menus;
    }

    // A missing key reads as an empty string, so an empty expected value in a row means that
    // nothing was stored.
    QString Setting(const QString& key) const { return QSettings().value(key).toString(); }

    int port = 0;
    int otherPort = 0;
    QSslCertificate m_ca;

private:
    // Declared before the process and so destroyed after it: the folder with key and log outlives
    // the server that uses it.
    QTemporaryDir m_dir;
    QProcess m_server;
};

TEST_F(VersionCheckTest, AnswersOfTheServer)
{
    const QString found = "Settings/LastNewVerFound";
    const QString day = "Settings/LastNewVerCheck";
    struct Row
    {
        const char* what;
        QString base;                        // %1 the port
        std::map<QString, QString> seed;     // besides the base
        bool trusted;
        int requests;                        // seen by the server
        QString day;                         // the stored day after
        QString found;                       // the stored version after
        QStringList menus;                   // added to the menu bar
        int dialogs;
        int timeoutMs = 0;                   // 0: the window's own
        double hangUpFrom = -1, hangUpBefore = -1; // seconds after the request
    };
    const QStringList none;
    const QStringList menu6 = {"New Version Available!", "Version: 3.2.6.0"};
    const QStringList menu10 = {"New Version Available!", "Version: 3.10.0.0"};
    const QStringList menu9 = {"New Version Available!", "Version: 3.9.0.0"};
    const QStringList menu138 = {"New Version Available!", "Version: 3.2.5.138"};
    const std::map<QString, QString> fresh;
    const Row rows[] = {
        {"newer", "https://127.0.0.1:%1/xml/3.2.6.0", fresh, true, 1, kToday, "3.2.6.0", menu6, 1},
        {"newer by number, not text", "https://127.0.0.1:%1/xml/3.10.0.0", fresh, true, 1, kToday, "3.10.0.0",
         menu10, 1},
        {"own version", "https://127.0.0.1:%1/xml/3.2.5.137", fresh, true, 1, kToday, "", none, 0},
        {"three parts", "https://127.0.0.1:%1/xml/3.3.0", fresh, true, 1, kToday, "", none, 0},
        {"malformed XML", "https://127.0.0.1:%1/malformed", fresh, true, 1, kToday, "", none, 0},
        {"missing element", "https://127.0.0.1:%1/missing", fresh, true, 1, kToday, "", none, 0},
        {"text ends at a zero byte", "https://127.0.0.1:%1/zero", fresh, true, 1, kToday, "", none, 0},
        {"redirect", "https://127.0.0.1:%1/redirect", fresh, true, 1, kToday, "", none, 0},
        {"404", "https://127.0.0.1:%1/status/404", fresh, true, 1, kToday, "", none, 0},
        {"500", "https://127.0.0.1:%1/status/500", fresh, true, 1, kToday, "", none, 0},
        {"401", "https://127.0.0.1:%1/status/401", fresh, true, 1, kToday, "", none, 0},
        {"64 KiB", "https://127.0.0.1:%1/padded/65536", fresh, true, 1, kToday, "3.9.0.0", menu9, 1},
        {"64 KiB, no length", "https://127.0.0.1:%1/padded_close/65536", fresh, true, 1, kToday, "3.9.0.0", menu9, 1},
        {"a byte more", "https://127.0.0.1:%1/padded/65537", fresh, true, 1, "", "", none, 0},
        {"a byte more, no length", "https://127.0.0.1:%1/padded_close/65537", fresh, true, 1, "", "", none, 0},
        {"20 MiB body", "https://127.0.0.1:%1/huge", fresh, true, 1, "", "", none, 0, 0, 0, 1},
        {"endless body", "https://127.0.0.1:%1/endless", fresh, true, 1, "", "", none, 0, 0, 0, 1},
        {"no answer", "https://127.0.0.1:%1/silent", fresh, true, 1, "", "", none, 0, 1500, 1.3, 10},
        {"untrusted certificate", "https://127.0.0.1:%1/xml/3.9.0.0", fresh, false, 0, "", "", none, 0},
        {"http", "http://127.0.0.1:%1/xml/3.9.0.0", fresh, true, 0, "", "", none, 0},
        {"checked today, newer found", "https://127.0.0.1:%1/xml/3.9.0.0", {{day, kToday}, {found, "3.2.5.138"}},
         true, 0, kToday, "3.2.5.138", menu138, 0},
        {"checked today, own version found", "https://127.0.0.1:%1/xml/3.9.0.0",
         {{day, kToday}, {found, "3.2.5.137"}}, true, 0, kToday, "3.2.5.137", none, 0},
        {"unreadable day", "https://127.0.0.1:%1/xml/3.2.5.137", {{day, "17/12"}}, true, 1, kToday, "", none, 0},
        {"day in the future", "https://127.0.0.1:%1/xml/3.2.5.137", {{day, "2999-01-01"}}, true, 1, kToday, "",
         none, 0},
        {"found earlier, nothing newer today", "https://127.0.0.1:%1/xml/3.2.5.137",
         {{day, "2020-02-02"}, {found, "3.2.5.138"}}, true, 1, kToday, "3.2.5.138", menu138, 0},
        {"found earlier, no answer", "http://127.0.0.1:%1/xml/3.2.5.137", {{day, "2020-02-02"}, {found, "3.2.5.138"}},
         true, 0, "2020-02-02", "3.2.5.138", menu138, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A seed of today's date prevents the request, while an unreadable or future date does
        // not. A newer version found earlier keeps its menu even if today's check brings nothing,
        // but only a version found by this check opens a dialog.
        std::map<QString, QString> seed = row.seed;
        // The port is known only at run time, so the address is filled in here, on a copy of the
        // row's seed.
        seed["Settings/VersionCheckBaseUrl"] = row.base.arg(port);
        NewWindow(seed);
        // Applies to the window just made. In the row that skips it the handshake fails, so the
        // server logs a connection but no request.
        if (row.trusted)
            mainWindow->AddVersionCheckCaCertificate(m_ca);
        if (row.timeoutMs)
            mainWindow->SetVersionCheckTimeout(row.timeoutMs);
        // Exists before the check starts, since a dialog may open as soon as the answer is in.
        DialogRecorder dialogs;
        // The spy stores the signal's argument in a QVariant, which needs the pointer type to be
        // registered.
        qRegisterMetaType<QNetworkReply*>();
    QSignalSpy finished(Manager(), &QNetworkAccessManager::finished);
        mainWindow->CheckForNewVersion();
        // Without a reply object no request was started, as in the rows checked today; waiting for
        // the signal would only run into the 20 seconds.
        if (Manager()->findChildren<QNetworkReply*>().isEmpty()) {
            EXPECT_EQ(finished.count(), 0);
        } else {
            ASSERT_TRUE(finished.wait(20000));
        }
        // Gives the recorder several of its 20 ms rounds and the server time to write its log.
        QTest::qWait(100);
        // Only rows with an upper bound look for the hang-up. The two oversized bodies must be
        // dropped within a second instead of being read on, and the silent server between 1.3 and
        // 10 seconds, given a timeout of 1.5.
        if (row.hangUpBefore > 0) {
            const double after = HangUp();
            EXPECT_GE(after, row.hangUpFrom);
            EXPECT_LT(after, row.hangUpBefore);
        }

        EXPECT_EQ(Count("request", port), row.requests);
        // A failed handshake still reaches the server; a plain http address
        // never makes a connection.
        EXPECT_EQ(Count("connect", port), row.trusted ? row.requests : 1);
        EXPECT_EQ(Count("connect", otherPort), 0);
        // Holds for every row, also the one in which the server answers 401: no request may carry
        // credentials.
        for (const Event& e : ServerLog())
            EXPECT_FALSE(e.authorization) << e.path.toStdString();
        EXPECT_EQ(Setting(day), row.day);
        EXPECT_EQ(Setting(found), row.found);
        EXPECT_EQ(ExtraMenus(), row.menus);
        EXPECT_EQ(dialogs.shown.size(), row.dialogs);
        if (row.dialogs > 0)
            EXPECT_EQ(dialogs.shown.value(0), "New Version Available:\n'Framelace' " + row.found);

        // The menu's entry shows the dialog again, with its own text.
        if (!row.menus.isEmpty()) {
            // The added menu is the last in the bar, and its first entry names the version.
            mainWindow->menuBar()->actions().last()->menu()->actions().first()->trigger();
            EXPECT_EQ(dialogs.shown.mid(row.dialogs), QStringList{"New Version Available:\n'Framelace' " + row.menus[1]});
        }
    }
}

TEST_F(VersionCheckTest, WindowWorksWhileTheServerIsSilent)
{
    NewWindow({{"Settings/VersionCheckBaseUrl", QString("https://127.0.0.1:%1/silent").arg(port)}});
    mainWindow->AddVersionCheckCaCertificate(m_ca);
    // Long enough for the menu, which opens after 300 ms and closes 200 ms later, to come and go
    // while the request is still waiting.
    mainWindow->SetVersionCheckTimeout(1500);
    qRegisterMetaType<QNetworkReply*>();
    QSignalSpy finished(Manager(), &QNetworkAccessManager::finished);
    mainWindow->CheckForNewVersion();

    // Meanwhile a menu opens and closes.
    QMenu* file = mainWindow->findChild<QMenu*>("menuFile");
    bool menuShown = false;
    // These timers fire inside the wait below, which runs the event loop. A check that blocked the
    // window would keep the menu from opening in time.
    QTimer::singleShot(300, file, [&] {
        file->popup(mainWindow->mapToGlobal(QPoint(10, 10)));
        QTimer::singleShot(200, file, [&] {
            menuShown = file->isVisible();
            file->close();
        });
    });
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(menuShown);
}

TEST_F(VersionCheckTest, ClosingTheWindowDropsARunningRequest)
{
    NewWindow({{"Settings/VersionCheckBaseUrl", QString("https://127.0.0.1:%1/silent").arg(port)}});
    mainWindow->AddVersionCheckCaCertificate(m_ca);
    mainWindow->CheckForNewVersion();
    // Waits up to 5 seconds for the request to reach the server; closing the window earlier would
    // leave no running request to drop.
    for (int i = 0; i < 200 && Count("request", port) == 0; ++i)
        QTest::qWait(25);
    ASSERT_EQ(Count("request", port), 1);
    DestroyDocument();
    // The window is gone, so the pointer is cleared to keep later code from using it.
    mainWindow = nullptr;
    // Far sooner than the 30 s timeout.
    const double after = HangUp();
    // HangUp gives -1 if no hang-up was logged, which this bound catches; the next one tells a
    // dropped request from one that timed out.
    EXPECT_GE(after, 0.0);
    EXPECT_LT(after, 5.0);
}

TEST(VersionComparison, NewerOnlyByNumberOfFourParts)
{
    struct Case
    {
        const char* version;
        bool newer;
    };
    const Case cases[] = {
        {"3.2.5.137", false}, {"3.2.5.138", true},  {"3.2.5.136", false}, {"3.2.6.0", true},
        {"3.10.0.0", true},   {"3.3.0", false},     {"4.0.0.0", true},    {"2.99.99.999", false},
        {"03.02.05.0138", true}, {"3.2.5.99999999999999999999", true}, {"", false}, {"3.2.5.x", false},
        {" 3.2.6.0", false},  {"3.2.6.0.1", false}, {"-3.2.6.0", false}, {"3.2.6.0\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::IsNewerVersion(c.version), c.newer) << c.version;
}

} // namespace
