// The members a touch interface binds to: notices, its own message box,
// the search result, the action-edit mode and the application's state.
#include "OxQmlController.h"

#include "OxAudioFragmentList.h"
#include "OxAudioItem.h"
#include "OxMessageBox.h"
#include "OxQmlModel.h"

#include <QSettings>

// Set before the controller's change signal goes out, so a slot that reads this global already
// sees the new mode.
bool g_isActionEditMode = false;

void OxQmlController::setToastMessage(const QString& message)
{
    Store(m_toastMessage, message, &OxQmlController::toastMessageChanged);
}

void OxQmlController::setDelProjFileName(const QString& name)
{
    Store(m_delProjFileName, name, &OxQmlController::delProjFileNameChanged);
}

void OxQmlController::setAppStorageRoot(const QUrl& root)
{
    Store(m_appStorageRoot, root, &OxQmlController::appStorageRootChanged);
}

// Filtered afresh on every read from the current items and search text; nothing is cached here.
QVariant OxQmlController::searchResults() const
{
    return QVariant::fromValue(SearchAudioItems(m_searchItems, m_searchText));
}

// Keeps the items whose artist, album or title contains the text, in their original order. An
// empty text matches every item. The result points to the same objects and makes no copies.
QList<QObject*> OxQmlController::SearchAudioItems(const QList<OxAudioItem*>& items, const QString& text)
{
    QList<QObject*> found;
    for (OxAudioItem* item : items)
        if (item->artist().contains(text, Qt::CaseInsensitive) || item->album().contains(text, Qt::CaseInsensitive)
            || item->title().contains(text, Qt::CaseInsensitive))
            found.append(item);
    return found;
}

// An assigned value is dropped, because searchResults derives its value from the items and the
// text.
void OxQmlController::setSearchResults(const QVariant&)
{
}

void OxQmlController::setShareStatistics(bool share)
{
    Store(m_bShareStatistics, share, &OxQmlController::shareStatisticsChanged);
}

// The project title is refreshed only when the mode really changes, and only if there is a model.
void OxQmlController::setIsActionEditMode(bool mode)
{
    g_isActionEditMode = mode;
    if (!Store(m_bIsActionEditMode, mode, &OxQmlController::isActionEditModeChanged))
        return;
    if (OxQmlModel* m = model())
        m->setProjectTitle();
}

void OxQmlController::setMsgBoxFixTitle(const QString& title)
{
    Store(m_msgBoxFixTitle, title, &OxQmlController::msgBoxFixTitleChanged);
}

void OxQmlController::setMsgBoxFixText(const QString& text)
{
    Store(m_msgBoxFixText, text, &OxQmlController::msgBoxFixTextChanged);
}

void OxQmlController::setMsgBoxFixButtons(int buttons)
{
    Store(m_msgBoxFixButtons, buttons, &OxQmlController::msgBoxFixButtonsChanged);
}

void OxQmlController::setMsgBoxFixVisible(bool visible)
{
    Store(m_bMsgBoxFixVisible, visible, &OxQmlController::msgBoxFixVisibleChanged);
}

void OxQmlController::msgBoxFixFinished(int value)
{
    m_msgBoxFixResult = value;
}

// Asks either an Ok/Cancel warning or a Yes/No question, with the agreeing button as the default.
// Both agreeing buttons give true, so callers need not know which pair was shown.
bool OxQmlController::messageBoxWarningInfo(const QString& message, bool isWarningOkCancel)
{
    const int button =
        isWarningOkCancel
            ? OxMessageBox::warning(m_pParentWidget, g_applicationName, message, QMessageBox::Ok | QMessageBox::Cancel,
                                    QMessageBox::Ok)
            : OxMessageBox::information(m_pParentWidget, g_applicationName, message,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return button == QMessageBox::Ok || button == QMessageBox::Yes;
}

// Takes the same path as a suspend reported by the system, so the timer stops and the settings are
// written in the same way.
void OxQmlController::actionSuspend()
{
    appStateChanged(Qt::ApplicationSuspended);
}

// Maps Android permission names to the reasons shown for them. The texts are translated when this
// runs, so a translator installed later does not change them.
void OxQmlController::LoadPermissionsMessages()
{
    m_permissionsMessages.insert(QStringLiteral("android.permission.READ_EXTERNAL_STORAGE"), tr("read audio files"));
    m_permissionsMessages.insert(QStringLiteral("android.permission.WRITE_EXTERNAL_STORAGE"),
                                 tr("export edited audio files"));
    m_permissionsMessages.insert(QStringLiteral("android.permission.RECORD_AUDIO"), tr("record audio for editing"));
    m_permissionsMessages.insert(QStringLiteral("android.permission.WAKE_LOCK"),
                                 tr("allow recording while screen is locked"));
}

// Runs the timer only while the application is active, and saves the settings and position when it
// becomes inactive or suspended. The hidden state stops the timer but saves nothing.
void OxQmlController::appStateChanged(Qt::ApplicationState state)
{
    m_appState = state;
    if (state == Qt::ApplicationActive) {
        m_timer.start(50);
        // The views redraw the position the interface comes back to.
        const qint64 pos = qint64(m_dblScrollFrame);
        SetFramesScrollPosition(double(pos));
        emit playPositionChangedViewUpdate(double(pos), 0, 0);
    } else {
        m_timer.stop();
    }
    if (state != Qt::ApplicationSuspended && state != Qt::ApplicationInactive)
        return;
    // While IsMoving holds, the settings and the position are left unwritten and the countdown is
    // not reset.
    if (IsMoving())
        return;
    // What a suspended process could lose.
    writeSettings();
    const qint64 total = TotalFrames();
    QSettings settings;
    // A position of -1 records that no audio was open, which sets it apart from a document left at
    // frame 0.
    settings.setValue(QStringLiteral("Settings/suspendedProjectScrollPos"),
                      total > 0 ? double(qint64(m_dblScrollFrame)) : -1.0);
    // QSettings otherwise writes at a later moment, which a suspended process may never reach.
    settings.sync();
    // Saving the document for a later resume has nothing to do here.
    m_nSuspendCountdown = 0;
}
