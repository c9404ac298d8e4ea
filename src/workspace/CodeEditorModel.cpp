#include "workspace/CodeEditorModel.h"

#include "config/SettingsTable.h"
#include "project/ProjectRoot.h"
#include "workspace/SaveAsRules.h"

#include <QDir>
#include <QFileInfo>

CodeEditorModel::CodeEditorModel(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_autoSave(SettingsTable::editorAutoSave.value())
    , m_projectRoot([] { return currentProjectRootPath(); })
{
    m_autosaveTimer.setSingleShot(true);
    m_autosaveTimer.setInterval(DefaultAutosavePauseMs);
    // The timer dies with the model, so a pause that ends after the editor is
    // gone writes nothing.
    connect(&m_autosaveTimer, &QTimer::timeout, this, &CodeEditorModel::autosaveNow);
}

CodeEditorModel::~CodeEditorModel() = default;

QString CodeEditorModel::currentPath() const
{
    return m_currentPath.value_or(m_path);
}

QString CodeEditorModel::fileName() const
{
    return QFileInfo(currentPath()).fileName();
}

CodeLang CodeEditorModel::language() const
{
    return codeLangForPath(currentPath());
}

void CodeEditorModel::loadOnce()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // Read on a worker: a large file, a FIFO or a slow disk never holds the
    // window. The continuation dies with the model.
    TextFile::readLater(currentPath()).then(this, [this](const TextFile::Read &read) { finishLoad(read); });
}

void CodeEditorModel::finishLoad(const TextFile::Read &read)
{
    m_loaded = true;
    m_readable = read.text.has_value();
    // Text that is no UTF-8 has the view's own words; other refusals say theirs.
    m_unreadableReason = read.outcome == ProjectFileReader::Outcome::NotText ? QString() : read.error;
    if (m_readable) {
        m_text = *read.text;
        m_original = m_text;
        m_stamp = read.stamp;
    }
    emit loadedChanged();
    emit textChanged();
}

void CodeEditorModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    const bool wasDirty = dirty();
    m_text = text;
    emit textChanged();
    if (wasDirty != dirty())
        emit dirtyChanged(dirty());
    restartAutosave();
}

void CodeEditorModel::setAutoSave(bool on)
{
    SettingsTable::editorAutoSave.write(on);
    if (on == m_autoSave)
        return;
    m_autoSave = on;
    emit autoSaveChanged(on);
    restartAutosave();
}

void CodeEditorModel::setAutosavePause(int ms)
{
    m_autosaveTimer.setInterval(ms);
}

void CodeEditorModel::clearSaveError()
{
    if (!m_saveError)
        return;
    m_saveError.reset();
    emit saveErrorChanged();
}

void CodeEditorModel::setSaveError(const QString &message)
{
    m_saveError = message;
    emit saveErrorChanged();
}

bool CodeEditorModel::save(const QString &target)
{
    if (!m_readable || m_pendingOverwrite)
        return false;
    // Only the file this editor read or wrote can have changed under it (a
    // Save As target was just checked to be free); a deleted one is written anew.
    if (target == currentPath() && QFileInfo::exists(target) && TextFile::changedSince(target, m_stamp)) {
        m_pendingOverwrite = target;
        emit overwriteQuestion(QFileInfo(target).fileName());
        return false;
    }
    return write(target);
}

void CodeEditorModel::confirmOverwrite()
{
    if (!m_pendingOverwrite)
        return;
    const QString target = *std::exchange(m_pendingOverwrite, std::nullopt);
    write(target);
}

void CodeEditorModel::cancelOverwrite()
{
    m_pendingOverwrite.reset();
}

bool CodeEditorModel::write(const QString &target)
{
    const TextFile::Written written = TextFile::write(target, m_text);
    if (!written.ok) {
        setSaveError(written.error);
        return false;
    }
    m_autosaveTimer.stop();
    m_stamp = written.stamp;
    const bool pathChanged = target != currentPath();
    m_currentPath = target;
    const bool wasDirty = dirty();
    m_original = m_text;
    if (pathChanged)
        emit currentPathChanged();
    if (wasDirty)
        emit dirtyChanged(false);
    emit saved();
    pushToLaptop();
    return true;
}

void CodeEditorModel::restartAutosave()
{
    m_autosaveTimer.stop();
    if (m_autoSave && m_readable && dirty())
        m_autosaveTimer.start();
}

void CodeEditorModel::autosaveNow()
{
    if (m_autoSave && m_readable && dirty())
        saveCurrent();
}

void CodeEditorModel::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        return;
    autosaveNow();
}

bool CodeEditorModel::requestClose()
{
    if (!dirty())
        return true;
    emit discardQuestion();
    return false;
}

void CodeEditorModel::beginSaveAs()
{
    if (!m_readable)
        return;
    m_saveAsName = fileName();
    emit saveAsRequested();
}

void CodeEditorModel::submitSaveAs(const QString &name)
{
    m_saveAsName = name;
    SaveAsRules::validateSaveAs(
        name, currentPath(), [this](const QString &message) { setSaveError(message); },
        [this](const QString &target) { save(target); });
}

std::optional<QString> CodeEditorModel::laptopPath(const QString &file, const QString &root)
{
    if (root.isEmpty())
        return std::nullopt;
    auto resolved = [](const QString &path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    const QString base = resolved(root);
    const QString full = resolved(file);
    if (!full.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return full.mid(base.size() + 1);
}

void CodeEditorModel::mirrorToLaptop(const LaptopWriterSource &source, const QString &file, const QString &text)
{
    std::shared_ptr<LaptopTextWriter> writer = source ? source() : nullptr;
    if (!writer)
        return;
    if (const std::optional<QString> relative = laptopPath(file, currentProjectRootPath()))
        writer->writeText(*relative, text, [](bool) {});
}

void CodeEditorModel::pushToLaptop()
{
    if (!m_laptop)
        return;
    std::shared_ptr<LaptopTextWriter> writer = m_laptop();
    if (!writer)
        return;
    const std::optional<QString> relative = laptopPath(currentPath(), m_projectRoot ? m_projectRoot() : QString());
    if (!relative)
        return;
    // The text of this save; later edits do not change what is sent. The
    // answer is only reported, and not at all once the editor is gone.
    QPointer<CodeEditorModel> self(this);
    const QString path = *relative;
    writer->writeText(path, m_text, [self, path](bool ok) {
        if (self)
            emit self->laptopWriteFinished(path, ok);
    });
}
