#pragma once

#include <QAbstractButton>

// One choice of the template picker: the icon, the name in bold and the
// blurb on as many lines as it needs, on a faint gray rounded card that
// responds to clicks as a whole.
class TemplateCell : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int Padding = 12;
    static constexpr int Spacing = 6;
    static constexpr int IconSize = 26;
    static constexpr qreal Radius = 12.0;

    TemplateCell(const QString &icon, const QString &name, const QString &blurb, const QColor &tint,
                 QWidget *parent = nullptr);

    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
};
