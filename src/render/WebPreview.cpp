#include "render/WebPreview.h"

#include "render/WebViewController.h"

#include <QVBoxLayout>
#include <QWebEngineView>

WebPreview::WebPreview(WebViewController &controller, QWidget *parent)
    : QWidget(parent)
    , m_view(controller.webView())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

WebPreview::~WebPreview()
{
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
}
