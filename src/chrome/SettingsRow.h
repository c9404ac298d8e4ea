#pragma once

#include <QAbstractButton>
#include <QPalette>
#include <QPixmap>

#include <optional>

class QLabel;

// One row of a settings form: a symbol, a title (with an optional caption
// under it), a flexible space, an optional status text and, for a row that
// opens a page, a chevron. The whole row is the hit area. Colours come from
// the palette the settings window sets: text in Text, the symbol and
// highlighted statuses in Link (the theme accent), other statuses in
// PlaceholderText (the secondary colour).
class SettingsRow : public QAbstractButton
{
    Q_OBJECT

public:
    SettingsRow(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    QString title() const;
    QString status() const;
    void setStatus(const QString &status);
    // Accent (Link) or secondary (PlaceholderText), or a fixed colour.
    void setStatusRole(QPalette::ColorRole role);
    void setStatusColor(const QColor &color);
    void setStatusFont(const QFont &font);
    void setCaption(const QString &caption);
    void setSymbol(const QString &symbol, int size, std::optional<QColor> color = std::nullopt);
    // What stands at the row's end: a chevron for a row that opens a page,
    // a checkmark in the accent while the row is checked (a choice), or nothing.
    enum class Accessory { chevron, checkmark, none };
    void setAccessory(Accessory accessory);
    // A drawn picture in place of the symbol (a theme swatch, a photo);
    // setSymbol puts the symbol back.
    void setLeadingPixmap(const QPixmap &pixmap);
    const QPixmap &leadingPixmap() const { return m_leadingPixmap; }
    // True while the checkmark accessory is drawn.
    bool showsCheckmark() const;

    QLabel *titleLabel() const { return m_title; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *captionLabel() const { return m_caption; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintSymbols();

    QString m_symbolName;
    int m_symbolSize = 18;
    std::optional<QColor> m_symbolColor;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_caption;
    QLabel *m_status;
    QLabel *m_chevron;
    Accessory m_accessory = Accessory::chevron;
    QPixmap m_leadingPixmap;
    bool m_hovered = false;
};
