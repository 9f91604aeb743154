// OxTagFileStream: the file TagLib saves tags through, noticing every
// failed write.
//
// TagLib's own file stream drops the result of its writes, so a save that
// runs out of room part-way (a full disk, a file-size limit) reports success
// over a file whose audio was cut short. This stream reads and writes the
// file with checked system calls, moves the file's content itself when
// TagLib inserts or removes bytes, and remembers the first failure; after a
// failed write the file must be taken as damaged. It opens the file for
// reading and writing or not at all.
//
// TagLib also takes the sizes it read from the file as they are. A range to
// replace or remove that does not lie inside the file is refused before
// anything is written, and so is every write after it: the file stays as it
// was and the stream counts as failed.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <taglib/tiostream.h>

class OxTagFileStream : public TagLib::IOStream
{
    Q_DECLARE_TR_FUNCTIONS(OxTagFileStream)

public:
    explicit OxTagFileStream(const QString& path);
    ~OxTagFileStream() override;
    OxTagFileStream(const OxTagFileStream&) = delete;
    OxTagFileStream& operator=(const OxTagFileStream&) = delete;

    // A write, a move of content or a truncation failed, or was refused.
    bool failed() const { return m_bFailed; }
    // Why, once failed: the system's reason, or that the file's sizes do
    // not fit it.
    QString errorString() const { return m_error; }
    // Marks the stream failed (nothing more is written) for the given
    // reason, unless it failed before.
    void Refuse(const QString& reason);
    // The reason given for a file whose sizes do not fit it.
    static QString SizesDoNotFitText();

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return false; }
    bool isOpen() const override { return m_fd >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

private:
    // Whole reads and writes at an offset; false, with the stream marked
    // failed, when less was moved.
    bool ReadAt(char* data, long size, long offset);
    bool WriteAt(const char* data, long size, long offset);
    // Whether size bytes from start lie inside the file; when not, the
    // stream is marked failed.
    bool Inside(unsigned long start, unsigned long size);
    // Marks the stream failed by the system error.
    void FailWith(int error);
    // Moves the bytes from `from` to the end of the file by delta bytes
    // (back to front when moving towards the end).
    bool MoveTail(long from, long delta);

    QByteArray m_name;
    int m_fd = -1;
    bool m_bFailed = false;
    QString m_error;
};
