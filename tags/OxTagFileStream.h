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
#pragma once

#include <QByteArray>
#include <QString>

#include <taglib/tiostream.h>

class OxTagFileStream : public TagLib::IOStream
{
public:
    explicit OxTagFileStream(const QString& path);
    ~OxTagFileStream() override;
    OxTagFileStream(const OxTagFileStream&) = delete;
    OxTagFileStream& operator=(const OxTagFileStream&) = delete;

    // A write, a move of content or a truncation failed.
    bool failed() const { return m_bFailed; }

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
    // Whole reads and writes at an offset; false (a write also marks the
    // stream failed) when less was moved.
    bool ReadAt(char* data, long size, long offset);
    bool WriteAt(const char* data, long size, long offset);
    // Moves the bytes from `from` to the end of the file by delta bytes
    // (back to front when moving towards the end).
    bool MoveTail(long from, long delta);

    QByteArray m_name;
    int m_fd = -1;
    bool m_bFailed = false;
};
