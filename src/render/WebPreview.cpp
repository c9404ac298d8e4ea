/*
 * Adopts the controller's view into its layout whenever a show event finds the guarded pointer
 * null, at first or after the view was destroyed elsewhere; unparenting it spares it Qt's child
 * deletion.
 */
#include "render/WebPreview.h"

#include "render/WebViewController.h"

#include <QVBoxLayout>
#include <QWebEngineView>

WebPreview::WebPreview(WebViewController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

WebPreview::~WebPreview()
{
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
}

void WebPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_view)
        return;
    m_view = m_controller.webView();
    layout()->addWidget(m_view);
    m_view->show();
}
