/*
 * Lays out settings sections in a centred column inside a vertical scroll area. The column's
 * layout always ends in a stretch, and addSection() and addBlock() insert before it, with a gap
 * ahead of everything but the first entry. The layout is also the record of what the form holds:
 * sections() reads the groups back from it. A group's header and footer labels are remembered as
 * dynamic properties on the group itself.
 */
#include "chrome/SettingsForm.h"

#include "chrome/SettingsGroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *sectionLabel(const QString &text, const char *name, qreal scale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    // The scale applies to the font the label starts with: 10 points at 0.9 become 9.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setContentsMargins(12, 0, 12, 0);
    return label;
}

} // namespace

SettingsForm::SettingsForm(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settingsForm"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 16, 20, 24);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(MaxColumnWidth);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->addStretch(1);
    centre->addStretch(1);
    // The factor 100 against 1 on each side gives the column nearly all the width until it reaches
    // its maximum. Beyond that the side stretches share the rest: 1000 available pixels leave 140
    // on each side of a 720 column.
    centre->addWidget(m_column, 100);
    centre->addStretch(1);
    setWidget(page);
}

SettingsGroup *SettingsForm::addSection(const QString &header, const QString &footer, bool plain)
{
    const int at = m_layout->count() - 1; // before the closing stretch
    // Each insertion moves the insert position on by one, which keeps the order gap, header,
    // group, footer. If the form holds one header and group, the stretch is at 2, so a second full
    // section takes 2 to 5 and the stretch moves to 6.
    int next = at;
    if (!m_layout->isEmpty() && at > 0)
        m_layout->insertSpacing(next++, 14);
    QLabel *headerLabel = nullptr;
    if (!header.isEmpty()) {
        headerLabel = sectionLabel(header, "sectionHeader", 0.9, m_column);
        QFont bold = headerLabel->font();
        bold.setWeight(QFont::DemiBold);
        headerLabel->setFont(bold);
        m_layout->insertWidget(next++, headerLabel);
    }
    auto *group = new SettingsGroup(plain, m_column);
    m_layout->insertWidget(next++, group);
    if (!footer.isEmpty()) {
        QLabel *footerLabel = sectionLabel(footer, "sectionFooter", 0.85, m_column);
        m_layout->insertWidget(next++, footerLabel);
        // Stored as QObject pointers, the same type headerOf() and footerOf() ask for. The
        // property names must match there too.
        group->setProperty("footerLabel", QVariant::fromValue<QObject *>(footerLabel));
    }
    if (headerLabel)
        group->setProperty("headerLabel", QVariant::fromValue<QObject *>(headerLabel));
    return group;
}

void SettingsForm::addBlock(QWidget *block)
{
    const int at = m_layout->count() - 1;
    if (at > 0)
        m_layout->insertSpacing(at, 14);
    block->setParent(m_column);
    // The count is read again because the gap may just have added an item. Reusing the earlier
    // index would put the block above its own gap.
    m_layout->insertWidget(m_layout->count() - 1, block);
}

QList<SettingsGroup *> SettingsForm::sections() const
{
    QList<SettingsGroup *> result;
    for (int i = 0; i < m_layout->count(); ++i) {
        // Gaps and the stretch have no widget, and qobject_cast turns both null and labels into
        // null, so only groups get through.
        if (auto *group = qobject_cast<SettingsGroup *>(m_layout->itemAt(i)->widget()))
            result.append(group);
    }
    return result;
}

QLabel *SettingsForm::headerOf(SettingsGroup *section) const
{
    // A section without a header never had the property set, so the variant is invalid and the
    // result is null. The section itself must not be null.
    return qobject_cast<QLabel *>(section->property("headerLabel").value<QObject *>());
}

QLabel *SettingsForm::footerOf(SettingsGroup *section) const
{
    return qobject_cast<QLabel *>(section->property("footerLabel").value<QObject *>());
}
