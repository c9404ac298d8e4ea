#include "secrets/SecretMask.h"

#include <QRegularExpression>

namespace {

const QString mask = QString::fromUtf8(SecretMask::Mask);

// The interpreter configures a provider from "agent setup <provider> <key>",
// "plan setup <provider> <key>" and a bare "setup <provider> <key>" (a line
// of plain words goes to the agent command): the word after the provider is
// the key in each.
const QRegularExpression &setupLine()
{
    static const QRegularExpression setup(
        QStringLiteral("^(\\s*(?:\\$ )?(?:(?:agent|plan)\\s+)?setup\\s+\\S+\\s+)(\\S+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return setup;
}

QString maskSetupKey(const QString &line)
{
    QString out = line;
    const QRegularExpressionMatch match = setupLine().match(out);
    if (match.hasMatch())
        out.replace(match.capturedStart(2), match.capturedLength(2), mask);
    return out;
}

// "remote login <url> <email> <password…>" (the password may hold blanks, so
// everything after the e-mail) and "remote connect <url> <token>".
QString maskRemoteSecrets(const QString &line)
{
    static const QRegularExpression login(
        QStringLiteral("^(\\s*(?:\\$ )?remote\\s+(?:login|signin)\\s+\\S+\\s+\\S+\\s+)(\\S.*?)(\\s*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression connect(QStringLiteral("^(\\s*(?:\\$ )?remote\\s+connect\\s+\\S+\\s+)(\\S+)"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    QString out = line;
    for (const QRegularExpression *pattern : {&login, &connect}) {
        const QRegularExpressionMatch match = pattern->match(out);
        if (match.hasMatch())
            out.replace(match.capturedStart(2), match.capturedLength(2), mask);
    }
    return out;
}

} // namespace

bool SecretMask::isSetupLine(const QString &line)
{
    return setupLine().match(line).hasMatch();
}

QString SecretMask::maskConsoleLine(const QString &line)
{
    QString out = maskRemoteSecrets(maskSetupKey(line));

    // NAME=value where the name speaks of a secret (export OPENAI_API_KEY=..., password=...). A quote
    // opened before the name ("password=two words") holds the whole value up to its closing quote.
    static const QString name
        = QStringLiteral("(?:[A-Za-z0-9]+[_.-])*(?:api[_-]?key|key|token|secret|password|passwd|pwd)"
                         "(?:[_.-][A-Za-z0-9]+)*\\s*[=:]\\s*");
    static const QRegularExpression assignment(
        QStringLiteral("(?<![A-Za-z0-9_.-])(?:(\")(") + name + QStringLiteral(")[^\"]*|(')(") + name
            + QStringLiteral(")[^']*|(") + name + QStringLiteral(")(?:\"[^\"]*\"|'[^']*'|\\S+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    out.replace(assignment, QStringLiteral("\\1\\2\\3\\4\\5") + mask);

    // Bearer values and the shapes of common keys and tokens.
    static const QRegularExpression bearer(QStringLiteral("\\b(Bearer\\s+)[A-Za-z0-9._~+/=-]{8,}"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    out.replace(bearer, QStringLiteral("\\1") + mask);
    static const QRegularExpression shapes(QStringLiteral(
        "\\b(?:sk-[A-Za-z0-9_-]{16,}|sk_[A-Za-z0-9_-]{16,}|gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}"
        "|xox[abposr]-[A-Za-z0-9-]{10,}|AKIA[0-9A-Z]{16}|AIza[0-9A-Za-z_-]{30,}|hf_[A-Za-z0-9]{20,}"
        "|xai-[A-Za-z0-9]{20,})"));
    out.replace(shapes, mask);
    return out;
}
