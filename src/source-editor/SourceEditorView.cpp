#include "source-editor/SourceEditorView.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace {

// What a keystroke leaves out while nothing listens: the notifications after
// an insertion or deletion (and the flags they carry), which QScintilla turns
// into accessibility events. The ones before stay: they carry the edit.
constexpr int AfterEdit = QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT
                          | QsciScintillaBase::SC_PERFORMED_USER | QsciScintillaBase::SC_PERFORMED_UNDO
                          | QsciScintillaBase::SC_PERFORMED_REDO | QsciScintillaBase::SC_MULTISTEPUNDOREDO
                          | QsciScintillaBase::SC_LASTSTEPINUNDOREDO | QsciScintillaBase::SC_MULTILINEUNDOREDO
                          | QsciScintillaBase::SC_STARTACTION;
constexpr int BeforeEdit = QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;

// Asked before QScintilla's factory, since the view's own class name comes
// first; QScintilla's interface keeps a count of the caret's characters up
// to date at every repaint.
QAccessibleInterface *plainInterface(const QString &className, QObject *object)
{
    if (QAccessible::isActive() || !object || !object->isWidgetType()
        || className != QLatin1String(SourceEditorView::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
}

} // namespace

// Around a key or input-method event: the quiet mask while nothing listens,
// and the signals the left-out notifications would have caused.
class SourceEditorView::Keystroke
{
public:
    explicit Keystroke(SourceEditorView &view)
        : m_view(&view)
    {
        if (view.m_keystrokeDepth++ > 0 || QAccessible::isActive())
            return;
        m_mask = int(view.SendScintilla(SCI_GETMODEVENTMASK));
        m_lines = view.lines();
        view.m_quiet = true;
        view.m_changedQuietly = false;
        view.SendScintilla(SCI_SETMODEVENTMASK, (m_mask & ~AfterEdit) | BeforeEdit);
    }
    ~Keystroke()
    {
        if (!m_view || --m_view->m_keystrokeDepth > 0 || !m_view->m_quiet)
            return;
        SourceEditorView &view = *m_view;
        view.SendScintilla(SCI_SETMODEVENTMASK, m_mask);
        view.m_quiet = false;
        view.flushEdits();
        if (!std::exchange(view.m_changedQuietly, false))
            return;
        emit view.textEdited();
        emit view.textChanged();
        if (view.lines() != m_lines)
            emit view.linesChanged();
    }
    Keystroke(const Keystroke &) = delete;
    Keystroke &operator=(const Keystroke &) = delete;

private:
    QPointer<SourceEditorView> m_view;
    int m_mask = 0;
    int m_lines = 0;
};

SourceEditorView::SourceEditorView(QWidget *parent)
    : QsciScintilla(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(plainInterface);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    QAccessible::installActivationObserver(this);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int, int, int, int, int, int) {
                modified(position, type, length);
            });
}

SourceEditorView::~SourceEditorView()
{
    QAccessible::removeActivationObserver(this);
}

void SourceEditorView::flushEdits()
{
    if (const auto insert = std::exchange(m_pendingInsert, std::nullopt))
        emit insertedText(insert->first, insert->second);
}

void SourceEditorView::keyPressEvent(QKeyEvent *event)
{
    const Keystroke keystroke(*this);
    QsciScintilla::keyPressEvent(event);
}

void SourceEditorView::inputMethodEvent(QInputMethodEvent *event)
{
    const Keystroke keystroke(*this);
    QsciScintilla::inputMethodEvent(event);
}

void SourceEditorView::modified(int position, int type, int length)
{
    if (type & SC_MOD_BEFOREINSERT) {
        flushEdits();
        m_pendingInsert = {position, length};
        m_changedQuietly = m_changedQuietly || m_quiet;
    } else if (type & SC_MOD_BEFOREDELETE) {
        flushEdits();
        m_changedQuietly = m_changedQuietly || m_quiet;
        emit aboutToDeleteText(position, length);
    } else if (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) {
        flushEdits();
        emit textEdited();
    }
}

void SourceEditorView::accessibilityActiveChanged(bool active)
{
    // The interface made while nothing listened has no text to offer, and
    // QScintilla's costs every repaint: drop the one that no longer fits, so
    // that the next query makes the other.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(this);
    if (accessible && (accessible->textInterface() == nullptr) == active)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}
