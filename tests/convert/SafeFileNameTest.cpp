// File names made from track titles.
#include "OxSafeFileName.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct Case
{
    const char* title; // UTF-8
    const char* name;
};

TEST(SafeFileNameTest, TitlesBecomeNames)
{
    const Case cases[] = {
        {"AC/DC: Live?...", "AC_DC Live_"},
        {"  Two   words\u00a0 here  ", "Two words here"},
        {"...", ""},
        {"", ""},
        {"Intro: Part 1", "Intro Part 1"},
        {"a\\b*c\"d<e>f|g^h", "a_b_c_d_e_f_g_h"},
        // Tabs and line breaks are white space; other control characters
        // are not.
        {"line\nbreak\ttab\x01" "bell\x7f", "line break tab_bell_"},
        {"a\tb", "a b"},
        {"\tcr\r\n lf \x0b\x0cvt\x1f", "cr lf vt_"},
        // A leading dot would hide the file.
        {".hidden", "hidden"},
        {". . .hidden. .", "hidden"},
        {"..\\..\\etc", "_.._etc"},
        {"\xF0\x9F\x8E\xB5 Song", "\xF0\x9F\x8E\xB5 Song"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSafeFileName(QString::fromUtf8(c.title)).toStdString(), c.name) << c.title;
}

TEST(SafeFileNameTest, LongTitlesAreCutBetweenCharacters)
{
    // 300 characters of two and four bytes each in UTF-8, and combining
    // marks that belong to the character before them.
    const QString twoBytes(300, QChar(0x00e9));
    QString fourBytes;
    for (int i = 0; i < 150; ++i)
        fourBytes += QString::fromUtf8("\xF0\x9F\x8E\xB5");
    QString combining;
    for (int i = 0; i < 150; ++i)
        combining += QString::fromUtf8("e\xCC\x81");
    for (const QString& title : {QString(300, QLatin1Char('x')), twoBytes, fourBytes, combining}) {
        const QString name = GetSafeFileName(title);
        const int bytes = name.toUtf8().size();
        EXPECT_LE(bytes, SafeFileNameBytes);
        // Nothing more was cut than needed: one more character would not fit.
        EXPECT_GT(bytes, SafeFileNameBytes - 4);
        EXPECT_TRUE(title.startsWith(name));
        EXPECT_FALSE(name.endsWith(QChar(0xD83C))) << "half a surrogate pair";
        EXPECT_NE(name.right(1), QString::fromUtf8("e")) << "a base letter without its mark";
    }
    // A cut that ends in a space or a dot loses it.
    const QString dots = QString(242, QLatin1Char('y')) + QStringLiteral(". z");
    EXPECT_EQ(GetSafeFileName(dots), QString(242, QLatin1Char('y')));
}

TEST(SafeFileNameTest, NumberedNamesFitToo)
{
    EXPECT_EQ(GetNumberedFileName("Intro", 2), "Intro (2)");
    const QString longName = GetSafeFileName(QString(300, QLatin1Char('x')));
    const QString numbered = GetNumberedFileName(longName, 12);
    EXPECT_TRUE(numbered.endsWith(" (12)"));
    EXPECT_LE(numbered.toUtf8().size(), SafeFileNameBytes);
}

} // namespace
