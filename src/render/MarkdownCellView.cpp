#include "render/MarkdownCellView.h"

#include "core/Theme.h"
#include "core/ThemeStore.h"
#include "render/RenderedMarkdown.h"

#include <algorithm>
#include <cmath>

MarkdownCellView::MarkdownCellView(const QString &markdown, QWidget *parent)
    : QWidget(parent)
    , m_markdown(markdown)
    , m_rendered(new RenderedMarkdown([this](double height) { applyHeight(height); }, this))
{
    setObjectName(QStringLiteral("markdownCellView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qRound(m_height));
    connect(&ThemeStore::shared(), &ThemeStore::appearanceChanged, this, &MarkdownCellView::refresh);
    refresh();
}

void MarkdownCellView::setMarkdown(const QString &markdown)
{
    m_markdown = markdown;
    refresh();
}

void MarkdownCellView::refresh()
{
    m_rendered->update(RenderedMarkdown::pageHTML(m_markdown), appearanceKey());
}

void MarkdownCellView::applyHeight(double reported)
{
    if (!std::isfinite(reported))
        return;
    const double height = std::clamp(reported, MinimumHeight, MaximumHeight);
    if (height != m_height) {
        m_height = height;
        setFixedHeight(qRound(m_height));
        updateGeometry();
        emit cellHeightChanged();
    }
    emit heightReported(reported);
}

QSize MarkdownCellView::sizeHint() const
{
    return {400, qRound(m_height)};
}

void MarkdownCellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_rendered->setGeometry(rect());
}
