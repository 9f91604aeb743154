/*
 * Each setter hands its field and the matching signal to Set, which compares, stores and emits, so
 * setting the same text twice signals once.
 */
#include "OxAudioItem.h"

OxAudioItem::OxAudioItem(QObject* parent)
    : QObject(parent)
{
}

void OxAudioItem::Set(QString& field, const QString& value, void (OxAudioItem::*changed)(QString))
{
    if (field == value)
        return;
    // Stored before the signal, so a receiver that reads the property back gets the new text.
    field = value;
    emit(this->*changed)(value);
}

void OxAudioItem::setFileName(const QString& value)
{
    Set(m_fileName, value, &OxAudioItem::fileNameChanged);
}

void OxAudioItem::setArtist(const QString& value)
{
    Set(m_artist, value, &OxAudioItem::artistChanged);
}

void OxAudioItem::setAlbum(const QString& value)
{
    Set(m_album, value, &OxAudioItem::albumChanged);
}

void OxAudioItem::setTitle(const QString& value)
{
    Set(m_title, value, &OxAudioItem::titleChanged);
}

void OxAudioItem::setType(const QString& value)
{
    Set(m_type, value, &OxAudioItem::typeChanged);
}
