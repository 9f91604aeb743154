// The tag clipboard and the cover-art commands: tag records and pictures
// between the system clipboard, image and audio files and the picture
// being edited.
#include "OxQmlController.h"

#include "CCover.h"
#include "OxDocumentLock.h"
#include "OxTagInfo.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <taglib/fileref.h>

namespace {

// The cover art a file gives: an audio file's embedded picture exactly as
// it is, else a JPEG or PNG file's own bytes, or a 600 by 600 JPEG of a
// larger picture; empty when there is none.
QByteArray CoverOfFile(const QString& path)
{
    QByteArray bytes;
    const TagLib::FileRef audio(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
    if (!audio.isNull() && audio.tag() && CCover::GetEmbeddedData(audio, bytes))
        return bytes;

    const bool imageFile = path.endsWith(".jpg", Qt::CaseInsensitive) || path.endsWith(".jpeg", Qt::CaseInsensitive)
        || path.endsWith(".png", Qt::CaseInsensitive);
    if (!imageFile)
        return QByteArray();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    if (CCover::IsOversized(image))
        return CCover::EncodeJpeg(image);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool OxQmlController::loadTagsFromClipboard(OxTagInfo& tags)
{
    return tags.loadFromClipboardText(QGuiApplication::clipboard()->text(QClipboard::Clipboard), audioType() == "mp3");
}

void OxQmlController::copyArtworkDataTag()
{
    OxTagInfo current;
    saveCurTrackInfo(current);
    if (!current.artwork || current.artwork->isEmpty())
        return;
    OxTagInfo picture;
    picture.artwork = current.artwork;
    QGuiApplication::clipboard()->setText(picture.clipboardText(), QClipboard::Clipboard);
}

void OxQmlController::pasteArtworkDataTag()
{
    // A tag record on the clipboard wins over an image, even without a picture.
    OxTagInfo tags;
    if (loadTagsFromClipboard(tags)) {
        setCurTrackArtworkData(tags.artwork ? OxTagInfo::ArtworkText(*tags.artwork) : QString(""));
        return;
    }
    const QImage image = QGuiApplication::clipboard()->image(QClipboard::Clipboard);
    if (image.isNull())
        return;
    const QByteArray jpeg = CCover::EncodeJpeg(image);
    if (!jpeg.isEmpty())
        setCurTrackArtworkData(OxTagInfo::ArtworkText(jpeg));
}

void OxQmlController::actionOpenImage()
{
    OxDocumentLock lock(model());
    if (!lock)
        return;
    actionImportOpenImage(OxImportLocal);
}

void OxQmlController::actionImportOpenImage(OxImportFrom)
{
    QStringList files = getOpenFileNames(m_pParentWidget, tr("Open image or audio files"), lastOpenPath(),
                                         tr("Audio Files and Images (*.m4a *.m4b *.m4r *.mp3 *.jpg *.jpeg *.png)"),
                                         QStringList(), QFileDialog::DontUseNativeDialog);
    if (files.isEmpty())
        return;
    bool imported = false;
    if (actionOpenImageList(files, imported))
        NewFileOpened(files.first());
}

bool OxQmlController::actionOpenImageList(QStringList& files, bool& imported)
{
    imported = false;
    const QByteArray cover = files.isEmpty() ? QByteArray() : CoverOfFile(QDir::toNativeSeparators(files.first()));
    setCurTrackArtworkData(OxTagInfo::ArtworkText(cover));
    return !cover.isEmpty();
}
