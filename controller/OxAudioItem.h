// OxAudioItem: one entry of a touch interface's audio search, read-only to
// the interface. Each setter signals only a change.
#pragma once

#include <QObject>
#include <QString>

// The properties have no WRITE function, so QML can bind to them but only C++ code fills them,
// through the setters.
class OxAudioItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY artistChanged)
    Q_PROPERTY(QString album READ album NOTIFY albumChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString type READ type NOTIFY typeChanged)

public:
    // parent has no default, so the creator must name an owner or pass null.
    explicit OxAudioItem(QObject* parent);

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& value);
    QString artist() const { return m_artist; }
    void setArtist(const QString& value);
    QString album() const { return m_album; }
    void setAlbum(const QString& value);
    QString title() const { return m_title; }
    void setTitle(const QString& value);
    QString type() const { return m_type; }
    void setType(const QString& value);

signals:
    // The five signals share one signature, which lets Set take whichever is needed as a member
    // pointer.
    void fileNameChanged(QString fileName);
    void artistChanged(QString artist);
    void albumChanged(QString album);
    void titleChanged(QString title);
    void typeChanged(QString type);

private:
    // field and changed must belong together; a mismatched pair would still compile, since the
    // types are the same.
    void Set(QString& field, const QString& value, void (OxAudioItem::*changed)(QString));

    // The fields start empty, so setting an empty text on a new item signals nothing.
    QString m_fileName;
    QString m_artist;
    QString m_album;
    QString m_title;
    QString m_type;
};
