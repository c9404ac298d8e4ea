/*
 * Carries one tool call from the agent to Python and back as text. The arguments become a JSON
 * object, then base64 inside a two-line Python snippet; the bridge runs it, and the reply is
 * searched line by line for a marked base64 result. callAgentTool() joins these steps and adds one
 * shortened, masked log line, while the model gets the result uncut. No state is kept between
 * calls.
 */
#include "ondevice/AgentToolBridge.h"

#include "core/AppLog.h"
#include "core/Graphemes.h"
#include "core/TextBlanks.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"
#include "secrets/SecretMask.h"

#include <QStringDecoder>

namespace {

QString hexEscape(char16_t unit)
{
    return u"\\u"_qs + QString::number(int(unit), 16).rightJustified(4, u'0');
}

// Strict base64 (standard alphabet, padded length) of strict UTF-8.
std::optional<QString> decodeResultPayload(const QString &payload)
{
    // Padded base64 comes in groups of four, so a payload cut off in transit mostly fails here,
    // before any decoding.
    if (payload.size() % 4 != 0)
        return std::nullopt;
    if (!payload.isEmpty() && !PythonLiteral::isBase64Payload(payload))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString AgentToolBridge::jsonStringLiteral(const QString &text)
{
    // Written by hand: the result must escape "/" as "\/", which Qt's JSON
    // writer does not. Lone surrogates become U+FFFD, as the UTF-8 round
    // trip of the runtime's writer would make them.
    const QString repaired = QString::fromUtf8(text.toUtf8());
    QString literal = u"\""_qs;
    for (const QChar c : repaired) {
        switch (c.unicode()) {
        case u'"': literal += u"\\\""_qs; break;
        case u'\\': literal += u"\\\\"_qs; break;
        case u'/': literal += u"\\/"_qs; break;
        case u'\b': literal += u"\\b"_qs; break;
        case u'\f': literal += u"\\f"_qs; break;
        case u'\n': literal += u"\\n"_qs; break;
        case u'\r': literal += u"\\r"_qs; break;
        case u'\t': literal += u"\\t"_qs; break;
        default:
            if (c.unicode() < 0x20)
                literal += hexEscape(c.unicode());
            else
                literal += c;
        }
    }
    return literal + u'"';
}

QString AgentToolBridge::toolArgsJSON(const AgentToolArguments &args)
{
    QStringList pairs;
    for (const auto &[name, value] : args) {
        // An empty value is dropped, so the tool sees it just as it sees an argument that was left
        // out.
        if (!value.isEmpty())
            pairs.append(jsonStringLiteral(name) + u": "_qs + jsonStringLiteral(value));
    }
    return u'{' + pairs.join(u", "_qs) + u'}';
}

QString AgentToolBridge::execSnippet(const QString &toolName, const QString &argsJSON)
{
    // The base64 alphabet has no quote, backslash or line break, so neither text can end its
    // Python string early, whatever the model wrote.
    return u"import agent_ios\nagent_ios.exec_tool(\""_qs + QString::fromLatin1(toolName.toUtf8().toBase64())
           + u"\", \""_qs + QString::fromLatin1(argsJSON.toUtf8().toBase64()) + u"\")"_qs;
}

QString AgentToolBridge::resultFromReply(const QString &reply)
{
    const QLatin1String prefix(ResultPrefix);
    for (const QString &line : reply.split(u'\n')) {
        if (!line.startsWith(prefix))
            continue;
        // A marked line that does not decode is passed over and the search goes on; a reply
        // without a usable one, such as a Python traceback, reaches the model as it is.
        if (const auto text = decodeResultPayload(TextBlanks::trimmedSpacesAndTabs(line.mid(prefix.size()))))
            return *text;
    }
    return reply.trimmed();
}

QString AgentToolBridge::runAgentTool(PythonBridge &bridge, const QString &toolName, const QString &argsJSON)
{
    return resultFromReply(bridge.run(execSnippet(toolName, argsJSON)));
}

QString AgentToolBridge::logLine(const QString &toolName, const AgentToolArguments &args, const QString &result)
{
    QStringList shown;
    // Unlike the JSON, the log line also shows empty values, as "name=".
    for (const auto &[name, value] : args)
        shown.append(name + u'=' + graphemeLeft(value, LoggedValueCharacters));
    return u"🔧 "_qs + toolName + u'(' + shown.join(u", "_qs) + u") → "_qs
           + graphemeLeft(result, LoggedResultCharacters);
}

QString AgentToolBridge::callAgentTool(PythonBridge &bridge, const QString &toolName, const AgentToolArguments &args)
{
    const QString result = runAgentTool(bridge, toolName, toolArgsJSON(args));
    // Tool arguments are the model's words and may quote a key the user typed.
    appLog(SecretMask::maskConsoleLine(logLine(toolName, args, result)));
    return result;
}
