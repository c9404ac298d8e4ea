#include "console/UIGenerationCommands.h"

#include "console/DesignFileLookups.h"
#include "core/Graphemes.h"
#include "core/TextBlanks.h"
#include "design/UISpecFiles.h"
#include "design/UISpecFormat.h"
#include "design/UISpecStore.h"
#include "ondevice/EdgeServer.h"
#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"
#include "runtime/CardPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


#include <QCoro/QCoroTask>

namespace {

QString stemOf(const QUrl &file)
{
    return QFileInfo(file.toLocalFile()).completeBaseName();
}

// The agent's reply with more parts after it.
ConsoleReply followedBy(ConsoleReply reply, const QList<ReplyPart> &more)
{
    reply.parts += more;
    return reply;
}

// The host's completion: its model is shared behind its lock and the
// generation itself runs on a worker, so this console's thread only waits for
// it, needing neither the window's thread nor a second pool thread (nesting
// pool jobs would hang where the pool has a single thread).
QString completeOnDevice(const std::shared_ptr<EdgeServer> &server, const QString &prompt)
{
    return QCoro::waitFor(server->complete(prompt, UIGenerationCommands::OnDeviceTokenBudget,
                                           UIGenerationCommands::OnDeviceTemperature));
}

const QString DesignTextA = QStringLiteral(
    "Convert this HTML page into NATIVE UI-spec JSON file(s) so they open in the Design tab, using the UI-spec "
    "schema (vstack/hstack/card/text/image/button/link/textfield/toggle/chips/badge/streak/heatmap/chart/tabbar, "
    "with font/color/background/padding/spacing/align props).\n\n"
    "Card extras:\n"
    "- \"gradient\": [\"#RRGGBB\", \"#RRGGBB\"] — two hex colours drawn from top-leading to bottom-trailing; use it "
    "for CSS linear gradients.\n"
    "- \"shadow\": {\"color\": \"#000000\", \"radius\": 8, \"y\": 4} — use it for CSS box shadows.\n"
    "- \"frosted\": true — use it for CSS backdrop blur.\n\n"
    "Dedicated node types:\n"
    "- chips: items (texts), key, color; the first item starts selected.\n"
    "- badge: label, icon (an SF Symbol name), color; its background is the tint at 15% opacity.\n"
    "- streak: count, label (default \"days\"), icon (default \"flame.fill\"), color.\n"
    "- heatmap: values (0...1 per day, oldest first), 7 columns, color.\n"
    "- chart: kind (\"bar\" by default, or \"line\"), values, labels, color — for every canvas-drawn chart.\n"
    "- tabbar: items of {label, icon}, key, color — for the persistent bottom navigation.\n\n"
    "Resolve colours set through CSS classes and custom properties to exact hex values. Take \"width\"/\"height\" "
    "(points) and \"pad\" from explicit CSS sizes. Follow native-app conventions: soft neutral card fills (for "
    "example #F0EDE6 in light mode) rather than pure white or black, card corner radius 18 to 24 rather than 4 to "
    "8, list rows as a 44×44 tinted icon card plus a title-over-subtitle stack plus trailing icon buttons, and "
    "weight contrast within a text block.\n\n"
    "Element mapping: headings and paragraphs → text; sections → vstack or card; buttons → button; links → link; "
    "images → image; inputs → textfield; filter pills → chips; status pills → badge; streak counters → streak; "
    "activity grids → heatmap; canvas graphs → chart; bottom navigation → tabbar.\n\n"
    "Running `ui design` again regenerates existing design/*.json files.\n\n"
    "STEP 0: call `list_files(\"design\")`. When design/tokens.json is missing, derive it from the page's CSS and "
    "write it with `write_file` as one object: \"colors\" (hex strings under background, surface, primary, "
    "secondary, accent, text, muted, success, warning, danger), \"radius\" (sm 8, md 16, lg 24) and \"spacing\" "
    "(xs 4, sm 8, md 16, lg 24, xl 32). Otherwise reuse its exact values. Paste the resolved tokens into every "
    "parallel sub-task.\n\n"
    "Then check whether the page holds several phone-sized screens (containers about 320 to 430 px wide): call "
    "`screenshot` on ");
const QString DesignTextB = QStringLiteral(
    " with a generous height (try height=4000 first) and look at it.\n\n"
    "ONE SCREEN: follow the CONVERSION PROCESS below and write ONE spec to design/");
const QString DesignTextC = QStringLiteral(
    ".json.\n\n"
    "SEVERAL SCREENS: use the `parallel` tool with one self-contained task per screen, each naming its target "
    "design/");
const QString DesignTextD = QStringLiteral(
    "-<slug>.json and carrying the full CONVERSION PROCESS below. `parallel` runs at most 5 workers and drops "
    "tasks beyond 5, so split more than 5 screens into several calls of at most 5 tasks. After each batch call "
    "`list_files(\"design\")`, retry each missing screen with a plain `task` call, and report which screens "
    "succeeded and which are missing.\n\n"
    "CONVERSION PROCESS\n"
    "1. Call `screenshot` on ");
const QString DesignTextE = QStringLiteral(
    " and write a numbered inventory of every visible element, cropped to the screen's region. When the "
    "screenshot fails, continue from the static HTML and say so in the final report instead of asking the user.\n"
    "2. Convert so that every inventory line has a node: keep multi-column layouts, navigation bars, one row per "
    "list item and the visual emphasis.\n"
    "3. Self-check the result against the inventory and add what is missing.\n\n"
    "Output STRICT JSON via write_file. Here is ");

} // namespace

UIGenerationCommands::UIGenerationCommands(ConsolePathContext context, UICommands::AgentRun runAgent,
                                           std::shared_ptr<EdgeServer> edgeServer, bool webOnDevice)
    : m_context(std::move(context))
    , m_runAgent(std::move(runAgent))
    , m_edgeServer(std::move(edgeServer))
    , m_webOnDevice(webOnDevice)
{
}

// --- ui design ---

ConsoleReply UIGenerationCommands::design(const QStringList &words)
{
    const QString header = u"ui design"_qs;
    QUrl source;
    if (!words.isEmpty()) {
        source = QUrl::fromLocalFile(resolveProjectPath(words.first(), m_context));
    } else {
        const QList<QUrl> pages = DesignFileLookups::recentHTMLFiles(m_context.projectRoot);
        if (pages.isEmpty())
            return UICommands::card(header, u"No HTML file found. Usage: ui design <file.html>"_qs);
        source = pages.first();
    }
    const QString file = source.fileName();
    const QString path = source.toLocalFile();
    // A page the user named is read wherever it lies; a discovered one only inside the project.
    const ProjectFileReader::TextResult read
        = UISpecFormat::readSpecText(path, words.isEmpty() ? m_context.projectRoot : QString());
    std::optional<QString> page;
    if (read.ok())
        page = read.text;
    QString error = read.message();
    if (read.outcome == ProjectFileReader::Outcome::NotText)
        error = u"the file isn't valid UTF-8 text"_qs;
    else if (read.outcome == ProjectFileReader::Outcome::Unreadable && !read.systemError.isEmpty())
        error = read.systemError;
    if (!page) {
        const QString hint = QFileInfo::exists(path)
                                 ? u"File exists but isn't valid UTF-8 text, or isn't readable — try "_qs + file
                                       + u" locally."_qs
                                 : u"No file at "_qs + path
                                       + u" — it may have been moved, renamed, or deleted since it was listed. Run "
                                         u"`ui design <exact-file.html>` with the current filename, or check the "
                                         u"Files tab."_qs;
        return UICommands::card(header, u"Could not read "_qs + file + u": "_qs + error + u'\n' + hint);
    }
    const QString stem = stemOf(source);
    const QDateTime start = QDateTime::currentDateTime();
    const ConsoleReply reply = m_runAgent(designPrompt(file, stem, pageForPrompt(*page, file)));
    if (wroteSpecFor(stem, start))
        return reply;
    const QString warning
        = u"⚠️ No design/"_qs + stem
          + u"*.json file was created or updated during that run, even though the agent replied above — it likely "
            u"called no tools at all. Try `ui design "_qs
          + file
          + u"` again; if this keeps happening, check Settings for a rate-limit/quota issue with the current model."_qs;
    return followedBy(reply, {ReplyPart::card(commandCard(header, warning))});
}

QString UIGenerationCommands::pageForPrompt(const QString &page, const QString &file)
{
    if (graphemeCount(page) <= PageCharacterLimit)
        return page;
    return graphemeLeft(page, PageCharacterLimit) + u"\n<!-- …truncated…"_qs + u" (read_file "_qs + file
           + u" for the rest if needed) -->"_qs;
}

QString UIGenerationCommands::designPrompt(const QString &file, const QString &stem, const QString &page)
{
    return DesignTextA + file + DesignTextB + stem + DesignTextC + stem + DesignTextD + file + DesignTextE + file
           + u":\n\n"_qs + page;
}

bool UIGenerationCommands::wroteSpecFor(const QString &stem, const QDateTime &since) const
{
    const QString root = currentProjectRootPath();
    for (const QUrl &spec : UISpecFiles::findUISpecFiles(root)) {
        if (stemOf(spec).startsWith(stem) && DesignFileLookups::modifiedSince(spec, since))
            return true;
    }
    return false;
}

// --- ui web ---

QString UIGenerationCommands::pageNameFor(const QUrl &spec)
{
    const QString stem = stemOf(spec);
    return stem == u"ui" ? u"index.html"_qs : stem + u".html"_qs;
}

ConsoleReply UIGenerationCommands::web(const QStringList &words)
{
    const QUrl spec = words.isEmpty() ? UICommands::newestSpecOrDefault(m_context.projectRoot)
                                      : UICommands::specFileURL(words.first(), m_context);
    const QString specFile = spec.fileName();
    const auto specText
        = UISpecFormat::readUtf8File(spec.toLocalFile(), words.isEmpty() ? m_context.projectRoot : QString());
    if (!specText)
        return UICommands::card(u"ui web"_qs, u"No spec found at "_qs + specFile + u". Run `ui list` to see screens."_qs);
    const QString page = pageNameFor(spec);
    if (onDeviceModelReady())
        return webOnDevice(*specText, specFile, page);
    return m_runAgent(webPrompt(page, specFile, *specText));
}

bool UIGenerationCommands::onDeviceModelReady() const
{
    return m_webOnDevice && m_edgeServer;
}

QString UIGenerationCommands::webPrompt(const QString &page, const QString &specFile, const QString &specText)
{
    return u"Convert this UI screen spec into a single, self-contained, responsive HTML page named "_qs + page
           + u". Reproduce the layout, text, colors, fonts, spacing and controls faithfully using semantic HTML and "
             u"inline CSS (mobile-first, no external assets or build step). Make buttons/links/fields functional "
             u"where the spec implies an action. Write the file with your tools. Here is the spec ("_qs
           + specFile + u"):\n\n"_qs + specText;
}

QString UIGenerationCommands::onDevicePrompt(const QString &specFile, const QString &specText)
{
    return u"You are an HTML generator. Output a SINGLE self-contained HTML page for the screen spec below — "
           u"mobile-first, semantic HTML, inline CSS, no external assets, no build step. Reproduce the layout, text, "
           u"colors, fonts, spacing, and controls faithfully. Wire up obvious actions (link, button, form submit) "
           u"where the spec implies them.\n\nReply with the HTML ONLY, starting with `<!doctype html>`. Do not wrap "
           u"it in markdown fences, do not add explanation, do not add a preamble. Stop after the closing `</html>` "
           u"tag.\n\nSpec ("_qs
           + specFile + u"):\n\n"_qs + specText;
}

ConsoleReply UIGenerationCommands::webOnDevice(const QString &specText, const QString &specFile, const QString &page)
{
    const QString header = u"ui web"_qs;
    const QString reply = completeOnDevice(m_edgeServer, onDevicePrompt(specFile, specText));
    const auto document = DesignFileLookups::extractHTMLDocument(reply);
    if (!document || document->isEmpty())
        return UICommands::card(header, u"On-device model didn't return usable HTML. Try again, or turn off `ui web "
                              u"on-device` in Settings to use the cloud agent."_qs);
    const QByteArray bytes = document->toUtf8();
    // Atomic, and never through a link the project may hold at that name.
    if (!ProjectFiles(m_context.projectRoot).write(page, bytes))
        return UICommands::card(header, u"Wrote nothing — couldn't write "_qs + page + u" in the project folder."_qs);
    ConsoleReply written = UICommands::card(header, u"✓ Wrote "_qs + page + u" ("_qs + QString::asprintf("%.1f", double(bytes.size()) / 1024.0)
                              + u" KB) on-device — opening Preview."_qs);
    written.effects.append(ConsoleEffects::ShowTab{ConsoleEffects::ShowTab::Tab::preview});
    return written;
}

// --- ui both ---

QString UIGenerationCommands::bothPrompt(const QString &description, const QString &specPath)
{
    return u"Design a native UI screen for: "_qs + description + u"\n\nWrite the screen spec to "_qs + specPath
           + u" following the Design tab's JSON format (as you would for any `design/<screen>.json` you author). "
             u"Write ONLY the spec file — do not create an HTML file yet."_qs;
}

ConsoleReply UIGenerationCommands::both(const QStringList &words)
{
    const QString header = u"ui both"_qs;
    if (words.isEmpty())
        return UICommands::card(header, u"Usage: ui both <screen name> <description>\ne.g. ui both login a login screen with "
                              u"email, password, and a sign-in button"_qs);
    const QString name = words.first();
    const QString description = TextBlanks::trimmedSpacesAndTabs(words.mid(1).join(u' '));
    if (description.isEmpty())
        return UICommands::card(header, u"Usage: ui both <screen name> <description>"_qs);
    const QString specPath = u"design/"_qs + name + u".json"_qs;
    const ConsoleReply written = m_runAgent(bothPrompt(description, specPath));
    const QString root = m_context.projectRoot;
    const QString specFile = QDir(root).filePath(specPath);
    if (!QFileInfo::exists(specFile)) {
        // The agent's own reply follows as its own parts.
        ConsoleReply stopped = written;
        stopped.parts = UICommands::card(header, u"Native spec wasn't written to "_qs + specPath
                                           + u" — stopping before the web conversion."_qs)
                            .parts
                        + written.parts;
        return stopped;
    }
    ConsoleReply page = web({name});
    // What the first run changed (a filed bug report, a hook's effects) stays.
    page.effects = written.effects + page.effects;
    const QUrl spec = QUrl::fromLocalFile(specFile);
    if (const UISpecFormat::ShowableDocument read = UISpecStore::readShowable(spec); read.document)
        page.effects.append(UICommands::showSpec(spec, *read.document, root));
    const QString summary = u"<div class='steps'>\n  <div class='hd'>ui both · "_qs + escapeHTML(name)
                            + u"</div>\n  <p>Built from one description: a native screen ("_qs + escapeHTML(specPath)
                            + u", opened in the Design tab) and a web prototype (Preview tab).</p>\n</div>"_qs;
    page.parts.prepend(ReplyPart::card(cardPage(summary)));
    page.agentRan = page.agentRan || written.agentRan;
    return page;
}
