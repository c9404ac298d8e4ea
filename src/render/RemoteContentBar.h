#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class ThemeStore;
class WebPage;

// The bar over a document that asked for remote content (pictures, style
// sheets, fonts from the network) while none is allowed: hidden until the
// page is refused its first remote request, then it says so and offers to
// load it. The user's leave holds for the view, until it is closed.
class RemoteContentBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto Message = "Remote content in this document is blocked.";
    static constexpr auto ButtonText = "Load remote content";

    RemoteContentBar(WebPage &page, ThemeStore &theme, QWidget *parent = nullptr);

    QPushButton *loadButton() const { return m_load; }

signals:
    // The user allowed remote content: the page has been told; the view
    // loads it again.
    void allowed();

private:
    void restyle();

    WebPage &m_page;
    ThemeStore &m_theme;
    QLabel *m_message;
    QPushButton *m_load;
};
