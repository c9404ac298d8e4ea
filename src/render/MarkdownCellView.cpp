/*
 * Stacks an optional remote-content bar above a rendered markdown page and sizes itself to both.
 * Text and appearance changes go through refresh to the page; heights the page reports come back
 * through applyHeight, which stores the clamped value and has placeParts lay everything out.
 * m_height holds the page's share alone, and the bar is added whenever the cell's full height is
 * needed.
 */
#include "render/MarkdownCellView.h"

#include "render/RemoteContentBar.h"
#include "render/RenderedMarkdown.h"
#include "render/WebPage.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <algorithm>
#include <cmath>

MarkdownCellView::MarkdownCellView(const QString &markdown, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_markdown(markdown)
    , m_rendered(new RenderedMarkdown([this](double height) { applyHeight(height); }, this))
    , m_remoteBar(new RemoteContentBar(*m_rendered->webPage(), theme, this))
{
    setObjectName(QStringLiteral("markdownCellView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qRound(m_height));
    // The bar shows or hides on these first; the cell then makes room for it.
    connect(m_rendered->webPage(), &WebPage::remoteContentBlocked, this, &MarkdownCellView::placeParts);
    connect(m_remoteBar, &RemoteContentBar::allowed, this, [this] {
        placeParts();
        m_rendered->reload();
    });
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &MarkdownCellView::refresh);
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
    // A NaN would pass through clamp and differ from any stored height, so it is dropped here,
    // with the infinities, before either signal.
    if (!std::isfinite(reported))
        return;
    const double height = std::clamp(reported, MinimumHeight, MaximumHeight);
    if (height != m_height) {
        m_height = height;
        placeParts();
        emit cellHeightChanged();
    }
    emit heightReported(reported);
}

int MarkdownCellView::barHeight() const
{
    // isHidden rather than isVisible: the latter is also false while the cell itself is not yet
    // shown.
    return m_remoteBar->isHidden() ? 0 : m_remoteBar->sizeHint().height();
}

void MarkdownCellView::placeParts()
{
    const int bar = barHeight();
    // A new height can re-enter through resizeEvent; the inner call asks for the same height, so
    // it ends there.
    setFixedHeight(qRound(m_height) + bar);
    updateGeometry();
    m_remoteBar->setGeometry(0, 0, width(), bar);
    m_rendered->setGeometry(0, bar, width(), qRound(m_height));
}

QSize MarkdownCellView::sizeHint() const
{
    return {400, qRound(m_height) + barHeight()};
}

void MarkdownCellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}
