/*
 * Builds a page of label and value rows, grouped in sections, and corrects the companion rows once
 * a slower read has finished. Rows are found again by object name: infoRow() names the row "info:"
 * plus its label and the label inside it "value", and value() and setValue() look up both. Row
 * labels must therefore stay unique across the sections. FittingLabel keeps the full text apart
 * from the drawn one, which may be shrunk or cut, so lookups return the whole value.
 */
#include "diagnostics-screen/AboutView.h"

#include "chrome/SettingsForm.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A value that stays on one line: smaller first, down to 0.7 of its size,
// then cut with an ellipsis.
class FittingLabel : public QLabel
{
public:
    FittingLabel(const QString &text, QFont font, QWidget *parent)
        : QLabel(parent)
        , m_full(text)
        , m_font(std::move(font))
    {
        setTextFormat(Qt::PlainText);
        setFont(m_font);
        setText(text);
        // A tooltip that looks like markup is drawn as markup: escape it.
        setToolTip(QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
        // Ignored lets the layout give the label any width, so a long value cannot widen the page.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    const QString &fullText() const { return m_full; }
    void setFullText(const QString &text)
    {
        m_full = text;
        setText(text);
        setToolTip(QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
        updateGeometry();
    }
    // Measured with the full text and the original font, not what is drawn now, so resizeEvent()
    // has a fixed size to compare the width with.
    QSize sizeHint() const override { return QFontMetrics(m_font).size(Qt::TextSingleLine, m_full); }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Each resize starts again from the original font; starting from the current one would add
        // up the shrinking.
        QFont font = m_font;
        const double full = m_font.pointSizeF();
        // With a hint of 200 and a width of 160, a 10-point font becomes 8 points; at a width of
        // 100 the factor stops at 0.7, giving 7 points, and the text is cut below. max() avoids
        // dividing by zero for an empty text. The font must be sized in points, as pointSizeF() is
        // -1 for one sized in pixels.
        const double fitted = full * std::clamp(double(width()) / std::max(1, sizeHint().width()), 0.7, 1.0);
        font.setPointSizeF(fitted);
        setFont(font);
        setText(QFontMetrics(font).elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
    QFont m_font;
};

} // namespace

AboutView::AboutView(AboutInfo info, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_form = new SettingsForm(this);
    outer->addWidget(m_form);

    SettingsGroup *app = m_form->addSection(QStringLiteral("VantleAgent"));
    app->addRow(infoRow(QStringLiteral("Version"), info.appVersion));
    app->addRow(infoRow(QStringLiteral("Bundle ID"), info.bundleID));

    SettingsGroup *device = m_form->addSection(QStringLiteral("This Device"));
    device->addRow(infoRow(QStringLiteral("Name"), info.deviceName));
    device->addRow(infoRow(QStringLiteral("Model"), info.deviceModel));
    device->addRow(infoRow(info.osLabel, info.osVersion));

    // Shown as the stored addresses presume it; the tokens are read on a
    // worker, and a laptop whose token is gone is taken away again.
    if (const std::optional<AboutInfo::Companion> companion = AboutInfo::presumedCompanion()) {
        SettingsGroup *laptop = m_form->addSection(QStringLiteral("Connected Companion"));
        laptop->addRow(infoRow(QStringLiteral("Host"), companion->host));
        laptop->addRow(infoRow(QStringLiteral("Transport"), companion->transport));
        // The view is the context, so the lambda does not run once the view is gone. The presumed
        // connection is copied because `companion` ends with this block.
        AboutInfo::companionLater().then(this, [this, laptop, presumed = *companion](
                                                   const std::optional<AboutInfo::Companion> &read) {
            if (read == presumed)
                return;
            if (!read) {
                // Hidden, not deleted: value() still finds these rows. The header and footer are
                // hidden one by one, each only if the form has it.
                laptop->hide();
                if (QLabel *header = m_form->headerOf(laptop))
                    header->hide();
                if (QLabel *footer = m_form->footerOf(laptop))
                    footer->hide();
                return;
            }
            setValue(QStringLiteral("Host"), read->host);
            setValue(QStringLiteral("Transport"), read->transport);
        });
    }

    SettingsGroup *maker = m_form->addSection(QStringLiteral("About"));
    maker->addRow(infoRow(QStringLiteral("Developer"), QString::fromLatin1(AboutInfo::Developer)));
    maker->addRow(infoRow(QStringLiteral("Website"), QString::fromLatin1(AboutInfo::Website)));
}

QWidget *AboutView::infoRow(const QString &label, const QString &value)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("info:") + label);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(12, 10, 12, 10);
    auto *name = new QLabel(label, line);
    name->setTextFormat(Qt::PlainText);
    name->setForegroundRole(QPalette::Text);
    row->addWidget(name);
    row->addStretch(1);
    // The value claims no width of its own, so its stretch factor is what gives it room beside the
    // spacer.
    auto *shown = new FittingLabel(value, SettingsFormSection::monospacedFont(0.85), line);
    shown->setObjectName(QStringLiteral("value"));
    shown->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(shown, 1);
    return line;
}

void AboutView::setValue(const QString &label, const QString &text)
{
    auto *line = findChild<QWidget *>(QStringLiteral("info:") + label);
    // FittingLabel has no meta-object of its own, so the search goes by QLabel and name; the cast
    // holds because infoRow() creates this label. An unknown row label changes nothing.
    if (auto *shown = line ? line->findChild<QLabel *>(QStringLiteral("value")) : nullptr)
        static_cast<FittingLabel *>(shown)->setFullText(text);
}

QString AboutView::value(const QString &label) const
{
    const auto *line = findChild<QWidget *>(QStringLiteral("info:") + label);
    // Every value label of a row is a FittingLabel.
    const auto *shown = line ? line->findChild<QLabel *>(QStringLiteral("value")) : nullptr;
    return shown ? static_cast<const FittingLabel *>(shown)->fullText() : QString();
}
