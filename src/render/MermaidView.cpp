/*
 * Builds a self-contained HTML page around a diagram's source, loads it into a web view and saves
 * the exports the page sends back. setSource starts it: the library, the source as a JavaScript
 * string and a config are joined into one document, whose script renders the diagram and handles
 * pan, zoom and the export buttons. A button's result comes back as a message with a format and
 * data, is checked by MermaidExport, and goes through the save chooser into a file. A failure to
 * render shows inside the page, while a failure to write the file shows in the label under it.
 */
#include "render/MermaidView.h"

#include "core/AssignIfChanged.h"
#include "platform/AppPaths.h"
#include "render/MermaidExport.h"
#include "render/WebPage.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
// Must match the name the page logic posts to, window.webkit.messageHandlers.exporter; change both
// together or no export reaches handleExport.
constexpr auto ExporterName = "exporter";

// A JSON string literal that is also safe inside a script element: no "<"
// can close the element or open a comment there.
QString scriptStringLiteral(const QString &text)
{
    // A JSON array gives the quoting for free: the text a"b becomes ["a\"b"], and dropping the two
    // brackets below leaves "a\"b", a valid JavaScript string.
    QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    if (literal.size() < 2)
        return QStringLiteral("\"\"");
    literal = literal.mid(1, literal.size() - 2);
    return literal.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
}

// The options of mermaid.initialize. "strict" keeps the diagram's text from
// running script or adding markup of its own.
const QString darkConfig
    = QStringLiteral(R"JS({ startOnLoad:false, securityLevel:'strict', theme:'base', themeVariables:{
  darkMode:true, background:'#0d0d0d', fontFamily:'-apple-system, system-ui, sans-serif', fontSize:'14px',
  primaryColor:'#1e2a3a', primaryBorderColor:'#4a9eff', primaryTextColor:'#e8eef5', lineColor:'#8a97a8', textColor:'#e8eef5',
  secondaryColor:'#2a2440', secondaryBorderColor:'#a06bd6', secondaryTextColor:'#e8eef5',
  tertiaryColor:'#16302a', tertiaryBorderColor:'#3fae6b', tertiaryTextColor:'#e8eef5',
  noteBkgColor:'#33291a', noteTextColor:'#ffd479', noteBorderColor:'#7a5a2a',
  actorBkg:'#1e2a3a', actorBorder:'#4a9eff', actorTextColor:'#e8eef5', signalColor:'#8a97a8', signalTextColor:'#cfd8e3' } })JS");
// For a source that declares a theme: no theme or colours are set here, so the directive decides
// them.
const QString plainConfig = QStringLiteral("{ startOnLoad:false, securityLevel:'strict' }");

// The page's logic, after `source` and `config` are defined.
const QString pageLogic = QStringLiteral(R"JS(
var scale = 1, offsetX = 0, offsetY = 0, renderedSource = null;
var out = document.getElementById('out'), stage = document.getElementById('stage');
function initialise(extra) { mermaid.initialize(Object.assign({}, config, extra || {})); }
function showError(error) {
  var box = document.createElement('div');
  box.className = 'err';
  box.textContent = 'Diagram error:\n' + ((error && error.message) || String(error));
  out.replaceChildren(box);
}
function showNote(text) {
  var note = document.getElementById('note');
  note.textContent = text;
  note.style.display = text ? 'block' : 'none';
}
function autoQuote(src) {
  var lines = src.split('\n'), head = '';
  for (var i = 0; i < lines.length; i++) { if (lines[i].trim() !== '') { head = lines[i].trim(); break; } }
  if (!/^(graph|flowchart)(?![A-Za-z0-9_])/i.test(head)) return src;
  function needsQuotes(label) { return label.length > 0 && label.indexOf('"') < 0; }
  function escape(s) { return s.replace(/[\[\](){}|]/g, '\\$&'); }
  var pairs = [['[[', ']]'], ['{{', '}}'], ['([', '])'], ['[(', ')]'], ['((', '))'], ['[', ']'], ['(', ')'], ['{', '}']];
  var text = src;
  pairs.forEach(function (pair) {
    var pattern = new RegExp(escape(pair[0]) + '([^\\[\\](){}\\n]+?)' + escape(pair[1]), 'g');
    text = text.replace(pattern, function (run, label) {
      return needsQuotes(label) ? pair[0] + '"' + label + '"' + pair[1] : run;
    });
  });
  return text.replace(/\|([^|\n]+)\|/g, function (run, label) { return needsQuotes(label) ? '|"' + label + '"|' : run; });
}
function apply() { out.style.transform = 'translate(' + offsetX + 'px,' + offsetY + 'px) scale(' + scale + ')'; }
function zoom(factor) { scale = Math.min(8, Math.max(0.1, scale * factor)); apply(); }
function reset() { scale = 1; offsetX = 0; offsetY = 0; apply(); }
async function start() {
  if (typeof mermaid === 'undefined') { showError('mermaid failed to load'); return; }
  initialise();
  try {
    var first = await mermaid.render('vantleDiagram', source);
    out.innerHTML = first.svg;
    renderedSource = source;
  } catch (firstError) {
    var repaired = autoQuote(source);
    if (repaired === source) { showError(firstError); return; }
    try {
      var second = await mermaid.render('vantleDiagram2', repaired);
      out.innerHTML = second.svg;
      renderedSource = repaired;
    } catch (secondError) { showError(firstError); }
  }
}
function currentSvg() { return out.querySelector('svg'); }
function post(format, data) { window.webkit.messageHandlers.exporter.postMessage({ format: format, data: data }); }
function exportSvg() {
  var svg = currentSvg();
  if (!svg) return;
  post('svg', new XMLSerializer().serializeToString(svg));
}
function sizeOf(svg) {
  var box = svg.viewBox && svg.viewBox.baseVal;
  return { width: (box && box.width) || svg.clientWidth || 800, height: (box && box.height) || svg.clientHeight || 600 };
}
function drawPng(svg, retried) {
  var size = sizeOf(svg), markup = new XMLSerializer().serializeToString(svg);
  var image = new Image();
  image.onload = function () {
    var canvas = document.createElement('canvas');
    canvas.width = size.width * 2; canvas.height = size.height * 2;
    var context = canvas.getContext('2d');
    context.fillStyle = getComputedStyle(document.body).backgroundColor;
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.scale(2, 2);
    context.drawImage(image, 0, 0, size.width, size.height);
    var url;
    try { url = canvas.toDataURL('image/png'); } catch (tainted) { url = null; }
    if (url) { showNote(''); post('png', url); return; }
    if (retried) { showNote('PNG export failed: the diagram could not be drawn.'); return; }
    // HTML labels taint the canvas: draw the same diagram with plain SVG labels.
    plainLabelSvg().then(function (plain) {
      if (plain) drawPng(plain, true); else showNote('PNG export failed: the diagram could not be drawn.');
    });
  };
  image.onerror = function () {
    if (!retried) plainLabelSvg().then(function (plain) {
      if (plain) drawPng(plain, true); else showNote('PNG export failed: the diagram could not be drawn.');
    }); else showNote('PNG export failed: the diagram could not be drawn.');
  };
  image.src = 'data:image/svg+xml;base64,' + btoa(unescape(encodeURIComponent(markup)));
}
async function plainLabelSvg() {
  if (renderedSource === null) return null;
  var holder = document.createElement('div');
  holder.style.cssText = 'position:absolute;left:-100000px;top:0;';
  document.body.appendChild(holder);
  try {
    initialise({ htmlLabels: false, flowchart: { htmlLabels: false } });
    var result = await mermaid.render('vantleDiagramExport', renderedSource);
    holder.innerHTML = result.svg;
    return holder.querySelector('svg');
  } catch (e) {
    return null;
  } finally {
    initialise();
    setTimeout(function () { holder.remove(); }, 0);
  }
}
function exportPng() { var svg = currentSvg(); if (svg) drawPng(svg, false); }
document.getElementById('zoomIn').onclick = function () { zoom(1.2); };
document.getElementById('zoomOut').onclick = function () { zoom(1 / 1.2); };
document.getElementById('reset').onclick = reset;
document.getElementById('png').onclick = exportPng;
document.getElementById('svg').onclick = exportSvg;
stage.addEventListener('wheel', function (event) {
  event.preventDefault();
  zoom(event.deltaY < 0 ? 1.1 : 1 / 1.1);
}, { passive: false });
var dragStart = null;
stage.addEventListener('pointerdown', function (event) {
  stage.classList.add('drag');
  dragStart = { x: event.clientX - offsetX, y: event.clientY - offsetY };
  stage.setPointerCapture(event.pointerId);
});
stage.addEventListener('pointermove', function (event) {
  if (!dragStart) return;
  offsetX = event.clientX - dragStart.x; offsetY = event.clientY - dragStart.y;
  apply();
});
function endDrag() { dragStart = null; stage.classList.remove('drag'); }
stage.addEventListener('pointerup', endDrag);
stage.addEventListener('pointercancel', endDrag);
start().catch(showError);
)JS");
} // namespace

MermaidView::MermaidView(QWidget *parent)
    : MermaidView(libraryScript(), parent)
{
}

// Nothing is loaded until setSource is called. m_view is declared before m_page in the class, and
// members are initialised in that order, so the page can be given the view.
MermaidView::MermaidView(const QString &library, QWidget *parent)
    : QWidget(parent)
    , m_library(library)
    , m_chooser(dialogChooser())
    , m_view(new QWebEngineView(this))
    , m_page(new WebPage(m_view))
    , m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("mermaidView"));
    // Registered before any page is loaded, so the first export message already finds its handler.
    m_page->addMessageHandler(QString::fromLatin1(ExporterName),
                              [this](const QJsonValue &body) { handleExport(body); });
    m_view->setPage(m_page);
    m_note->setObjectName(QStringLiteral("mermaidNote"));
    // The note shows a system error text; automatic format detection could take some of it for
    // markup.
    m_note->setTextFormat(Qt::PlainText);
    m_note->setStyleSheet(QStringLiteral("color: #ff6b6b; padding: 4px 8px;"));
    m_note->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the web view all spare height; the note takes only its own, and none while
    // hidden.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_note);
}

void MermaidView::setSource(const QString &source)
{
    m_source = source;
    // Setting the same source again stops here, which also keeps the user's pan and zoom, since
    // those live in the loaded page. m_lastSource starts without a value, which differs from an
    // empty string, so an empty first source still loads a page.
    if (!assignIfChanged(m_lastSource, source))
        return;
    // The page's own colour behind it, not a transparent one: a view whose
    // page starts transparent is never composed into the window on a
    // desktop until it is hidden and shown again, and the pane stays blank.
    m_page->setBackgroundColor(pageBackground(source));
    m_page->loadHtml(pageHTML(source, m_library));
}

MermaidView::SaveChooser MermaidView::dialogChooser()
{
    return [](QWidget *parent, const QString &proposedName, std::function<void(const QString &)> chosen) {
        auto *dialog = new QFileDialog(parent);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setWindowModality(Qt::NonModal);
        dialog->selectFile(proposedName);
        // show() returns at once, so no scope here can own the dialog; it deletes itself on
        // closing, whether a file was picked or not.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The callback runs after this function has returned, so it holds its own copy of chosen.
        // Cancelling emits no fileSelected, and chosen is then not called.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString &path) {
            if (!path.isEmpty())
                chosen(path);
        });
        dialog->show();
    };
}

// An SVG message follows directly from the button. A PNG one comes later: the page draws the
// diagram at twice its size, so a viewBox of 400 by 300 gives 800 by 600 pixels, and if the canvas
// cannot be read it draws once more with plain SVG labels. If that fails too, the page shows its
// own note and posts nothing.
void MermaidView::handleExport(const QJsonValue &body)
{
    // A body that fails the checks is ignored, so saveExport sees no format but "svg" or "png".
    if (const auto file = MermaidExport::fromMessage(body))
        saveExport(*file);
}

void MermaidView::saveExport(const MermaidExport &file)
{
    // setSaveChooser accepts an empty function, and calling one would throw.
    if (!m_chooser)
        return;
    // The chooser may answer long after this call. The view may be gone by then, which makes the
    // QPointer null, and `file` refers to a local of handleExport, so the bytes and the name are
    // copied for the callback.
    QPointer<MermaidView> self(this);
    const QByteArray bytes = file.bytes;
    const QString name = file.proposedFileName();
    m_chooser(this, name, [self, bytes, name](const QString &path) {
        if (!self)
            return;
        QSaveFile out(path);
        // The conditions run in order and the first failure ends the attempt. QSaveFile writes to
        // a temporary file and replaces the target only in commit(), so a failed or short write
        // leaves an existing file as it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            self->showNote(tr("Could not save %1: %2").arg(name, out.errorString()));
            return;
        }
        // Removes the note of an earlier failed attempt; exported is emitted only once the file is
        // in place.
        self->showNote({});
        emit self->exported(path);
    });
}

void MermaidView::showNote(const QString &text)
{
    // An empty text hides the label, so one call both sets and clears the note.
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

QString MermaidView::libraryScript()
{
    // Runs at the first call only, and its result stands for the rest of the process: a file that
    // could not be opened then is not looked for again.
    static const QString library = [] {
        const QDir resources(AppPaths::resourcesDir());
        // The copy in WebVendor wins; the one directly in the resources folder is tried only when
        // the first cannot be opened.
        for (const QString &candidate : {resources.filePath(QStringLiteral("WebVendor/mermaid.min.js")),
                                         resources.filePath(QStringLiteral("mermaid.min.js"))}) {
            QFile file(candidate);
            if (file.open(QIODevice::ReadOnly))
                return QString::fromUtf8(file.readAll());
        }
        // The page still loads with an empty library: its script finds `mermaid` undefined and
        // shows "mermaid failed to load".
        return QString();
    }();
    return library;
}

// A plain text search: the two strings may stand anywhere in the source, and "theme" matches in
// any case. "%%{init: {'theme':'forest'}}%%" gives true, while a node labelled "Theme" in a source
// without "%%{" gives false.
bool MermaidView::declaresTheme(const QString &source)
{
    return source.contains(QLatin1String("%%{")) && source.contains(QLatin1String("theme"), Qt::CaseInsensitive);
}

QColor MermaidView::pageBackground(const QString &source)
{
    // The dark value is the same as `background` in darkConfig; change them together, or the
    // diagram's ground and the page around it will differ.
    return declaresTheme(source) ? QColor(0xff, 0xff, 0xff) : QColor(0x0d, 0x0d, 0x0d);
}

QString MermaidView::pageHTML(const QString &source)
{
    return pageHTML(source, libraryScript());
}

QString MermaidView::pageHTML(const QString &source, const QString &library)
{
    // One test picks the background, the text colour and the config, so dark text goes with the
    // white page and light text with the dark one.
    const bool themed = declaresTheme(source);
    const QString background = pageBackground(source).name();
    const QString text = themed ? QStringLiteral("#111111") : QStringLiteral("#e6e6e6");
    QString safeLibrary = library;
    // The HTML parser ends a script element at the first "</script", even inside a JavaScript
    // string. In such a string "\/" means the same as "/", so the library's own strings keep their
    // value.
    safeLibrary.replace(QLatin1String("</script"), QLatin1String("<\\/script"), Qt::CaseInsensitive);
    QString page;
    page += QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><style>\n");
    // Only this rule passes through arg(). The percent signs in "100%;" survive because no digit
    // follows them.
    page
        += QStringLiteral(
               "html,body{margin:0;height:100%;background:%1;color:%2;-webkit-text-size-adjust:100%;overflow:hidden}\n")
               .arg(background, text);
    // The origin at 0 0 fits the script's translate-then-scale: a point at x lands at offsetX + x
    // * scale, so 100 at scale 1.2 with an offset of 10 shows at 130. Another origin would shift
    // the diagram on each zoom.
    page += QStringLiteral(
        "#stage{position:absolute;inset:0;overflow:hidden;cursor:grab}\n#stage.drag{cursor:grabbing}\n"
        "#out{transform-origin:0 0;padding:14px;will-change:transform}\n#out svg{max-width:none;height:auto}\n"
        "#bar{position:fixed;top:10px;right:10px;display:flex;gap:6px;z-index:9}\n"
        "#bar button{font:600 12px/1 system-ui,-apple-system,sans-serif;color:#e8eef5;background:rgba(40,46,56,.92);"
        "border:1px solid #4a5566;border-radius:7px;padding:6px 9px;cursor:pointer;backdrop-filter:blur(6px)}\n"
        "#bar button:hover{background:rgba(60,68,82,.96)}\n"
        ".err{color:#ff6b6b;font:13px/1.5 ui-monospace,Menlo,monospace;white-space:pre-wrap;padding:16px}\n"
        "#note{display:none;position:fixed;left:10px;bottom:10px;z-index:9;color:#ff6b6b;"
        "font:12px/1.4 system-ui,sans-serif;background:rgba(40,46,56,.92);padding:4px 8px;border-radius:6px}\n"
        "</style></head><body>\n");
    // The script looks these ids up as soon as it runs, so the elements must come before it, and
    // an id renamed here must be renamed there and in the style rules.
    page += QStringLiteral("<div id=\"bar\"><button id=\"zoomIn\">+</button><button id=\"zoomOut\">\u2212</button>"
                           "<button id=\"reset\">Reset</button><button id=\"png\">PNG</button>"
                           "<button id=\"svg\">SVG</button></div>\n"
                           "<div id=\"stage\"><div id=\"out\"></div></div><div id=\"note\"></div>\n");
    // The library has a script element of its own: if it is empty or fails to parse, the second
    // element still runs and can report it.
    page += QStringLiteral("<script>\n") + safeLibrary + QStringLiteral("\n</script>\n<script>\n");
    // The logic reads `source` and `config` while starting, so both are defined first. Joining
    // with + rather than arg() leaves a "%1" in the diagram's text alone. When a graph or
    // flowchart fails to render, the logic tries once more with its labels quoted: A[Start: now]
    // becomes A["Start: now"]. Double brackets are handled before single ones, and a label that
    // already has a quote is skipped, so [[x]] becomes [["x"]] and is not quoted twice.
    page += QStringLiteral("var source = ") + scriptStringLiteral(source) + QStringLiteral(";\nvar config = ")
            + (themed ? plainConfig : darkConfig) + QStringLiteral(";\n") + pageLogic;
    page += QStringLiteral("\n</script></body></html>\n");
    return page;
}
