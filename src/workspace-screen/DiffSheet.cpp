#include "workspace-screen/DiffSheet.h"

#include "chrome/SheetChrome.h"
#include "workspace-screen/StatusColors.h"

#include <QFontDatabase>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

DiffSheet::DiffSheet(const DiffBox &box, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_box(box)
{
    setObjectName(QStringLiteral("diffSheet"));
    setWindowTitle(box.title);
    setMinimumSize(MinimumWidth, MinimumHeight);

    m_text = new QTextEdit;
    m_text->setObjectName(QStringLiteral("diffText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QTextEdit::NoWrap);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->document()->setDocumentMargin(10);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(QFont().pointSizeF() * 0.85);
    m_text->setFont(font);

    QTextCursor cursor(m_text->document());
    for (const DiffLine &line : colorizedDiff(box.text)) {
        QTextCharFormat format;
        if (const QColor colour = StatusColors::of(line.tint); colour.isValid())
            format.setForeground(colour);
        cursor.insertText(line.text + u'\n', format);
    }
    m_text->moveCursor(QTextCursor::Start);

    auto *chrome = SheetChrome::fill(
        this, m_text, box.title, [this] { reject(); }, theme);
    chrome->hideScrollingBackgrounds();
}
