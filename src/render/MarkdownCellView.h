#pragma once

#include <QString>
#include <QWidget>

class RemoteContentBar;
class RenderedMarkdown;
class ThemeStore;

// A notebook markdown cell, rendered: the cell's markdown with the toolbar's
// few tags brought back, on a transparent themed page. The view is as tall
// as its page reports, from 24 to 2000 points (a taller page scrolls inside);
// it starts at 24 until the first report. A change of the text or of the
// appearance loads the page once; so does allowing remote content in the bar
// that shows over the page once it asked for some.
class MarkdownCellView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY cellHeightChanged)

public:
    static constexpr double MinimumHeight = 24;
    static constexpr double MaximumHeight = 2000;

    MarkdownCellView(const QString &markdown, ThemeStore &theme, QWidget *parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    double cellHeight() const { return m_height; }
    // The height rule: every height the page reports goes through here.
    void applyHeight(double reported);

    RenderedMarkdown *renderedView() const { return m_rendered; }
    RemoteContentBar *remoteContentBar() const { return m_remoteBar; }

    QSize sizeHint() const override;

signals:
    void cellHeightChanged();
    // Every report of the page, after the height rule (tests, layouts).
    void heightReported(double reported);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // The bar's height while it shows, else 0.
    int barHeight() const;
    void placeParts();

    ThemeStore &m_theme;
    QString m_markdown;
    double m_height = MinimumHeight;
    RenderedMarkdown *m_rendered;
    RemoteContentBar *m_remoteBar;
};
