/*
 * Converts between bytes and UTF-16 so that invalid bytes survive the round trip. Decoding
 * measures a sequence at each position and emits either its code point or one escape unit for a
 * single byte, then goes on from there. Encoding joins surrogate pairs, turns escape units back
 * into bytes and writes the rest as UTF-8. Both directions can leave an unfinished piece in the
 * converter state, which the next call takes up first.
 */
#include "OxFileNameCodec.h"

namespace {

// A byte that is no part of valid UTF-8, as a code point.
const char16_t kEscapeBase = 0xDC00;

// How many bytes a sequence starting with lead has; 0 for a byte that
// cannot start one.
int sequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // Continuation bytes 0x80 to 0xBF, the leads 0xC0 and 0xC1 (overlong forms only) and 0xF5
    // upwards end here.
    return 0;
}

// Whether byte number i (from 1) of a sequence starting with lead may be b:
// no overlong forms, no surrogates, nothing above U+10FFFF.
bool validContinuation(uchar lead, int i, uchar b)
{
    if ((b & 0xC0) != 0x80)
        return false;
    // Only the second byte has a range that depends on the lead. For example, E0 80 would start an
    // overlong form and ED A0 a surrogate, so both are refused.
    if (i != 1)
        return true;
    switch (lead) {
    case 0xE0: return b >= 0xA0;
    case 0xED: return b <= 0x9F;
    case 0xF0: return b >= 0x90;
    case 0xF4: return b <= 0x8F;
    default: return true;
    }
}

void appendCodePoint(QString& out, uint code)
{
    if (code >= 0x10000) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    } else {
        out += QChar(char16_t(code));
    }
}

// Picks the shortest form for the code. U+00E9 takes two bytes: 0xC0 | 3 gives C3 and 0x80 | 0x29
// gives A9.
void appendUtf8(QByteArray& out, uint code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

void OxFileNameCodec::Install()
{
    const QTextCodec* locale = QTextCodec::codecForLocale();
    if (!locale || locale->mibEnum() != 106)
        return;
    // Registered with Qt by its constructor; Qt keeps it to the end.
    static OxFileNameCodec* const codec = new OxFileNameCodec;
    QTextCodec::setCodecForLocale(codec);
}

QByteArray OxFileNameCodec::name() const
{
    return QByteArrayLiteral("Framelace-UTF-8");
}

int OxFileNameCodec::mibEnum() const
{
    // No registered encoding.
    return -106;
}

QString OxFileNameCodec::convertToUnicode(const char* in, int length, ConverterState* state) const
{
    QByteArray bytes;
    // Bytes held back by the last call go in front of the new input, so the sequence is measured
    // again as a whole.
    if (state && state->remainingChars > 0) {
        for (int i = 0; i < state->remainingChars; ++i)
            bytes += char(state->state_data[i]);
        state->remainingChars = 0;
    }
    bytes.append(in, length);

    QString out;
    out.reserve(bytes.size());
    const int size = bytes.size();
    for (int at = 0; at < size;) {
        const uchar lead = uchar(bytes[at]);
        const int need = sequenceLength(lead);
        int have = need > 0 ? 1 : 0;
        // Counts the bytes that fit and stops at the first one that does not or at the end of the
        // input; have equals need only for a complete sequence.
        while (have > 0 && have < need && at + have < size && validContinuation(lead, have, uchar(bytes[at + have])))
            ++have;
        if (need > 0 && have == need) {
            // The mask keeps the payload bits of the lead. For E2 82 AC it is 0xFF >> 4 = 0x0F,
            // leaving 2; adding six bits twice gives 0x82 and then U+20AC.
            uint code = need == 1 ? lead : lead & (0xFF >> (need + 1));
            for (int i = 1; i < need; ++i)
                code = (code << 6) | (uchar(bytes[at + i]) & 0x3F);
            appendCodePoint(out, code);
            at += need;
        } else if (state && need > 0 && at + have == size) {
            // Cut off by the end of this piece: finished by the next one.
            for (int i = 0; i < have; ++i)
                state->state_data[i] = uchar(bytes[at + i]);
            state->remainingChars = have;
            break;
        } else {
            // Only one byte is escaped and the next is tried as a lead of its own, so C3 28
            // becomes U+DCC3 followed by "(". Without a state, a sequence cut off at the end also
            // comes here byte by byte.
            out += QChar(char16_t(kEscapeBase + lead));
            ++at;
        }
    }
    return out;
}

QByteArray OxFileNameCodec::convertFromUnicode(const QChar* in, int length, ConverterState* state) const
{
    QByteArray out;
    // Three bytes per unit is enough: a surrogate pair takes four bytes for its two units.
    out.reserve(length * 3);
    uint pendingHigh = 0;
    if (state && state->remainingChars > 0) {
        pendingHigh = state->state_data[0];
        state->remainingChars = 0;
    }
    for (int i = 0; i < length; ++i) {
        const char16_t c = in[i].unicode();
        if (pendingHigh) {
            if (QChar::isLowSurrogate(c)) {
                appendUtf8(out, QChar::surrogateToUcs4(char16_t(pendingHigh), c));
                pendingHigh = 0;
                continue;
            }
            // The high surrogate had no partner and becomes "?"; the current unit is then handled
            // as usual below.
            out += '?';
            pendingHigh = 0;
        }
        // The escape range lies within the low surrogates, so it has to be tested before the
        // general low surrogate case, which would turn those units into "?".
        if (QChar::isHighSurrogate(c))
            pendingHigh = c;
        else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF)
            out += char(c - kEscapeBase);
        else if (QChar::isLowSurrogate(c))
            out += '?';
        else
            appendUtf8(out, c);
    }
    if (pendingHigh) {
        if (state) {
            state->state_data[0] = pendingHigh;
            state->remainingChars = 1;
        } else {
            out += '?';
        }
    }
    return out;
}
