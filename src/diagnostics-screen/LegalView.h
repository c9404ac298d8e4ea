#pragma once

#include "diagnostics/LegalDocument.h"
#include "diagnostics/LegalMarkdown.h"
#include "theme/Palette.h"

#include <QScrollArea>
#include <QUrl>

#include <functional>

class QLabel;
class ThemeStore;

// A legal document rendered line by line on the theme's background: section
// headings in the accent, bullets with an accent dot, paragraphs in a fixed
// light grey, then a divider and the link to the document's online page.
// Links open in the system's browser, and only http(s) and mailto ones.
class LegalView : public QScrollArea
{
    Q_OBJECT

public:
    // Hands an address to the system's browser.
    using Opener = std::function<void(const QUrl &url)>;

    LegalView(ThemeStore &theme, LegalDocument document, QWidget *parent = nullptr);
    // The same with another opener (tests record what would open).
    LegalView(ThemeStore &theme, LegalDocument document, Opener opener, QWidget *parent = nullptr);

    LegalDocument document() const { return m_document; }
    QString title() const { return Legal::title(m_document); }
    QLabel *onlineLink() const { return m_onlineLink; }

    // The grey of paragraph and bullet text (white level 0.85 on a dark
    // background, 0.25 on a light one) and of the divider (0.2).
    static QColor textGrey(bool darkBackground = true);
    static QColor dividerGrey();

    // Opens `link` in the system's browser when it is http(s) or mailto;
    // false (and nothing opened) otherwise.
    bool openLink(const QString &link);

private:
    void rebuild();
    QWidget *lineWidget(const LegalMarkdown::Line &line, const Palette &palette);
    QLabel *textLabel(const QString &markdown, const QFont &font, const QColor &color);

    ThemeStore &m_theme;
    LegalDocument m_document;
    Opener m_opener;
    QLabel *m_onlineLink = nullptr;
};
