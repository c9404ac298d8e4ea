#pragma once

#include "extensions/PluginItem.h"

#include <QWidget>

class QLabel;
class QToolButton;

// One item of a plugin preview: its checkbox, name, description (or path),
// the overwrite warning and the support-file line. Excluded items show
// their path and the reason instead, without a checkbox. Every text comes
// from the repository and is shown as plain text.
class PluginItemRow : public QWidget
{
    Q_OBJECT

public:
    static const QColor Orange;
    static const QColor Green;
    static const QColor Red;
    // The caption sizes of the sheet, as parts of the body font.
    static constexpr double CaptionScale = 0.85;
    static constexpr double SmallCaptionScale = 0.78;

    explicit PluginItemRow(const PluginItem &item, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // Null for an excluded item.
    QToolButton *checkbox() const { return m_checkbox; }
    void setSelected(bool selected);

    // A label at `scale` times the font in `colour`, plain text, wrapped.
    static QLabel *colouredLabel(const QString &text, double scale, const QColor &colour, QWidget *parent = nullptr);

signals:
    void toggled(const QString &path);

private:
    QString m_path;
    QToolButton *m_checkbox = nullptr;
};
