// The window's own options, geometry and tool-bar looks between runs.
#include "MainWindow.h"

#include "OxFrameEditForm.h"
#include "ui_MainWindow.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <iterator>

namespace {

// The first-run size, and the margin left on a smaller screen.
constexpr int DefaultWidth = 1280;
constexpr int DefaultHeight = 778;
constexpr int ScreenMargin = 100;

// Ties a tool bar to the two keys of its looks. Reading and writing both go through this table, so
// a key name cannot differ between them.
struct ToolBarKeys
{
    QToolBar* Ui::MainWindow::*bar;
    const char* large;
    const char* text;
};

// In the order the looks are written; the effects tool bar's visibility is
// written between Media and Effects.
const ToolBarKeys kToolBars[] = {
    {&Ui::MainWindow::mainToolBar, "Settings/LargeMainToolbar", "Settings/TextMainToolbar"},
    {&Ui::MainWindow::mediaToolBar, "Settings/LargeMediaToolbar", "Settings/TextMediaToolbar"},
    {&Ui::MainWindow::effectsToolBar, "Settings/LargeEffectsToolbar", "Settings/TextEffectsToolbar"},
    {&Ui::MainWindow::editToolBar, "Settings/LargeEditToolbar", "Settings/TextEditToolbar"},
    {&Ui::MainWindow::optionsToolBar, "Settings/LargeOptionsToolbar", "Settings/TextOptionsToolbar"},
};

// What restoring a geometry record needs of it: the window's normal
// geometry (inner rectangle), the screen it was on and its state, in the
// form QWidget::saveGeometry writes (format versions 1 to 3).
struct GeometryRecord
{
    // A default QRect is invalid, so a record that was never filled fails the validity test in
    // ReadGeometryRecord.
    QRect normal;
    // An index into the list of screens at the time of saving; it may be out of range now.
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
};

// False for empty, cut-off or foreign bytes. The record may then be partly filled and must not be
// used.
bool ReadGeometryRecord(const QByteArray& bytes, GeometryRecord& record)
{
    QDataStream stream(bytes);
    // Fixes how the rectangles are encoded to the form saveGeometry uses, whichever Qt version is
    // running.
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    // Read only to move the stream on to the normal geometry; its value is not used.
    QRect frame;
    stream >> magic >> major >> minor >> frame >> record.normal >> record.screen >> record.maximized
        >> record.fullScreen;
    // A read error stays in the stream's status, so one test after the whole chain covers each
    // field. Fields that follow the full-screen flag in the record are left unread.
    return stream.status() == QDataStream::Ok && magic == 0x1D9D0CB && major >= 1 && major <= 3
        && record.normal.isValid();
}

} // namespace

// smallSize counts only when large is false. The 32 is also what the Preferences dialog and
// writeSettings test for, so a different large size must be changed there too, and a smallSize of
// 32 would be saved as large.
void MainWindow::ApplyToolBarLooks(QToolBar* bar, bool large, bool text, int smallSize)
{
    const int size = large ? 32 : smallSize;
    bar->setIconSize(QSize(size, size));
    bar->setToolButtonStyle(text ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void MainWindow::readSettings(bool restoreGeometry)
{
    QSettings settings;
    m_bPlaySelUsingSpace = settings.value(QStringLiteral("Settings/playSelUsingSpace"), false).toBool();
    m_bShowPopupGuides = settings.value(QStringLiteral("Settings/showPopupGuides"), true).toBool();

    settings.beginGroup(QStringLiteral("MainWindow"));
    // Serves only as a sign that the window has been saved before; the stored numbers themselves
    // are not applied.
    QSize size = settings.value(QStringLiteral("Settings/size"), QSize(0, 0)).toSize();
    // "Settings/pos" is not read back: the geometry record holds the position.
    if (size.height() == 0) {
        // Never closed before: a default size that fits the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Each side is reduced on its own. A 1024 by 768 screen gives 924 by 668, while one of
        // 1280 by 720 keeps the full width and gives 1280 by 620.
        size = QSize(DefaultWidth, DefaultHeight);
        if (screen.width() < DefaultWidth)
            size.setWidth(screen.width() - ScreenMargin);
        if (screen.height() < DefaultHeight)
            size.setHeight(screen.height() - ScreenMargin);
        resize(size);
    } else {
        // An empty QSize is -1 by -1, so the height test below chooses the stored geometry instead
        // of the default size.
        size = QSize();
    }
    // The group must end here: the geometry, state and tool-bar keys are stored without the
    // MainWindow prefix.
    settings.endGroup();

    if (restoreGeometry) {
        if (size.height() > 0) {
            resize(size);
        } else {
            const QByteArray record = settings.value(QStringLiteral("Settings/mainWindowGeometry")).toByteArray();
            // The window's own reading of the record is tried only if Qt refuses it. The flag is
            // set when either succeeded.
            m_fitToScreenWhenShown = QMainWindow::restoreGeometry(record) || RestoreFittedGeometry(record);
        }
        // The version number 0 must equal the one given to saveState, or Qt rejects the record and
        // leaves the layout alone. An empty record is rejected too.
        restoreState(settings.value(QStringLiteral("Settings/mainWindowState1_1")).toByteArray(), 0);
    }

    // A missing key counts as true, so without stored looks the bars get 32-pixel icons with text
    // under them.
    bool large[std::size(kToolBars)];
    for (size_t i = 0; i < std::size(kToolBars); ++i)
        large[i] = m_settings.value(QLatin1String(kToolBars[i].large), true).toBool();
    for (size_t i = 0; i < std::size(kToolBars); ++i)
        ApplyToolBarLooks(m_ui->*kToolBars[i].bar, large[i],
                          m_settings.value(QLatin1String(kToolBars[i].text), true).toBool(), 20);

    m_ui->widgetFrameView->CalcViews();
    m_ui->widgetFrameView->TrackInfoUpdated();
}

// Shrinks first, then shifts. On an available area of 1920 by 1040 at the origin, a 1280 by 778
// frame at (1800, 900) keeps its size and moves to (640, 262).
QRect MainWindow::FitIntoScreen(const QRect& frame, const QRect& available)
{
    if (available.isEmpty() || available.contains(frame))
        return frame;
    // Bounding the size first keeps the upper limit of both clamps from falling below the lower
    // one, which std::clamp requires.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    // QRect's right() is the last column inside, hence the added 1; bottom() below works the same
    // way.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted;
}

// Returns false with the window untouched if the record cannot be read or there is no screen at
// all.
bool MainWindow::RestoreFittedGeometry(const QByteArray& bytes)
{
    GeometryRecord record;
    if (!ReadGeometryRecord(bytes, record))
        return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A screen that has since been removed leaves its index out of range, and the primary screen
    // stands in.
    QScreen* screen = record.screen >= 0 && record.screen < screens.size() ? screens[record.screen]
                                                                          : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // Set before the state, so that a maximized window has this rectangle to return to.
    setGeometry(FitIntoScreen(record.normal, screen->availableGeometry()));
    // Only the maximized and full-screen bits are replaced; other state bits stay as they are.
    Qt::WindowStates state = windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen);
    if (record.maximized)
        state |= Qt::WindowMaximized;
    if (record.fullScreen)
        state |= Qt::WindowFullScreen;
    setWindowState(state);
    return true;
}

void MainWindow::FitToScreen()
{
    const QRect frame = frameGeometry();
    // The screen under the centre is preferred, then the one under the top left corner. screenAt
    // gives null for a point outside all screens, as when the window was left on a removed one.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect fitted = FitIntoScreen(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    // The frame (title bar and borders, where already known) stays around
    // the inner rectangle.
    move(fitted.topLeft());
    // resize() takes the inner size, so the borders are subtracted. A 1296 by 817 frame around
    // 1280 by 778 has 16 by 39 of border; fitted to 1200 by 800, the inner size becomes 1184 by
    // 761.
    resize(fitted.size() - (frame.size() - size()));
}

void MainWindow::writeSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("Settings/playSelUsingSpace"), m_bPlaySelUsingSpace);
    settings.setValue(QStringLiteral("Settings/showPopupGuides"), m_bShowPopupGuides);
    settings.beginGroup(QStringLiteral("MainWindow"));
    // readSettings takes a non-zero height here as proof of an earlier save and then relies on the
    // geometry record below.
    settings.setValue(QStringLiteral("Settings/size"), size());
    settings.setValue(QStringLiteral("Settings/pos"), pos());
    settings.endGroup();
    settings.setValue(QStringLiteral("Settings/mainWindowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("Settings/mainWindowState1_1"), saveState(0));

    for (const ToolBarKeys& keys : kToolBars) {
        const QToolBar* bar = m_ui->*keys.bar;
        if (bar == m_ui->effectsToolBar)
            m_settings.setValue(QStringLiteral("Settings/ShowEffectsToolbar"), bar->isVisibleTo(this));
        // Only large or small is kept, not the pixel size.
        m_settings.setValue(QLatin1String(keys.large), bar->iconSize().height() == 32);
        m_settings.setValue(QLatin1String(keys.text), bar->toolButtonStyle() != Qt::ToolButtonIconOnly);
    }
    // Both objects address the same store; the program may end right after.
    m_settings.sync();
    settings.sync();
}
