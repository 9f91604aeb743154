// The guide list of the guided tour: its fixed texts, how it is filled and
// which guide comes next.
#include "OxGuideDialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>

// One list shared by the whole class, because it is a static member. It starts empty,
// AddMessages() fills it through AppendMessage(), and NextDisplayMessage() reads it. AddMessages()
// therefore has to run before the first guide is asked for: with an empty list
// NextDisplayMessage() returns an empty string, the same answer as when every guide has been
// shown. Nothing here locks the list, so filling and reading belong on the same thread.
QList<OxGuideMessage> OxGuideDialog::m_guideMessages;

namespace {

// What fills a guide's "%1" placeholders.
enum class Fill { None, AppName, OptionsName, ExtendKey };

// One row of the guide table, in untranslated form. The strings are plain literals because the
// table is static data, set up independently of any installed translator; QT_TRANSLATE_NOOP only
// marks them for extraction and leaves them as they are. AddMessages() later turns each row into
// an OxGuideMessage with translated and filled texts. The English wording doubles as the lookup
// key for its translation, so editing a literal detaches the existing translations until they are
// updated.
struct GuideSource
{
    // Becomes the tail of the settings key that records a guide as shown, so it must be unique and
    // stay stable. Renaming "crop", for example, would make that guide count as unshown for users
    // who have already seen it, and two rows with one id would share a single flag. It is
    // converted with fromLatin1() and is not translated.
    const char* id;
    // Copied unchanged into the message. Only the first row, "welcome", uses OxGuideWelcome; the
    // others use OxGuideNormal.
    OxGuideMessages::OxGuideType type;
    // A row has one filler for all three of its texts, so "%1" must mean the same thing in title,
    // text and more. Not every text has to use it: in "play_sel" only the more text holds the
    // placeholder, while in "options" both the title and the text do. A row whose texts gain a
    // "%1" needs a value other than None here, or the placeholder is replaced by an empty string.
    Fill fill;
    // Translated and filled like the other texts. The title of "options" is nothing but "%1", so
    // it becomes exactly the dialog name given to AddMessages().
    const char* title;
    // Holds a "#more" link exactly in those rows that also have a more text: "open", "play_sel"
    // and "track_start_end". Keep the two together when editing a row, since the link is what
    // unfolds the extra text. Adjacent literals are joined into one string before the translation
    // lookup, so all paragraphs of a guide form a single translation entry.
    const char* text;
    // nullptr when there is nothing to unfold; Translated() turns that into an empty string, so
    // the finished message needs no separate flag.
    const char* more;
};

// In display order.
const GuideSource kGuides[] = {
    {"welcome", OxGuideMessages::OxGuideWelcome, Fill::AppName,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Welcome to '%1'"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>Thank you for using <b>'%1'</b>.  If you need help at any stage you can view the online manual in PDF format using the indicated button.</p>"
                       "<p>You will also be guided by these popup guides along the way which will show you how to quickly use the various commands available.</p>"
                       "<p>We hope you enjoy using this app, have fun!</p>"),
     nullptr},
    {"options", OxGuideMessages::OxGuideNormal, Fill::OptionsName,
     QT_TRANSLATE_NOOP("OxGuideDialog", "%1"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>In the <b>%1</b> dialog you will see the various settings available. You can also turn on or off these popup guides there if you wish.</p>"
                       "<p>You can also stop these popup guides at any time by pressing the square stop button below or continue with the next help by pressing the triangular next button below.</p>"),
     nullptr},
    {"open", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Open Audio File or Project"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>Click on the <b>Open</b> toolbar button (as indicated) to open an audio file of your choice.</p>"
                       "<p>You can also open a saved audio project containing a list of previous edits. <a href='#more'><span style='text-decoration: underline; color:#0000ff;'>More...</span></a></p>"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The open file browser will be displayed and you can select audio projects or audio files of type MP3 and AAC*. Supported file extensions are <b>.mp3</b> for MP3 audio files, <b>.aac</b> for AAC ADTS audio files, <b>.m4a</b> for AAC MPEG-4 Audio Files, <b>.m4b</b> for AAC MPEG-4 Audio Books, <b>.m4r</b> for AAC MPEG-4 Ringtones and <b>.mp4</b> for extracting AAC audio from an MPEG-4 movie file.</p>"
                       "<p><b>*</b>AAC profiles other than LC are not currently supported. AAC audio files that are protected using Digital rights management (DRM) or other means are also not supported.</p>")},
    {"play_pause", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Play and Pause"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can start to play the loaded audio by using the <b>Play</b> command.</p>"
                       "<p>This will start playing from the current play position (the vertical red arrow).</p>"
                       "<p>You can also use the 'space bar' on the keyboard to toggle playing and pausing audio.</p>"),
     nullptr},
    {"play_sel", OxGuideMessages::OxGuideNormal, Fill::OptionsName,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Play the Current Selection"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can play just the currently selected audio by pressing the <b>Play Selection</b> button.</p>"
                       "<p>However, you must first stop any currently playing audio to enable the 'Play Selection' command and also have some audio selected.  <a href='#more'><span style='text-decoration: underline; color:#0000ff;'>More tips:...</span></a></p>"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can also default to playing the current selection when the 'space bar' key is pressed using the 'Play selection using space bar' option in the <b>%1</b> dialog under the 'Appearance/UI' tab.</p>")},
    {"playback_vol", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Playback Volume"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can adjust the playback volume using the volume slider as indicated.</p>"
                       "<p>(this does not affect the volume of the exported audio files).</p>"),
     nullptr},
    {"playback_pitch", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Playback Pitch"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can adjust the playback pitch in semitones by using the pitch slider as indicated.</p>"
                       "<p>(this does not affect the pitch of the exported audio files but the pitch can be changed when using the 'Convert ...' feature).</p>"),
     nullptr},
    {"playback_tempo", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Playback Tempo"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can speed up or slow down the playback tempo by adjusting the tempo slider as indicated.</p>"
                       "<p>(this does not affect the tempo of the exported audio files but the tempo can be changed when using the 'Convert ...' feature).</p>"),
     nullptr},
    {"record", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Recording Audio"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can record your own audio from a microphone or audio interface using the <b>Record</b> button as shown.</p>"
                       "<p>Audio is recorded directly to either AAC or MP3 format files.</p>"),
     nullptr},
    {"audio_display", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Audio Display"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>Once you have opened an audio file you will see the audio volume displayed as vertical bars over time.</p>"),
     nullptr},
    {"current_play_pos", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Current Play Position"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The Current Play Position (as shown by the red vertical arrow) shows where the audio will start playing when the <b>Play</b> command is used.</p>"
                       "<p>It is also used in conjunction with the selection buttons and track buttons to mark the position of selected audio and the start and end of tracks.</p>"),
     nullptr},
    {"audio_time_ruler", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Scrolling Audio"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can scroll the audio display left and right, relative to the current play position by clicking with the left mouse button and dragging the time ruler as indicated.</p>"
                       "<p>When playing audio dragging the time ruler will 'scrub' the audio (i.e. continually play the audio for new positions)."),
     nullptr},
    {"audio_map_ruler", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Audio Map View"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The audio map view (as indicated) will show the entire audio project as a zoomed out view including the selected audio.</p>"
                       "<p>You can click anywhere on this map view to jump to the same time position in the main audio display.</p>"
                       "<p>When playing audio dragging the mouse over the map view will 'scrub' the audio (i.e. continually play the audio for new positions)."),
     nullptr},
    {"sel_start", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Selection Start"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>To edit your audio file you will first need to select a range of audio that you want to edit which can be done using the <b>Selection start</b> and <b>Selection end</b> buttons.</p>"
                       "<p>After scrolling the audio display to the desired start position you can simply press <b>Selection start</b> to mark the start of the selection and then scroll to where you want to end the selection.</p>"),
     nullptr},
    {"sel_end", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Selection End"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>When you have scrolled to the desired end point for the selection you can then press the <b>Selection end</b> button to mark the end of the selection.</p>"
                       "<p>You can adjust the start or end positions of the currently selected audio by scrolling the audio display and pressing <b>Selection start</b> to move the selection start position or <b>Selection end</b> to move the selection end position.</p>"),
     nullptr},
    {"mouse_sel", OxGuideMessages::OxGuideNormal, Fill::ExtendKey,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Selecting Audio Using the Mouse"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>As an alternative to using the 'Selection start' and 'Selection end' buttons to select audio you can also simply click and drag over the audio display with the left mouse button.</p>"
                       "<p>You can also use the left mouse button to click and drag the start and end points of the current selection.</p>"
                       "<p>Tip: Pressing the <b>'%1'</b> and clicking on the audio display will expand the selection to that point.</p>"),
     nullptr},
    {"delete", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Deleting Audio"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>With the <b>Delete</b> command you can trim selected audio from the start or end of a project or delete selected audio from anywhere within a project.</p>"),
     nullptr},
    {"crop", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Trimming Audio"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can trim an audio file or project by selecting the part of the audio you wish to keep and then selecting the <b>Crop</b> command as indicated.</p>"
                       "<p>This will delete all of the displayed audio in the project that is outside of the currently selected audio.</p>"),
     nullptr},
    {"cut_copy_paste", OxGuideMessages::OxGuideNormal, Fill::AppName,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Cut Copy and Paste"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The familiar <b>Cut</b>, <b>Copy</b> and <b>Paste</b> commands can be used to copy or move audio from one part of your editing project to another.</p>"
                       "<p>They can even be used to copy audio sections between separate instances of '%1' so long as the file type, sample rate and number of channels are the same.</p>"),
     nullptr},
    {"undo_redo", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Undo and Redo"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>If you make a mistake while editing audio don't worry you can use the unlimited <b>Undo</b> and <b>Redo</b> commands to reverse or replay your previous edits.</p>"),
     nullptr},
    {"zoom_in_out", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Zoom In and Zoom Out"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can zoom in and out horizontally using the <b>Zoom In</b> and <b>Zoom Out</b> buttons to view the audio in more detail.</p>"
                       "<p>This will also make it easier to scroll the 'current play position' to a more accurate location.</p>"),
     nullptr},
    {"save_project", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Saving Projects"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can conveniently save your work at any time into an audio editing project (with a file extension .flxproj) using the <b>Save Project</b> button.</p>"
                       "<p>You can also save your work to a new project file using the <b>Save Project As</b> command.</p>"
                       "<p>This does not however save audio in a format that can be read by other applications or devices as it is only a list of all the edits you have made.</p>"
                       "<p>To save your audio edits back to the original MP3 or AAC format without any loss in quality you can use one of the 'Export' commands.</p>"),
     nullptr},
    {"export_all", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Exporting Audio"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>When you have finished your audio editing session you will then need to export your edits to a new MP3 or AAC format file.</p>"
                       "<p><b>Please Note:</b> Exporting audio to the same format (MP3 or AAC) as the original file format allows audio to be saved with 100% of the original file format's quality.  However, if you want to save audio to a new format or new format settings you can use the 'Convert Audio ...' commands instead.</p>"
                       "<p>The <b>Export All As</b> command will export all the audio edits in the current project and the <b>Export Selection As</b> command will export only the currently selected edits. The <b>Export Tracks</b> command will export each track to its own file.</p>"
                       "<p>If you want to edit the tag information that is saved with the file then you can use the 'Edit | Edit File Information' menu command.</p>"),
     nullptr},
    {"convert_all", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "NEW FEATURE! - Converting Audio"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>As an alternative to exporting audio without changing the format (or losing quality) you can now change the encoded format or encoder settings and convert your edits to a new format of audio file (MP3, AAC or WAV). Converting audio in this way also allows changes in pitch and tempo to be saved to a new audio file.</p>"
                       "<p><b>Please Note:</b> If you use the 'Convert Audio ...' options rather than 'Export Audio ...' options (with the exception of WAV files) then some audio quality loss will be involved since re-compressing audio will always lose some quality.</p>"
                       "<p>The <b>Convert All As</b> command will convert all the audio edits in the current project and the <b>Convert Selection As</b> command will convert only the currently selected edits. The <b>Convert Tracks</b> command will convert each track to its own file.</p>"
                       "<p>If you want to edit the tag information that is saved with the file then you can use the 'Edit | Edit File Information' menu command.</p>"),
     nullptr},
    {"normalize", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Normalizing Audio"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The <b>Normalize</b> command allows you to automatically check and adjust the volume level of any selected audio.</p>"
                       "<p>Once invoked the Normalize command will analyze the selected audio to find out how loud the peaks are in the audio.</p>"
                       "<p>It will then suggest a new volume level based on the peak decibel value that you require.</p>"),
     nullptr},
    {"fade_in_out", OxGuideMessages::OxGuideNormal, Fill::OptionsName,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Fading Audio"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The <b>Fade In</b> and <b>Fade Out</b> commands allow you to gradually increase or decrease audio over a selected range.</p>"
                       "<p>By default each click on the toolbar button will fade in or out by 6dB. The amount that each click will change the fade volume by can be adjusted in the <b>%1</b> dialog.</p>"),
     nullptr},
    {"vol_inc_dec", OxGuideMessages::OxGuideNormal, Fill::OptionsName,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Increasing and Decreasing Volume"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The <b>Vol Increase</b> and <b>Vol Decrease</b> commands allow you to increase or decrease the volume of the selected audio.</p>"
                       "<p>By default each click on the toolbar button will increase or decrease the volume by 6dB. The amount that each click will change the volume level by can be adjusted in the <b>%1</b> dialog.</p>"),
     nullptr},
    {"silence", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Making Audio Completely Silent"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The <b>Silence</b> command allows you to completely silence the selected audio.</p>"
                       "<p>You will see any silenced audio marked in a light blue color.</p>"
                       "<p>You can also use the <b>Remove Silencing</b> command to remove the silencing effect from any audio that is currently silenced by selecting the area where you want to remove the silencing effect and using the <b>Remove Silencing</b> command."),
     nullptr},
    {"ins_silence", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Inserting Silence"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The <b>Insert Silence</b> command allows you to insert a new section of completely silent audio anywhere in the project.</p>"
                       "<p>When you use this command you will be prompted to give the number of seconds of silence to be inserted as a decimal value.</p>"),
     nullptr},
    {"track_start_end", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Creating Tracks"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>Creating tracks enables you to split an audio project into separate tracks which can be tagged and exported to separate files later.</p>"
                       "<p>There are four buttons that allow you to set the start and end points of a track or split and even delete tracks.</p>"
                       "<p>All these track editing buttons operate on the current play position (the red vertical arrow) and can be used to create or move a track start or end position.</p>"
                       "<p>When you have created one or more tracks you can edit the tag information for each track using the 'Edit | Edit Track Information' menu command.  <a href='#more'><span style='text-decoration: underline; color:#0000ff;'>More tips:...</span></a></p>"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>You can also edit track information by double clicking on the track marker in the audio display.  In addition single clicking on a track marker will select all the audio for that track allowing other effects such as 'Normalize' to be performed more easily.</p>")},
    {"track_split", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Splitting Tracks"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The <b>Track split</b> button can be used to split an existing track at the current play position or to create two new tracks split at that position.</p>"),
     nullptr},
    {"del_track", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Deleting Tracks"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>The <b>Delete track</b> button can be used to delete a track that is under the current play position.</p>"),
     nullptr},
    {"next_prev_track", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Navigating Tracks"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>When editing track positions the <b>Next</b> and <b>Previous</b> buttons can be used to navigate to the next and previous tracks in a project.</p>"),
     nullptr},
    {"export_tracks", OxGuideMessages::OxGuideNormal, Fill::None,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Exporting Tracks"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>When you have finished editing your audio and if you have created any tracks you will also be able to export your tracks as individual MP3 or AAC files.</p>"
                       "<p><b>Please Note:</b> Exporting audio to the same format (MP3 or AAC) as the original file format allows audio to be saved with 100% of the original file format's quality.  However, if you want to save audio to a new format or new format settings or save changes to pitch or tempo you can use the 'Convert Audio ...' commands instead.</p>"
                       "<p>The <b>Export Tracks</b> command will save each track as an individual file which can also contain individual tagging information.</p>"
                       "<p>If you want to edit the tag information that is exported with each track then you can use the 'Edit | Edit Track Information' menu command.</p>"),
     nullptr},
    {"rate", OxGuideMessages::OxGuideNormal, Fill::AppName,
     QT_TRANSLATE_NOOP("OxGuideDialog", "Please Rate Us"),
     QT_TRANSLATE_NOOP("OxGuideDialog",
                       "<p>One more thing, please use the <b>Rate</b> button to browse to a page where you can rate our '%1' app and let other users know what you think.</p>"
                       "<p>Thanks for using our app!"),
     nullptr},
};

// Looks up the translation first and fills the placeholder afterwards. The order matters: the key
// is the literal with "%1" still in it, and a text that was already filled would match no entry.
// The context "OxGuideDialog" has to equal the one in the QT_TRANSLATE_NOOP marks, otherwise the
// lookup misses and the English text comes back. For example, the title "%1" with the filler
// "Options" is looked up as "%1" and then returned as "Options".
QString Translated(const char* source, const QString& filler)
{
    // The case of a row without a more text: the result is a null QString, for which isEmpty() is
    // true.
    if (!source)
        return QString();
    // Uses the translators installed at this moment and falls back to the source text when none of
    // them has an entry. The result is stored in the list, so a later change of language shows up
    // only after AddMessages() has run again.
    const QString text = QCoreApplication::translate("OxGuideDialog", source);
    // The test looks at the translated text, not the source, because a translation may leave the
    // placeholder out; arg() on a text without one would log a warning about a missing argument.
    // Where "%1" occurs several times, as in the welcome text or in a translation that repeats it,
    // one arg() call replaces every occurrence. A percent sign not followed by a digit is no
    // placeholder, so "100% of the original" passes through untouched.
    return text.contains(QLatin1String("%1")) ? text.arg(filler) : text;
}

} // namespace

// Adds one finished guide at the end of the shared list, so the order of the calls becomes the
// display order. It does not look for an id that is already present; AddMessages() avoids repeats
// by clearing the list first. The texts must arrive translated and filled, since nothing after
// this point replaces a placeholder.
void OxGuideDialog::AppendMessage(QString id, OxGuideMessages::OxGuideType type, QString title, QString text,
                                  QString more)
{
    // The values are matched to the fields of OxGuideMessage by position. Four of the five are
    // strings, so a changed field order in the struct could still compile while putting a text in
    // the wrong place; change both together.
    m_guideMessages.append(OxGuideMessage{id, type, title, text, more});
}

// Rebuilds the complete list from kGuides in the current language. optionsDialogName should be the
// name the user sees for that dialog, already translated, because it is inserted as given into
// "options", "play_sel", "fade_in_out" and "vol_inc_dec". Which guides have been shown is kept in
// the settings and not in the list, so a rebuild does not restart the tour.
void OxGuideDialog::AddMessages(const QString& optionsDialogName)
{
    // Makes repeated calls harmless: without it a second call, say after a language change, would
    // append a second set behind the old texts, and NextDisplayMessage() would still meet the old
    // entries first.
    m_guideMessages.clear();
    // Table order is kept in the list, and NextDisplayMessage() takes the first unshown entry, so
    // moving a row in kGuides moves its place in the tour.
    for (const GuideSource& guide : kGuides) {
        // Declared inside the loop so that each guide starts with an empty filler and cannot
        // inherit the one of the guide before it.
        QString filler;
        // There is no default branch, so a compiler with switch warnings enabled can point out a
        // Fill value that was added without a case here.
        switch (guide.fill) {
        // The filler stays empty and goes unused, as the texts of these rows contain no "%1".
        case Fill::None:
            break;
        // Used by "welcome", "cut_copy_paste" and "rate". The display name falls back to the plain
        // application name when it has not been set, and it is read now, so it must be set before
        // AddMessages() is called.
        case Fill::AppName:
            filler = QGuiApplication::applicationDisplayName();
            break;
        // The caller supplies this name, so the guides can show the same wording as the dialog
        // they refer to.
        case Fill::OptionsName:
            filler = optionsDialogName;
            break;
        // Used by "mouse_sel" alone. The key name is a translation entry of its own, looked up
        // before it is inserted into the translated guide text, where the quotes around "%1" make
        // it read 'Ctrl-key' in English.
        case Fill::ExtendKey:
            // The frame view extends a selection with a Control-click.
            filler = QCoreApplication::translate("OxGuideDialog", "Ctrl-key");
            break;
        }
        // All three texts get the same filler, and each one decides for itself whether to use it.
        // For "rate" the title "Please Rate Us" has no placeholder and stays as translated, the
        // text receives the application name, and the null more text becomes an empty string.
        AppendMessage(QString::fromLatin1(guide.id), guide.type, Translated(guide.title, filler),
                      Translated(guide.text, filler), Translated(guide.more, filler));
    }
}

// Returns the id of the first guide in list order that is not yet marked as shown, or an empty
// string when none is left. It only reads the mark and does not set it, so repeated calls give the
// same id until that guide's setting becomes true. With "welcome" and "options" marked, the result
// is "open"; if the mark of "welcome" is then removed, the next call returns "welcome" again.
QString OxGuideDialog::NextDisplayMessage()
{
    // The default constructor finds its storage through the organization and application names of
    // QCoreApplication, so these must be set before the call, or the marks are looked for in a
    // different place from where they are kept.
    QSettings settings;
    // The copy is cheap because QList shares its data until one side changes. Being const, it also
    // keeps the range-based loop from detaching the static list.
    const QList<OxGuideMessage> messages = m_guideMessages;
    // The search starts from the front each time instead of remembering a position, so the
    // settings alone decide where the tour continues, also after a restart.
    for (const OxGuideMessage& message : messages) {
        // For "play_sel" the key is "Warnings/GuideDialogShown-play_sel". A missing key reads as
        // false, so a fresh installation begins with the first row, and a row newly added to the
        // table is offered even to users who have finished the tour. Code that marks or resets a
        // guide has to build exactly the same key.
        if (!settings.value(QStringLiteral("Warnings/GuideDialogShown-%1").arg(message.id), false).toBool())
            return message.id;
    }
    // Either every listed guide is marked as shown or the list is empty; callers should test the
    // result with isEmpty() before using it as an id.
    return QString();
}
