// The stream TagLib saves through refuses ranges that do not lie inside the
// file, and every write after such a refusal, leaving the file as it was.
#include "OxTagFileStream.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <functional>

namespace {

// A file that cannot be opened also gives empty bytes, which the comparisons below tell apart
// because they expect content.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(OxTagFileStreamTest, RangesOutsideTheFileAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("file.bin");
    // Sixteen bytes: offset 16 is the end and still valid, 17 is past it, and a removal of 7 at 10
    // would reach 17.
    const QByteArray original = "0123456789abcdef";
    const TagLib::ByteVector tag("TAGDATA", 7);
    struct Case
    {
        const char* what;
        std::function<void(OxTagFileStream&)> call;
    };
    // In the wrapping cases the sum of start and length overflows to a small number: with 64-bit
    // longs, 8 + (ULONG_MAX - 4) is 3 and ULONG_MAX + 2 is 1. A check of the sum alone would let
    // them through.
    const Case cases[] = {
        {"insert replacing past the end", [&](OxTagFileStream& s) { s.insert(tag, 4, 100); }},
        {"insert starting past the end", [&](OxTagFileStream& s) { s.insert(tag, 17, 0); }},
        {"insert whose end wraps around", [&](OxTagFileStream& s) { s.insert(tag, 8, ULONG_MAX - 4); }},
        {"insert replacing 2^63-1 bytes", [&](OxTagFileStream& s) { s.insert(tag, 0, LONG_MAX); }},
        {"removal past the end", [&](OxTagFileStream& s) { s.removeBlock(10, 7); }},
        {"removal whose end wraps around", [&](OxTagFileStream& s) { s.removeBlock(ULONG_MAX, 2); }},
        {"write past the end", [&](OxTagFileStream& s) {
             s.seek(40);
             s.writeBlock(tag);
         }},
        {"truncation that grows", [&](OxTagFileStream& s) { s.truncate(100); }},
        {"negative truncation", [&](OxTagFileStream& s) { s.truncate(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(path);
        // Each case gets a fresh file and a new stream, because a refusal lasts for the life of
        // the stream.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
        file.close();
        OxTagFileStream stream(path);
        ASSERT_TRUE(stream.isOpen());
        c.call(stream);
        EXPECT_TRUE(stream.failed());
        // Nothing more is written after a refusal.
        stream.insert(tag, 0, 2);
        // This and the other calls after the refusal would fit the file, so it is the earlier
        // refusal that stops them.
        stream.seek(0);
        stream.writeBlock(tag);
        stream.removeBlock(0, 4);
        stream.truncate(2);
        EXPECT_EQ(ReadBytes(path), original);
    }

    // Ranges that fit work: the end of the file is inside it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(original);
    file.close();
    OxTagFileStream stream(path);
    // The content goes from "0123456789abcdefTAGDATA" to "xyabcdefTAGDATA", then "xyTAGDATA", then
    // "xyTAGDATA!", and the truncation takes the last byte off again.
    stream.insert(tag, 16, 0);
    stream.insert(TagLib::ByteVector("xy", 2), 0, 10);
    stream.removeBlock(2, 6);
    stream.seek(0, TagLib::IOStream::End);
    stream.writeBlock(TagLib::ByteVector("!", 1));
    stream.truncate(stream.length() - 1);
    EXPECT_FALSE(stream.failed());
    EXPECT_EQ(ReadBytes(path), QByteArray("xyTAGDATA"));
}

} // namespace
