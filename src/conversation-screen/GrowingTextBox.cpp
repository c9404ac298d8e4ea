#include "conversation-screen/GrowingTextBox.h"

#include <QTextBlock>

#include <algorithm>
#include <cmath>

GrowingTextBox::GrowingTextBox(const QString &text, int maxHeight, QWidget *parent)
    : QPlainTextEdit(text, parent)
    , m_maxHeight(maxHeight)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFixedHeight(maxHeight);
}

void GrowingTextBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void GrowingTextBox::fitHeight()
{
    // The blocks as laid out at the viewport's width now; once past the
    // most, the rest need not be laid out.
    const int chrome = 2 * frameWidth() + contentsMargins().top() + contentsMargins().bottom();
    qreal content = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && chrome + content < m_maxHeight;
         block = block.next())
        content += blockBoundingRect(block).height();
    // The blocks' rectangles hold the margin below the last line; the view
    // wants the one above the first and a point more before it counts every
    // line as in view.
    content += document()->documentMargin() + 1;
    const int wanted = std::min(chrome + int(std::ceil(content)), m_maxHeight);
    if (wanted != height())
        setFixedHeight(wanted);
}
