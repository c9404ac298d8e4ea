/*
 * Builds the answers to three console commands from the window state and a few checks on the
 * machine. The cost card formats totals already held in the state, the doctor card turns five
 * checks into rows of a table page, and the crash prompt joins two bundled playbooks with the
 * report of the pending crash. Playbooks pass through resourceSkillText, which answers an empty
 * string on failure, so the prompt is still built when one cannot be read.
 */
#include "console/DiagnosticCommands.h"

#include "console/ConsoleWindowState.h"
#include "diagnostics/CrashReporter.h"
#include "platform/AppPaths.h"
#include "project/ProjectRoot.h"
#include "runtime/AgentConfiguration.h"
#include "runtime/CardPage.h"
#include "runtime/PythonBridge.h"
#include "theme/Theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

struct DoctorRow
{
    bool ok = false;
    QString label;
    QString detail;
};

QString doctorRowHTML(const DoctorRow &row)
{
    return u"<tr><td>"_qs + (row.ok ? u"✅"_qs : u"⚠️"_qs) + u"</td><td class='cmd'>"_qs + escapeHTML(row.label)
           + u"</td><td class='desc'>"_qs + escapeHTML(row.detail) + u"</td></tr>"_qs;
}

// The rules take colours and sizes from CSS variables, so they need the themeCSSRootBlock text
// that groupedTablePage puts into the same style element.
const char *const GroupedTableStyle
    = "::-webkit-scrollbar{width:8px;height:8px}"
      "::-webkit-scrollbar-thumb{background:var(--border);border-radius:4px}"
      "::-webkit-scrollbar-thumb:hover{background:var(--dim)}"
      "::-webkit-scrollbar-track{background:transparent}\n"
      "*{box-sizing:border-box}\n"
      "body{margin:0;padding:10px;background:var(--bg);font-family:-apple-system,system-ui,sans-serif;"
      "color:var(--fg)}\n"
      ".grp{margin-bottom:14px}\n"
      ".hd{font-size:var(--fs);font-weight:700;letter-spacing:.06em;color:var(--accent);text-transform:uppercase;"
      "margin:0 0 6px 2px}\n"
      "table{width:100%;table-layout:fixed;border-collapse:collapse;font-size:var(--fs);background:var(--surface);"
      "border-radius:10px;overflow:hidden}\n"
      "td{padding:7px 10px;border-top:1px solid var(--border);vertical-align:top;width:50%;"
      "overflow-wrap:anywhere;word-break:break-word}\n"
      "tr:first-child td{border-top:none}\n"
      ".cmd{font-family:var(--mono);color:var(--info)}\n"
      ".desc{color:var(--dim)}\n";

QString groupedTablePage(const QString &body)
{
    return u"<!doctype html><html><head><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
           "<style>\n  "_qs
           + themeCSSRootBlock() + u'\n' + QString::fromUtf8(GroupedTableStyle) + u"</style></head><body>"_qs + body
           + u"</body></html>"_qs;
}

// "CPython 3.11.2" from the probe's answer, or none.
std::optional<QString> interpreterName(const QString &answer)
{
    // The answer `ok CPython 3.11.2` yields the captures `CPython` and `3.11.2`; `\S+` stops at
    // white space, so the line break that print adds stays out.
    static const QRegularExpression probe(u"ok (\\S+) (\\S+)"_qs);
    const QRegularExpressionMatch match = probe.match(answer);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1) + u' ' + match.captured(2);
}

} // namespace

QString DiagnosticCommands::tokensLabel(qint64 tokens)
{
    // The thresholds are tested from the largest down and both bounds are inclusive: 999 stays
    // `999`, 1000 becomes `1.0k`, and 1000000 becomes `1.00M`.
    if (tokens >= 1'000'000)
        return QString::asprintf("%.2fM", double(tokens) / 1'000'000.0);
    if (tokens >= 1000)
        return QString::asprintf("%.1fk", double(tokens) / 1000.0);
    return QString::number(tokens);
}

QString DiagnosticCommands::costCard(const ConsoleWindowState &state)
{
    const qint64 tokens = state.totalTokens;
    const double cost = state.totalCostUSD;
    // The short label is rounded, so the exact count follows it in brackets: 12345 tokens show as
    // `12.3k (12345)`. Four decimals keep a cost of 0.0042 dollars visible.
    const QString fragment = u"<div class='steps'><div class='hd'>Usage this session</div>\n  <p><b>Tokens:</b> "_qs
                             + tokensLabel(tokens) + u" ("_qs + QString::number(tokens)
                             + u")</p>\n  <p><b>Cost:</b> "_qs + QString::asprintf("$%.4f", cost)
                             + u"</p>\n  <p class='dim'>Per-provider/day breakdown in Settings → API Usage "
                               "Report.</p>\n</div>"_qs;
    return cardPage(fragment);
}

QString DiagnosticCommands::doctorCard(PythonBridge &bridge, const ConsoleWindowState &state)
{
    const QString root = currentProjectRootPath();
    const bool react = QFileInfo::exists(root + u"/vendor/react.production.min.js"_qs);
    const bool git = QFileInfo::exists(root + u"/.git"_qs);
    // The probe names the interpreter that really runs, not a fixed version.
    const QString answer
        = bridge.run(u"import platform\nprint('ok', platform.python_implementation(), platform.python_version())"_qs);
    const bool ready = answer.contains(u"ok"_qs);
    // The fallback name covers an answer that holds `ok` but not the two words after it.
    const QString interpreter = interpreterName(answer).value_or(u"python3"_qs);
    const QString providerText = state.providerName + u" · "_qs + state.model;
    const bool hasKey = state.providerReady();

    // The project row only informs and so carries a fixed `true`; the other four take their mark
    // from the checks above.
    const QList<DoctorRow> rows{
        {ready, u"Python runtime"_qs, ready ? interpreter + u" ready"_qs : u"interpreter not ready"_qs},
        {hasKey, u"AI provider"_qs, hasKey ? providerText : providerText + u" — no API key"_qs},
        {true, u"Project dir"_qs, QFileInfo(root).fileName()},
        {react, u"Offline React"_qs, react ? u"vendor/ installed"_qs : u"not installed yet"_qs},
        {git, u"Git repo"_qs, git ? u"initialized"_qs : u"run 'git init' to enable"_qs},
    };
    QString html;
    for (const DoctorRow &row : rows)
        html += doctorRowHTML(row);
    return groupedTablePage(u"<div class='grp'><p class='hd'>Doctor</p><table>"_qs + html + u"</table></div>"_qs);
}

std::optional<QString> DiagnosticCommands::crashPrompt(const ConsoleWindowState &state)
{
    if (!state.pendingCrash)
        return std::nullopt;
    // The console's own thread may wait for the log's end; the window never does.
    const QString report = CrashReporter::reportMarkdown(state.pendingCrash).result();
    const QString prompt
        = QString::fromLatin1(AgentConfiguration::TrustedPromptMarker)
          + u"\nThe VantleAgent app itself stopped unexpectedly. Diagnose it by following the CRASH DIAGNOSIS "
            "playbook below, then — only if it is an app bug — the CRASH REPORT playbook (use the file_bug_report "
            "tool; the user reviews before anything is sent).\n\n# CRASH DIAGNOSIS playbook\n"_qs
          + resourceSkillText(u"crash-diagnosis"_qs) + u"\n\n# CRASH REPORT playbook\n"_qs
          + resourceSkillText(u"crash-report"_qs) + u"\n\n"_qs + report;
    return prompt;
}

QString DiagnosticCommands::resourceSkillText(const QString &name)
{
    return resourceSkillText(name, AppPaths::resourcesDir());
}

QString DiagnosticCommands::resourceSkillText(const QString &name, const QString &resourcesDir)
{
    const QDir folder(resourcesDir + u"/skills"_qs);
    // An empty resource path would otherwise turn into `/skills` at the root of the file system.
    if (resourcesDir.isEmpty() || !folder.exists())
        return {};
    QFile file(folder.filePath(name + u".md"_qs));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The stateless flag makes a sequence cut off at the file's end count as an error instead of
    // waiting for more bytes, so hasError after the decode covers the whole file.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return {};
    if (!text.startsWith(u"---"_qs))
        return text;
    // The search starts at 3, just past the opening dashes, so even an empty front matter finds
    // its closing mark. In `---\nname: x\n---\nBody` the match is at 11; skipping its four
    // characters leaves `\nBody`, which trims to `Body`.
    const qsizetype close = text.indexOf(u"\n---"_qs, 3);
    // An opening without a closing mark is not treated as front matter, so the text is kept whole.
    if (close < 0)
        return text;
    return text.mid(close + 4).trimmed();
}
