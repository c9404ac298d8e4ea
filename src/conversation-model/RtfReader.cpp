#include "conversation-model/RtfReader.h"

#include <QSet>
#include <QStringDecoder>

#include <vector>

namespace {

// Destinations whose content is never body text.
const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> words{
        "fonttbl",   "colortbl",     "stylesheet", "info",      "pict",
        "header",    "footer",       "headerl",    "headerr",   "headerf",
        "footerl",   "footerr",      "footerf",    "listtable", "listoverridetable",
        "revtbl",    "rsidtbl",      "generator",  "themedata", "colorschememapping",
        "datastore", "latentstyles", "object",     "xmlnstbl",  "filetbl",
        "fldinst",   "footnote",
    };
    return words;
}

struct GroupState
{
    bool skip = false;
    int unicodeSkip = 1; // characters that stand in for each \uN
};

class Parser
{
public:
    explicit Parser(const QByteArray &rtf)
        : m_rtf(rtf)
    {
    }

    std::optional<QString> run()
    {
        if (!m_rtf.startsWith("{\\rtf"))
            return std::nullopt;
        std::vector<GroupState> stack;
        GroupState state;
        while (m_pos < m_rtf.size()) {
            const char c = m_rtf[m_pos++];
            if (c == '{') {
                stack.push_back(state);
            } else if (c == '}') {
                if (stack.empty())
                    return std::nullopt;
                flushBytes();
                state = stack.back();
                stack.pop_back();
                if (stack.empty())
                    break; // the document's own group has closed
            } else if (c == '\\') {
                controlWord(state);
            } else if (c != '\r' && c != '\n' && !state.skip) {
                m_bytes.append(c);
            }
        }
        flushBytes();
        if (!stack.empty())
            return std::nullopt;
        return m_text;
    }

private:
    void controlWord(GroupState &state)
    {
        if (m_pos >= m_rtf.size())
            return;
        const char first = m_rtf[m_pos];
        if (!isLetter(first)) {
            ++m_pos;
            controlSymbol(first, state);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_rtf.size() && isLetter(m_rtf[m_pos]))
            ++m_pos;
        const QByteArray word = m_rtf.mid(start, m_pos - start);
        std::optional<int> parameter;
        const qsizetype numberStart = m_pos;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == '-')
            ++m_pos;
        while (m_pos < m_rtf.size() && m_rtf[m_pos] >= '0' && m_rtf[m_pos] <= '9')
            ++m_pos;
        if (m_pos > numberStart)
            parameter = m_rtf.mid(numberStart, m_pos - numberStart).toInt();
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
            ++m_pos; // the delimiter belongs to the word
        apply(word, parameter, state);
    }

    void controlSymbol(char symbol, GroupState &state)
    {
        switch (symbol) {
        case '\'': {
            const bool ok = m_pos + 2 <= m_rtf.size();
            const int value = ok ? m_rtf.mid(m_pos, 2).toInt(nullptr, 16) : -1;
            m_pos = std::min(m_pos + 2, m_rtf.size());
            if (!state.skip && value >= 0)
                m_bytes.append(static_cast<char>(value));
            break;
        }
        case '*':
            state.skip = true;
            break;
        case '~':
            appendText(state, QString(QChar(0x00A0)));
            break;
        case '_':
            appendText(state, QString(QChar(0x2011)));
            break;
        case '\n':
        case '\r':
            appendText(state, QStringLiteral("\n"));
            break;
        default: // \\, \{, \} and the rest stand for themselves
            if (!state.skip)
                m_bytes.append(symbol);
        }
    }

    void apply(const QByteArray &word, std::optional<int> parameter, GroupState &state)
    {
        if (skippedDestinations().contains(word)) {
            state.skip = true;
        } else if (word == "bin") {
            // Binary data of the given length: never text, and may hold any byte.
            m_pos = std::min(m_pos + std::max(parameter.value_or(0), 0), m_rtf.size());
        } else if (word == "ansicpg" && parameter) {
            m_codepage = "windows-" + QByteArray::number(*parameter);
        } else if (word == "uc" && parameter) {
            state.unicodeSkip = std::max(*parameter, 0);
        } else if (word == "u" && parameter) {
            appendText(state, unicodeCharacter(*parameter));
            skipFallback(state.unicodeSkip);
        } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
            appendText(state, QStringLiteral("\n"));
        } else if (word == "tab" || word == "cell") {
            appendText(state, QStringLiteral("\t"));
        } else if (word == "row") {
            appendText(state, QStringLiteral("\n"));
        } else if (word == "emdash") {
            appendText(state, QString(QChar(0x2014)));
        } else if (word == "endash") {
            appendText(state, QString(QChar(0x2013)));
        } else if (word == "bullet") {
            appendText(state, QString(QChar(0x2022)));
        } else if (word == "lquote" || word == "rquote") {
            appendText(state, QString(QChar(word == "lquote" ? 0x2018 : 0x2019)));
        } else if (word == "ldblquote" || word == "rdblquote") {
            appendText(state, QString(QChar(word == "ldblquote" ? 0x201C : 0x201D)));
        }
    }

    static QString unicodeCharacter(int value)
    {
        const char32_t code = static_cast<char32_t>(value < 0 ? value + 65536 : value);
        return QString::fromUcs4(&code, 1);
    }

    // The characters after \uN that readers without Unicode show instead.
    void skipFallback(int count)
    {
        for (int i = 0; i < count && m_pos < m_rtf.size(); ++i) {
            const char c = m_rtf[m_pos];
            if (c == '{' || c == '}')
                return;
            if (c == '\\' && m_pos + 1 < m_rtf.size() && m_rtf[m_pos + 1] == '\'')
                m_pos += 4;
            else if (c == '\\') {
                ++m_pos;
                while (m_pos < m_rtf.size() && isLetter(m_rtf[m_pos]))
                    ++m_pos;
                while (m_pos < m_rtf.size() && (m_rtf[m_pos] == '-' || (m_rtf[m_pos] >= '0' && m_rtf[m_pos] <= '9')))
                    ++m_pos;
                if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
                    ++m_pos;
            } else
                ++m_pos;
        }
        m_pos = std::min(m_pos, m_rtf.size());
    }

    void appendText(const GroupState &state, const QString &text)
    {
        if (state.skip)
            return;
        flushBytes();
        m_text += text;
    }

    // Body bytes are in the document's code page until a Unicode character breaks them.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        QStringDecoder decoder(m_codepage.constData());
        m_text += decoder.isValid() ? decoder.decode(m_bytes) : QString::fromLatin1(m_bytes);
        m_bytes.clear();
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    const QByteArray &m_rtf;
    qsizetype m_pos = 0;
    QByteArray m_bytes;
    QByteArray m_codepage = "windows-1252";
    QString m_text;
};

} // namespace

std::optional<QString> RtfReader::plainText(const QByteArray &rtf)
{
    return Parser(rtf).run();
}
