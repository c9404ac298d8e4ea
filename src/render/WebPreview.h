#pragma once

#include <QPointer>
#include <QWidget>

class WebViewController;

// Puts the controller's web view on screen. It borrows the view: when this
// widget goes first, the view is handed back rather than deleted with it.
class WebPreview : public QWidget
{
    Q_OBJECT

public:
    explicit WebPreview(WebViewController &controller, QWidget *parent = nullptr);
    ~WebPreview() override;

private:
    QPointer<QWidget> m_view;
};
