#pragma once

#include <QPointer>
#include <QWidget>

class WebViewController;

// Puts the controller's web view on screen once this widget is first shown:
// the view, and with it the web engine, is made then. It borrows the view:
// when this widget goes first, the view is handed back rather than deleted
// with it.
class WebPreview : public QWidget
{
    Q_OBJECT

public:
    explicit WebPreview(WebViewController &controller, QWidget *parent = nullptr);
    ~WebPreview() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    WebViewController &m_controller;
    QPointer<QWidget> m_view;
};
