// OxTrackProperties: the modal tag editor of one track or of the
// document's file-level tags.
//
// The form edits a working copy of the shown track's tags, m_trackInfo,
// which the caller applies when exec() returns Accepted (at
// trackInfoFrame(): Previous Track and Next Track move to the neighbouring
// tracks, each time pushing the shown track's changes as an undoable
// "Modify track information" that stays when the dialog is cancelled).
// Single fields or the whole record are pasted from the tags clipboard and
// the record copied to it. The picture is the controller's
// curTrackArtworkData: the dialog shows what it holds, and its cover-art
// commands open, paste and copy pictures through it. In an "aac" or "m4a"
// document the fields only MP3 files hold (album artist, composer, disc,
// copyright) cannot be edited or pasted; with automatic numbering the track
// shows its place in the track list and keeps its own number.
//
// A record's genre that is not one of the list's, and its comment's line
// ends, survive an unchanged form: the genre box then shows no entry and the
// comment box shows every line end as a line feed, but the record keeps
// what it held until the user chooses a genre or edits the comment.
#pragma once

#include "OxTagInfo.h"

#include <QDialog>
#include <QString>
#include <QtGlobal>

class OxFileProperties;
class OxQmlController;
class OxTagProperty;
class QLineEdit;
class QUndoStack;

namespace Ui {
class OxTrackProperties;
}

class OxTrackProperties : public QDialog
{
    Q_OBJECT
public:
    // track is edited in place only through the undo stack; tracks is null
    // for the file-level record, and a track not in tracks has no
    // neighbours. None of the pointers is owned.
    OxTrackProperties(OxQmlController* controller, OxTagProperty* track, OxFileProperties* tracks,
                      QUndoStack* stack, bool autoTrackNumber, const QString& audioType, QWidget* parent = nullptr);
    ~OxTrackProperties() override;

    // The start frame of the track shown last; -1 for none (the file-level
    // record's own).
    qint64 trackInfoFrame() const;

    // The form's contents after exec() returned Accepted.
    OxTagInfo m_trackInfo;

private slots:
    void on_buttonBox_accepted();
    void on_pushButtonCopyAll_clicked();
    void on_pushPasteAll_clicked();
    void on_pasteTitlePushButton_clicked();
    void on_pasteArtistPushButton_clicked();
    void on_pasteAlbumArtistPushButton_clicked();
    void on_pasteComposerPushButton_clicked();
    void on_pasteAlbumPushButton_clicked();
    void on_pasteTrackPushButton_clicked();
    void on_pasteDiscPushButton_clicked();
    void on_pasteYearPushButton_clicked();
    void on_pasteCopyrightPushButton_clicked();
    void on_pasteGenrePushButton_clicked();
    void on_pasteCommentPushButton_clicked();
    void on_openImagePushButton_clicked();
    void on_copyArtworkPushButton_clicked();
    void on_pasteArtworkPushButton_clicked();
    void on_clearImagePushButton_clicked();
    void on_pushButtonPreviousTrack_clicked();
    void on_pushButtonNextTrack_clicked();
    // Enables the paste buttons for what the clipboard holds.
    void ClipboardChanged();
    // Shows the picture of an artwork text and makes it the dialog's.
    void CurTrackArtworkDataChanged(QString text);

private:
    // Fills the form from record; number is the track's place in the track
    // list (0 for none, -1 without a list).
    void loadInfo(OxTagInfo& record, int number);
    // Reads the form into record.
    void saveInfo(OxTagInfo& record);
    // The tags clipboard's record, read as for this document's audio type.
    bool loadFromClipboard(OxTagInfo& record);
    // The clipboard's record, or an empty one.
    OxTagInfo ClipboardRecord();
    // Makes track the shown one and fills the form with its tags.
    void ShowTrack(OxTagProperty* track);
    // Pushes the shown track's changes and shows neighbour; nothing for null.
    void StepTo(OxTagProperty* neighbour);
    // The four fields only MP3 files hold can be edited.
    bool HasMp3OnlyFields() const;
    void SetGenre(const QString& genre);
    void SetComment(const QString& comment);
    void EnableCopyImage();
    // A number of 1 or more, else an empty editor.
    static void SetNumber(QLineEdit* editor, int number);

    const bool m_bAutoTrackNum;
    OxByteArrayPtr m_artwork;
    OxTagProperty* m_pTrack;
    OxFileProperties* m_pTracks;
    QUndoStack* m_pUndoStack;
    const QString m_audioType;
    OxQmlController* m_pController;
    Ui::OxTrackProperties* m_pUi;
    // What the form's genre and comment stand for while the genre box shows
    // no entry and the comment box is unedited.
    QString m_genre;
    QString m_comment;
};
