#include "diagnostics/HelpPage.h"

#include "core/AppLog.h"
#include "core/HtmlEntities.h"
#include "theme/Theme.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

const char *const HelpStyleSheet = R"css(  ::-webkit-scrollbar {
    width:8px; height:8px;
  }
  ::-webkit-scrollbar-thumb {
    background:var(--border); border-radius:4px;
  }
  * {
    box-sizing:border-box;
  }
  .detail {
    display:none;
  }
  body {
    margin:0; padding:10px; background:var(--bg);
    font-family:-apple-system,system-ui,sans-serif; color:var(--fg);
    font-size:var(--fs-prose); line-height:1.5;
  }
  h1 {
    font-size:18px; color:var(--fg); margin:4px 0 6px;
    font-family:var(--mono);
  }
  .grp {
    margin-bottom:14px;
  }
  .hd {
    font-size:var(--fs); font-weight:700; letter-spacing:.06em;
    color:var(--accent); text-transform:uppercase; margin:14px 0 6px 2px;
  }
  /* A fixed layout keeps both columns at half the width: a long command cannot
     widen the first column and squeeze the description into a ribbon, and every
     group's divider lands on the same vertical line down the page. */
  table {
    width:100%; table-layout:fixed; border-collapse:collapse;
    font-size:var(--fs); background:var(--surface);
    border-radius:10px; overflow:hidden;
  }
  /* Command names have no spaces to break at: a cell may break anywhere rather
     than let one long name set the width. */
  td {
    padding:7px 10px; border-top:1px solid var(--border);
    vertical-align:top; width:50%;
    overflow-wrap:anywhere; word-break:break-word;
  }
  tr:first-child td {
    border-top:0;
  }
  .cmd {
    font-family:var(--mono); color:var(--info);
  }
  .cmd a {
    color:var(--info); text-decoration:none; border-bottom:1px dotted #2e6b54;
  }
  .desc {
    color:var(--dim);
  }
  .sum {
    color:var(--fg); font-weight:600; margin:0 0 8px;
  }
  .det {
    color:var(--dim);
  }
  .back a {
    color:#7fb0ff; text-decoration:none; font-size:var(--fs);
  }
  .tip {
    color:#888; font-size:var(--fs); margin-top:10px;
  }
  code {
    font-family:var(--mono); background:var(--surface);
    padding:.1em .4em; border-radius:5px; color:var(--info);
  }
</style></head><body>
)css";

const char *const HelpScript = R"js(<script>
function _resize(){ try { window.webkit.messageHandlers.resize.postMessage(document.body.scrollHeight); } catch(e) {} }
function show(id){
  document.getElementById('index').style.display='none';
  var blocks=document.getElementsByClassName('detail');
  for (var i=0;i<blocks.length;i++) blocks[i].style.display='none';
  var block=document.getElementById('cmd-'+id);
  if (block) block.style.display='block';
  window.scrollTo(0,0); _resize();
}
function showIndex(){
  var blocks=document.getElementsByClassName('detail');
  for (var i=0;i<blocks.length;i++) blocks[i].style.display='none';
  document.getElementById('index').style.display='block';
  window.scrollTo(0,0); _resize();
}
window.onload=function(){ )js";

const QString BackLink
    = QStringLiteral("<p class='back'><a href='#' onclick=\"showIndex();return false\">← All commands</a></p>");

QString indexHTML(const QList<HelpEntry> &entries)
{
    QStringList groups;
    QHash<QString, QList<const HelpEntry *>> members;
    for (const HelpEntry &entry : entries) {
        if (!members.contains(entry.group))
            groups.append(entry.group);
        members[entry.group].append(&entry);
    }
    QString html = QStringLiteral("<div id='index'>");
    for (const QString &group : groups) {
        html += QStringLiteral("<div class='grp'><p class='hd'>") + HtmlEntities::escaped(group)
                + QStringLiteral("</p><table>");
        for (const HelpEntry *entry : members.value(group)) {
            html += QStringLiteral("<tr><td class='cmd'><a href='#' onclick=\"show('") + entry->id
                    + QStringLiteral("');return false\">") + HtmlEntities::escaped(entry->label)
                    + QStringLiteral("</a></td><td class='desc'>") + HtmlEntities::escaped(entry->summary)
                    + QStringLiteral("</td></tr>");
        }
        html += QStringLiteral("</table></div>");
    }
    html += QStringLiteral("<p class='tip'>Tap a command for details &amp; examples — or type <code>help "
                           "&lt;command&gt;</code>.</p></div>");
    return html;
}

QString detailHTML(const HelpEntry &entry)
{
    QString html = QStringLiteral("<div class='detail' id='cmd-") + entry.id + QStringLiteral("'>") + BackLink;
    html += QStringLiteral("<h1>") + HtmlEntities::escaped(entry.label) + QStringLiteral("</h1>");
    html += QStringLiteral("<p class='sum'>") + HtmlEntities::escaped(entry.summary) + QStringLiteral("</p>");
    html += QStringLiteral("<p class='det'>")
            + HtmlEntities::escaped(entry.details).replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
    if (!entry.examples.isEmpty()) {
        html += QStringLiteral("<p class='hd'>Examples</p><table>");
        for (const HelpExample &example : entry.examples) {
            html += QStringLiteral("<tr><td class='cmd'>") + HtmlEntities::escaped(example.cmd)
                    + QStringLiteral("</td><td class='desc'>") + HtmlEntities::escaped(example.note)
                    + QStringLiteral("</td></tr>");
        }
        html += QStringLiteral("</table>");
    }
    return html + BackLink + QStringLiteral("</div>");
}

} // namespace

QString HelpPage::html(const QList<HelpEntry> &entries, const std::optional<QString> &focus)
{
    return html(entries, focus, themeCSSRootBlock());
}

QString HelpPage::html(const QList<HelpEntry> &entries, const std::optional<QString> &focus, const QString &themeBlock)
{
    const QList<HelpEntry> shown = withSafeIds(entries);
    QString body = indexHTML(shown);
    for (const HelpEntry &entry : shown)
        body += detailHTML(entry);
    QString startCall = QStringLiteral("showIndex()");
    if (focus) {
        const QString id = focus->toLower();
        for (const HelpEntry &entry : shown) {
            if (entry.id == id) {
                startCall = QStringLiteral("show('") + id + QStringLiteral("')");
                break;
            }
        }
    }
    return document(body, startCall, themeBlock);
}

QString HelpPage::document(const QString &body, const QString &startCall, const QString &themeBlock)
{
    return QStringLiteral("<!doctype html><html><head><meta name=\"viewport\" "
                          "content=\"width=device-width,initial-scale=1\">\n<style>\n  ")
           + themeBlock + u'\n' + QString::fromUtf8(HelpStyleSheet) + body + QString::fromUtf8(HelpScript) + startCall
           + QStringLiteral("; _resize(); };\n</script>\n</body></html>");
}

bool HelpPage::isSafeId(const QString &id)
{
    // Anchored whole: "$" alone would let a trailing line break through.
    static const QRegularExpression safe(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9._-]+")));
    return safe.match(id).hasMatch();
}

QList<HelpEntry> HelpPage::withSafeIds(const QList<HelpEntry> &entries)
{
    QList<HelpEntry> safe;
    safe.reserve(entries.size());
    for (const HelpEntry &entry : entries) {
        if (isSafeId(entry.id))
            safe.append(entry);
        else
            appLog(QStringLiteral("⚠️ Help: an entry whose id is not a plain word was left out: ")
                   + HtmlEntities::escaped(entry.id.left(80)));
    }
    return safe;
}
