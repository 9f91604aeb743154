// The controller's options and their settings, the interface colours and
// dark mode, and the screen-density helpers the views scale by.
#include "OxQmlController.h"

#include "OxArchive.h"
#include "OxQmlModel.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// ln 10 / 20: dB per natural-log unit of amplitude.
const double log10over20 = 0.11512925464970228;

// The user's Music folder as a path, without creating it.
QString MusicFolderPath()
{
    // The list can be empty on a platform that names no such place, which is why first() below is
    // reached only after the isEmpty() test.
    const QStringList music = QStandardPaths::standardLocations(QStandardPaths::MusicLocation);
    return music.isEmpty() ? QString() : OxArchive::absoluteFilenamePath(music.first());
}

} // namespace

// The plain setters here hand the member, the new value and the change signal to Store. Where
// something more must follow a change, the setter tests what Store returns.
void OxQmlController::setVolumeIncDec(int steps)
{
    Store(m_volumeIncDec, steps, &OxQmlController::volumeIncDecChanged);
}

void OxQmlController::setVolumeFade(int steps)
{
    Store(m_volumeFade, steps, &OxQmlController::volumeFadeChanged);
}

void OxQmlController::setUseAutoTrackNum(bool use)
{
    // The true result of Store gates updateWidget, so setting the value that is already held does
    // not ask for a redraw.
    if (Store(m_bUseAutoTrackNum, use, &OxQmlController::useAutoTrackNumChanged))
        emit updateWidget();
}

void OxQmlController::setTrackNameFormat(const QString& format)
{
    if (Store(m_trackNameFormat, format, &OxQmlController::trackNameFormatChanged))
        emit updateWidget();
}

// Shared by the open and the save folder: folder is a reference to the member itself, and the two
// signal pointers say which property is speaking. The path signal belongs to Store; the URL signal
// follows only when Store reports a change, so both views of one folder stay in step.
void OxQmlController::SetFolder(QString& folder, const QString& path, FolderSignal pathChanged,
                                UrlSignal urlChanged)
{
    if (Store(folder, path, pathChanged))
        (this->*urlChanged)(QUrl::fromLocalFile(path));
}

// The URL side of the same two properties. The URL is reduced to a local path, because only the
// path is kept; FolderUrl builds the URL again whenever it is asked for.
void OxQmlController::SetFolderUrl(QString& folder, const QUrl& url, FolderSignal pathChanged,
                                   UrlSignal urlChanged)
{
    // The test compares local paths, so two URLs that differ in spelling but give the same path
    // count as equal. A URL that is not a local file gives an empty path, which is a change unless
    // the folder is empty already.
    if (url.toLocalFile() == folder)
        return;
    SetFolder(folder, url.toLocalFile(), pathChanged, urlChanged);
    (this->*urlChanged)(url);
}

QUrl OxQmlController::FolderUrl(const QString& folder)
{
    // An unset folder gives an empty QUrl, which a caller can test with isEmpty().
    return folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder);
}

void OxQmlController::setLastOpenPath(const QString& path)
{
    SetFolder(m_lastOpenPath, path, &OxQmlController::lastOpenPathChanged, &OxQmlController::lastOpenPathUrlChanged);
}

void OxQmlController::setLastSavePath(const QString& path)
{
    SetFolder(m_lastSavePath, path, &OxQmlController::lastSavePathChanged, &OxQmlController::lastSavePathUrlChanged);
}

QUrl OxQmlController::lastOpenPathUrl() const
{
    return FolderUrl(m_lastOpenPath);
}

void OxQmlController::setLastOpenPathUrl(const QUrl& url)
{
    SetFolderUrl(m_lastOpenPath, url, &OxQmlController::lastOpenPathChanged, &OxQmlController::lastOpenPathUrlChanged);
}

QUrl OxQmlController::lastSavePathUrl() const
{
    return FolderUrl(m_lastSavePath);
}

void OxQmlController::setLastSavePathUrl(const QUrl& url)
{
    SetFolderUrl(m_lastSavePath, url, &OxQmlController::lastSavePathChanged, &OxQmlController::lastSavePathUrlChanged);
}

void OxQmlController::setLastOpenFilter(const QString& filter)
{
    Store(m_lastOpenFilter, filter, &OxQmlController::lastOpenFilterChanged);
}

// The signal carries only whether an adjustment is in force, not its size, so going from 2 to 3
// sends true again and a listener must read the property for the number. That bool is also why the
// member is compared and set here by hand.
void OxQmlController::setIconSizeAdjust(int adjust)
{
    if (adjust == m_iconSizeAdjust)
        return;
    m_iconSizeAdjust = adjust;
    emit iconSizeAdjustChanged(adjust != 0);
    // Code_Dp multiplies by this adjustment, so sizes worked out earlier are stale and the views
    // must calculate theirs again.
    emit calcViews();
}

void OxQmlController::setFontSizeAdjust(int adjust)
{
    if (adjust == m_fontSizeAdjust)
        return;
    m_fontSizeAdjust = adjust;
    emit fontSizeAdjustChanged(adjust != 0);
    // Sizes taken from Code_Fp depend on this value, hence the new calculation after the member
    // has been set.
    emit calcViews();
}

void OxQmlController::setUseExternalRecorder(bool use)
{
    Store(m_bUseExternalRecorder, use, &OxQmlController::useExternalRecorderChanged);
}

void OxQmlController::setPromptOnExit(bool prompt)
{
    Store(m_bPromptOnExit, prompt, &OxQmlController::promptOnExitChanged);
}

// Only the wish is stored here. getPaletteColors reads it, so the colours and the dark mode state
// follow the next time CheckIsDarkMode runs.
void OxQmlController::setIsDarkModeOption(bool dark)
{
    Store(m_bIsDarkModeOption, dark, &OxQmlController::isDarkModeOptionChanged);
}

// The number is stored as given. The folding to 0 or 1 is done by readSettings before it calls
// this.
void OxQmlController::setRecordingFormat(int format)
{
    Store(m_recordingFormat, format, &OxQmlController::recordingFormatChanged);
}

void OxQmlController::setRecordStereo(bool stereo)
{
    Store(m_bRecordStereo, stereo, &OxQmlController::recordStereoChanged);
}

void OxQmlController::setRecordingQuality(int quality)
{
    Store(m_recordingQuality, quality, &OxQmlController::recordingQualityChanged);
}

void OxQmlController::setRecordingFrequency(int frequency)
{
    Store(m_recordingFrequency, frequency, &OxQmlController::recordingFrequencyChanged);
}

void OxQmlController::setConvertingFormat(int format)
{
    Store(m_convertingFormat, format, &OxQmlController::convertingFormatChanged);
}

void OxQmlController::setConvertStereo(bool stereo)
{
    Store(m_bConvertStereo, stereo, &OxQmlController::convertStereoChanged);
}

void OxQmlController::setConvertingQuality(int quality)
{
    Store(m_convertingQuality, quality, &OxQmlController::convertingQualityChanged);
}

void OxQmlController::setConvertingFrequency(int frequency)
{
    Store(m_convertingFrequency, frequency, &OxQmlController::convertingFrequencyChanged);
}

// Unlike the other setters, the first call goes through even when the value equals the initial
// one, so that alwaysImportChanged is sent at least once. After that m_bAlwaysImportAssigned is
// true and equal values are ignored.
void OxQmlController::setAlwaysImport(bool always)
{
    if (always == m_bAlwaysImport && m_bAlwaysImportAssigned)
        return;
    m_bAlwaysImportAssigned = true;
    m_bAlwaysImport = always;
    emit alwaysImportChanged(always);
}

void OxQmlController::setOptionDelImageAfterImport(bool remove)
{
    Store(m_bOptionDelImageAfterImport, remove, &OxQmlController::optionDelImageAfterImportChanged);
}

void OxQmlController::setShowIconText(bool show)
{
    Store(m_bShowIconText, show, &OxQmlController::showIconTextChanged);
}

void OxQmlController::setLoopAudio(bool loop)
{
    Store(m_bLoopAudio, loop, &OxQmlController::loopAudioChanged);
}

void OxQmlController::setConvertProgress(int percent)
{
    Store(m_convertProgress, percent, &OxQmlController::convertProgressChanged);
}

void OxQmlController::setConvertProgressText(const QString& text)
{
    Store(m_convertProgressText, text, &OxQmlController::convertProgressTextChanged);
}

// Values go through the setters where there is one, so their change signals reach the views during
// the read. A key that is missing falls back mostly to the member's present value, which leaves
// that option as it was. The keys must match those in writeSettings letter for letter, or an
// option would be lost between runs.
void OxQmlController::readSettings()
{
    QSettings settings;
    // The lambda holds settings by reference and so must not outlive this method.
    const auto value = [&settings](const char* key, const QVariant& fallback) {
        return settings.value(QLatin1String(key), fallback);
    };
    setAlwaysImport(value("Settings/AlwaysImport", m_bAlwaysImport).toBool());
    setOptionDelImageAfterImport(value("Settings/DelImageAfterImport", m_bOptionDelImageAfterImport).toBool());
    // The Music folder is taken as the default only when the key is missing,
    // and only as a path: reading the settings creates no folder.
    if (settings.contains("Settings/lastOpenPath"))
        setLastOpenPath(settings.value("Settings/lastOpenPath").toString());
    else
        setLastOpenPath(MusicFolderPath());
    setLastSavePath(value("Settings/lastSavePath", QString()).toString());
    // The export and convert folders are assigned directly, so no signal tells of them.
    m_lastExportPath = value("Settings/lastExportPath", QString()).toString();
    m_lastConvertPath = value("Settings/lastConvertPath", QString()).toString();
    setLastOpenFilter(value("Settings/lastOpenFilter", m_lastOpenFilter).toString());
    setNavigateBlockSecs(value("Settings/navigateBlockSecs", m_navigateBlockSecs).toDouble());
    setNavigatePageSecs(value("Settings/navigatePageSecs", m_navigatePageSecs).toDouble());
    setUseAutoTrackNum(value("Settings/AutoTrackNum", m_bUseAutoTrackNum).toBool());
    setTrackNameFormat(value("Settings/TrackNameFormat", m_trackNameFormat).toString());
    // The fallback is the fixed zoom 4 and not the current member, so a missing key sets the zoom
    // to 4 whatever it was before.
    setHZoom(value("Settings/HZoom", 4).toInt());
    setDisplayOffset(value("Settings/DisplayOffset", m_displayOffset).toInt());
    setVolumeIncDec(value("Settings/VolumeIncDec", m_volumeIncDec).toInt());
    setVolumeFade(value("Settings/VolumeFade", m_volumeFade).toInt());
    setLoopAudio(value("Settings/LoopAudio", m_bLoopAudio).toBool());
    setShowIconText(value("Settings/ShowIconText", m_bShowIconText).toBool());
    setIconSizeAdjust(value("Settings/IconSizeAdjust", m_iconSizeAdjust).toInt());
    setFontSizeAdjust(value("Settings/FontSizeAdjust", m_fontSizeAdjust).toInt());
    setUseExternalRecorder(value("Settings/UseExternalRecorder", m_bUseExternalRecorder).toBool());
    setPromptOnExit(value("Settings/PromptOnExit", m_bPromptOnExit).toBool());
    setIsDarkModeOption(value("Settings/IsDarkModeOption", m_bIsDarkModeOption).toBool());
    // Any stored number other than 0 becomes 1, so a 3 in the settings is read as 1. Text that is
    // no number gives 0 from toInt() and stays 0. The converting format below is folded the same
    // way.
    setRecordingFormat(value("Settings/RecordingFormat", m_recordingFormat).toInt() == 0 ? 0 : 1);
    setRecordStereo(value("Settings/RecordStereo", m_bRecordStereo).toBool());
    setRecordingQuality(value("Settings/RecordingQuality", m_recordingQuality).toInt());
    setRecordingFrequency(value("Settings/RecordingFrequency", m_recordingFrequency).toInt());
    setConvertingFormat(value("Settings/ConvertingFormat", m_convertingFormat).toInt() == 0 ? 0 : 1);
    setConvertStereo(value("Settings/ConvertStereo", m_bConvertStereo).toBool());
    setConvertingQuality(value("Settings/ConvertingQuality", m_convertingQuality).toInt());
    setConvertingFrequency(value("Settings/ConvertingFrequency", m_convertingFrequency).toInt());
    setRecentFiles(value("Settings/recentFileList", QStringList()).toStringList());
}

// The members are written as they stand, with no check for changes. The default QSettings object
// is opened under the application's own organization and name, so these keys land where
// readSettings looks for them.
void OxQmlController::writeSettings()
{
    QSettings settings;
    settings.setValue("Settings/lastOpenPath", m_lastOpenPath);
    settings.setValue("Settings/lastSavePath", m_lastSavePath);
    settings.setValue("Settings/lastExportPath", m_lastExportPath);
    settings.setValue("Settings/lastConvertPath", m_lastConvertPath);
    settings.setValue("Settings/lastOpenFilter", m_lastOpenFilter);
    settings.setValue("Settings/navigateBlockSecs", m_navigateBlockSecs);
    settings.setValue("Settings/navigatePageSecs", m_navigatePageSecs);
    settings.setValue("Settings/AutoTrackNum", m_bUseAutoTrackNum);
    settings.setValue("Settings/TrackNameFormat", m_trackNameFormat);
    settings.setValue("Settings/Ceiling", m_ceiling);
    settings.setValue("Settings/Floor", m_floor);
    settings.setValue("Settings/HZoom", m_hZoom);
    settings.setValue("Settings/DisplayOffset", m_displayOffset);
    settings.setValue("Settings/VolumeIncDec", m_volumeIncDec);
    settings.setValue("Settings/VolumeFade", m_volumeFade);
    settings.setValue("Settings/LoopAudio", m_bLoopAudio);
    settings.setValue("Settings/ShowIconText", m_bShowIconText);
    settings.setValue("Settings/IconSizeAdjust", m_iconSizeAdjust);
    settings.setValue("Settings/FontSizeAdjust", m_fontSizeAdjust);
    settings.setValue("Settings/UseExternalRecorder", m_bUseExternalRecorder);
    settings.setValue("Settings/PromptOnExit", m_bPromptOnExit);
    settings.setValue("Settings/IsDarkModeOption", m_bIsDarkModeOption);
    settings.setValue("Settings/RecordingFormat", m_recordingFormat);
    settings.setValue("Settings/RecordStereo", m_bRecordStereo);
    settings.setValue("Settings/RecordingQuality", m_recordingQuality);
    settings.setValue("Settings/RecordingFrequency", m_recordingFrequency);
    settings.setValue("Settings/ConvertingFormat", m_convertingFormat);
    settings.setValue("Settings/ConvertStereo", m_bConvertStereo);
    settings.setValue("Settings/ConvertingQuality", m_convertingQuality);
    settings.setValue("Settings/ConvertingFrequency", m_convertingFrequency);
    settings.setValue("Settings/AlwaysImport", m_bAlwaysImport);
    settings.setValue("Settings/DelImageAfterImport", m_bOptionDelImageAfterImport);
    settings.setValue("Settings/recentFileList", m_recentFiles);
}

void OxQmlController::resetUIWarnings()
{
    // Removing a group name takes every key below it. Warnings/ShowSaveProjWarnDlg is one of them,
    // so the notice in actionSaveProjectAsImpl comes back, since its default is true.
    QSettings().remove("Warnings");
}

// Four steps double the amplitude, so one step is about 1.5 dB.
QString OxQmlController::getdBTextString(int steps) const
{
    // The steps become a factor, 2 to the power steps / 4, and the factor's natural logarithm is
    // divided by ln 10 / 20. With steps = 4 the factor is 2, 0.6931 / 0.1151 is 6.02 and the text
    // is "6.0 dB"; -4 gives "-6.0 dB" and 0 gives "0.0 dB".
    const double dB = std::log(std::pow(2.0, steps * 0.25)) / log10over20;
    return QStringLiteral("%1 dB").arg(dB, 0, 'f', 1);
}

void OxQmlController::setUiWindowColor(const QColor& color)
{
    Store(m_uiWindowColor, color, &OxQmlController::uiWindowColorChanged);
}

void OxQmlController::setUiTextColor(const QColor& color)
{
    Store(m_uiTextColor, color, &OxQmlController::uiTextColorChanged);
}

// Both results are written through the references; the method changes nothing in the controller.
void OxQmlController::getPaletteColors(QColor& window, QColor& text) const
{
    const QPalette palette = QGuiApplication::palette();
    text = palette.color(QPalette::WindowText);
    window = palette.color(QPalette::Window);
    // A light palette is turned dark by exchanging its two colours, and only when the option asks
    // for it. Black text (value 0) on white (255) becomes white on black, while a palette whose
    // text is already the brighter one is left alone, as a swap would turn it light.
    if (m_bIsDarkModeOption && text.value() <= window.value())
        std::swap(window, text);
}

// The palette passed in is ignored and the application's palette is read afresh, with the dark
// mode option applied to it.
void OxQmlController::CheckIsDarkMode(const QPalette&)
{
    if (!g_controller)
        return;
    QColor window, text;
    getPaletteColors(window, text);
    // The two colours are stored before the mode, so that whoever reacts to isDarkModeChanged
    // reads colours that already match it.
    setUiWindowColor(window);
    setUiTextColor(text);
    // Dark means text brighter than its background. Equal values count as light.
    setIsDarkMode(text.value() > window.value());
}

void OxQmlController::setIsDarkMode(bool dark)
{
    if (dark == m_bIsDarkMode)
        return;
    // The member must change before the signals go out, because dmDir() is worked out from it.
    m_bIsDarkMode = dark;
    emit isDarkModeChanged(dark);
    emit dmDirChanged(dmDir());
    RaiseCalcViews();
}

// The value is a directory prefix with its slash included, and is empty in light mode, so it can
// be joined to a path in either mode without a test.
QString OxQmlController::dmDir() const
{
    return m_bIsDarkMode ? QStringLiteral("+dm/") : QString();
}

QColor OxQmlController::darkModeColor(QColor color) const
{
    if (!m_bIsDarkMode)
        return color;
    // Hue and saturation stay and the lightness is mirrored: 0.2 becomes 0.8, black becomes white
    // and 0.5 is unchanged. Alpha is set to 1.0, so a translucent colour comes back opaque. The
    // last step returns to the colour model the argument came in.
    return QColor::fromHslF(color.hslHueF(), color.hslSaturationF(), 1.0 - color.lightnessF(), 1.0)
        .convertTo(color.spec());
}

void OxQmlController::setScreenDevicePixelRatio(double ratio)
{
    Store(m_screenDevicePixelRatio, ratio, &OxQmlController::screenDevicePixelRatioChanged);
}

// The argument is not used; it lets a screen's density signal be handled here, while the value
// itself is measured again by GetScreenPixelDensity. calcViews goes out even if the density turns
// out the same.
void OxQmlController::recalcScreenPixelDensity(double)
{
    Store(m_screenPixelDensity, GetScreenPixelDensity(), &OxQmlController::screenPixelDensityChanged);
    emit calcViews();
}

// The screen handed over is ignored too, as the density is measured on the primary screen.
void OxQmlController::recalcScreenPixelDensity2(QScreen*)
{
    recalcScreenPixelDensity();
}

// Returns the highest ratio met so far, not that of the painter at hand: after one painter with
// ratio 2, a later one with ratio 1 still gets 2. A null painter, or one without a device, just
// reads the kept value.
int OxQmlController::OxDevicePixelRatio(QPainter* painter)
{
    if (painter && painter->device()) {
        const int ratio = painter->device()->devicePixelRatio();
        if (ratio > m_nKeptDevicePixelRatio) {
            m_nKeptDevicePixelRatio = ratio;
            // Sent only when the ratio grows, so repeated painting on the same device does not
            // keep asking for new calculations.
            emit calcViews();
        }
    }
    return m_nKeptDevicePixelRatio;
}

// Besides returning the ratio, this stores it in the controller, which raises the property's
// signal on a change. A null controller gives 1.0.
double OxQmlController::OxScreenDevicePixelRatio(OxQmlController* controller)
{
    if (!controller)
        return 1.0;
    double ratio = 1.0;
    // With a widget as the controller's parent the ratio stays 1.0. Otherwise the first top-level
    // window decides, and the primary screen only while there is no window yet.
    if (!qobject_cast<QWidget*>(controller->parent())) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        if (!windows.isEmpty())
            ratio = windows.first()->devicePixelRatio();
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            ratio = screen->devicePixelRatio();
    }
    controller->setScreenDevicePixelRatio(ratio);
    return ratio;
}

double OxQmlController::PixelDensity(double physicalDpi, double logicalDpi, double widthMm, double heightMm)
{
    const double dpi = std::max(physicalDpi, logicalDpi);
    // A screen that reports no physical size can yield a zero or infinite dpi. This must be tested
    // first, since the next fallback returns dpi itself.
    if (dpi == 0 || std::isinf(dpi))
        return 160;
    if (widthMm == 0 || heightMm == 0 || std::isinf(widthMm) || std::isinf(heightMm))
        return dpi;
    // The longer side in millimetres is held between 100 and 250, so tiny or huge screens cannot
    // push the factor past its ends.
    const double size = std::min(250.0, std::max(100.0, std::max(widthMm, heightMm)));
    // The factor runs from 0.75 at 100 mm to 1.5 at 250 mm. A 96 dpi screen 340 mm wide counts as
    // 250, so 96 * 0.75 * sqrt(4) gives 144.
    return dpi * 0.75 * std::sqrt(1 + 0.02 * (size - 100));
}

double OxQmlController::GetScreenPixelDensity()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 160;
    return PixelDensity(screen->physicalDotsPerInch(), screen->logicalDotsPerInch(), screen->physicalSize().width(),
                        screen->physicalSize().height());
}

// An adjustment of 5 enlarges by 10 percent, one of -5 shrinks by only 5 percent. The product is
// cut to a whole number, not rounded: density 144, adjust 0, base 160 and x 24 give 21.6, so 21.
int OxQmlController::ScaledSize(double density, int adjust, double base, double x)
{
    const double factor = 1 + adjust / 5.0 * (adjust >= 0 ? 0.1 : 0.05);
    return int(density * factor / base * x);
}

// With density 160 and no adjustment, x comes back as it is, apart from its fraction. It works
// before a controller exists, with an adjustment of 0, and measures the screen on every call
// instead of using the stored density.
int OxQmlController::Code_Dp(double x)
{
    return ScaledSize(GetScreenPixelDensity(), g_controller ? g_controller->iconSizeAdjust() : 0, 160, x);
}

int OxQmlController::Code_Fp(double x)
{
    // The base of 100 makes these sizes larger than those of Code_Dp for the same x: at density
    // 144 an x of 10 gives 14 here and 9 there.
    return ScaledSize(GetScreenPixelDensity(), g_controller ? g_controller->fontSizeAdjust() : 0, 100, x);
}

QString OxQmlController::GetDialogStyleString()
{
    // Each arg() fills every place holding the lowest number left, so the order of the calls below
    // must follow %1 to %7. %1 is used for all borders and is always 0. The font sizes also come
    // from Code_Dp and thus follow the icon adjustment.
    return QStringLiteral("QCheckBox {font-size: %7px; border: %1px;spacing: %6px;} QCheckBox::indicator "
                          "{width: %5px; height: %5px; } QLabel {font-size: %2px; border: %1px; } QLineEdit "
                          "{font-size: %2px; border: %1px; } QComboBox {font-size: %2px; border: %1px; min-width: "
                          "%2px; min-height: %3px; } QComboBox::drop-down {border: %1px; min-width: %2px; "
                          "min-height: %4px; } ")
        .arg(Code_Dp(0))
        .arg(Code_Dp(24))
        .arg(Code_Dp(80))
        .arg(Code_Dp(82))
        .arg(Code_Dp(20))
        .arg(Code_Dp(14))
        .arg(Code_Dp(20));
}
