#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One group of a settings form: a small header above a rounded card of rows,
// and an optional footnote under it. Rows are added to contentLayout().
class SettingsFormSection : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsFormSection(const QString &header = {}, QWidget *parent = nullptr);

    void setHeader(const QString &header);
    void setFooter(const QString &footer);
    QString header() const { return m_headerText; }
    QString footer() const;
    QVBoxLayout *contentLayout() const { return m_rows; }
    QLabel *footerLabel() const { return m_footer; }

    // Text in the secondary colour of the current theme, at `scale` times the
    // widget's font; it follows theme switches. Plain text, wrapped.
    static QLabel *secondaryLabel(const QString &text, double scale, QWidget *parent = nullptr);
    // A caption line in the small secondary style the forms use for notes.
    static QLabel *noteLabel(const QString &text, QWidget *parent = nullptr);
    // Draws the widget's text in `colour`, whatever background it sits on
    // (text on a card is drawn in the Text role, elsewhere in WindowText).
    static void setTextColor(QWidget *widget, const QColor &colour);
    // The fixed-pitch font at `scale` times the size of the application's font.
    static QFont monospacedFont(double scale);

private:
    QString m_headerText;
    QLabel *m_header;
    QVBoxLayout *m_rows;
    QLabel *m_footer;
};
