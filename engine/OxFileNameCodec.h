// OxFileNameCodec: the program's local 8-bit encoding, in which every file
// name round-trips.
//
// Qt turns file names into QStrings and back through the codec for the
// locale. Its UTF-8 codec replaces bytes that are not UTF-8 (names from
// other systems, old archives), so such a file can neither be listed nor
// opened. This codec is UTF-8 in which each byte of an invalid sequence
// stands for itself as one of the code points U+DC80 to U+DCFF, which no
// valid UTF-8 text decodes to, and is written back as that byte.
#pragma once

#include <QTextCodec>

class OxFileNameCodec : public QTextCodec
{
public:
    // Makes it the codec for the locale when the locale's encoding is
    // UTF-8 (every other encoding Qt uses takes any byte already). Call
    // before the application object exists; it lives for the process.
    static void Install();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    // A state carries an incomplete sequence at the end of the input (up to
    // three bytes) or a lone high surrogate over to the next call.
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override;
    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override;
};
