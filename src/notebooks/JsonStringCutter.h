#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Copies a JSON text that arrives in pieces, keeping every string to at most
// `stringLimit` bytes of its JSON form: a longer one keeps its head, cut
// between two characters (never inside an escape, a UTF-8 sequence or a
// surrogate pair), and ends with a note of how much it held. Everything
// outside strings passes unchanged. The copy never grows past `maxBytes`:
// once it would, it stops and overflowed() says so. Memory stays within
// the two limits whatever the size of the text.
class JsonStringCutter
{
public:
    JsonStringCutter(qint64 stringLimit, qint64 maxBytes);

    void append(QByteArrayView bytes);
    // The copy; a string left open by the text stays open.
    QByteArray finish();
    bool overflowed() const { return m_overflowed; }

    // "\n… (output cut at <limit> MB: the cell wrote <size> MB)"
    static QString cutNote(qint64 stringLimit, qint64 wroteBytes);

private:
    void take(char byte);
    void stringByte(char byte);
    void escapeDone();
    // One character (or one half of a surrogate pair) of the open string:
    // its bytes in the text, what it takes in UTF-8, and whether a cut may
    // follow it.
    void unit(QByteArrayView raw, int utf8Bytes, bool endsCharacter);
    void closeString();
    void put(QByteArrayView bytes);

    qint64 m_stringLimit;
    qint64 m_maxBytes;
    // Where a cut string's head may end, leaving room for the note.
    qint64 m_keepLimit;
    QByteArray m_out;
    bool m_overflowed = false;

    bool m_inString = false;
    QByteArray m_kept;
    qsizetype m_cutAt = 0;
    qint64 m_rawSize = 0;
    qint64 m_utf8Size = 0;
    QByteArray m_escape;
    int m_continuations = 0;
    bool m_afterHighSurrogate = false;
};
