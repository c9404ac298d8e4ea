/*
 * Builds the widget for one item of a plugin preview. The constructor splits on the item's kind:
 * an excluded hook gets its path and a reason, and every other item gets a checkbox beside a
 * column of labels. A click on the checkbox reports only the item's path through `toggled`, while
 * the matching icon is set by `setSelected`.
 */
#include "extensions-screen/PluginItemRow.h"

#include "chrome/SettingsFormSection.h"
#include "chrome/SymbolIcons.h"
#include "extensions/InstallPluginModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

const QColor PluginItemRow::Orange(0xff, 0x95, 0x00);
const QColor PluginItemRow::Green(0x34, 0xc7, 0x59);
const QColor PluginItemRow::Red(0xff, 0x3b, 0x30);

QLabel *PluginItemRow::colouredLabel(const QString &text, double scale, const QColor &colour, QWidget *parent)
{
    QLabel *label = SettingsFormSection::secondaryLabel(text, scale, parent);
    SettingsFormSection::setTextColor(label, colour);
    return label;
}

PluginItemRow::PluginItemRow(const PluginItem &item, QWidget *parent)
    : QWidget(parent)
    , m_path(item.path)
{
    setObjectName(QStringLiteral("pluginItemRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);

    if (item.kind == PluginItemKind::hookExcluded) {
        QLabel *path = SettingsFormSection::secondaryLabel(item.path, CaptionScale, this);
        path->setObjectName(QStringLiteral("itemPath"));
        column->addWidget(path);
        // The reason is optional, so an item that carries none reads "Skipped." here.
        QLabel *reason
            = colouredLabel(item.excludeReason.value_or(QStringLiteral("Skipped.")), SmallCaptionScale, Orange, this);
        reason->setObjectName(QStringLiteral("excludeReason"));
        column->addWidget(reason);
        row->addLayout(column, 1);
        // Returning here leaves `m_checkbox` null, which is the mark `setSelected` uses to
        // recognise an excluded row.
        return;
    }

    m_checkbox = new QToolButton(this);
    m_checkbox->setObjectName(QStringLiteral("itemCheckbox"));
    m_checkbox->setAutoRaise(true);
    m_checkbox->setIconSize({20, 20});
    m_checkbox->setCheckable(true);
    // Borderless: the symbol alone shows the state, not a pressed button.
    m_checkbox->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_checkbox->setAccessibleName(item.name);
    // Uses `clicked` because `setChecked` never emits it, so a programmatic `setSelected` does not
    // come back as a user toggle.
    connect(m_checkbox, &QToolButton::clicked, this, [this] { emit toggled(m_path); });
    row->addWidget(m_checkbox, 0, Qt::AlignTop);

    auto *name = new QLabel(item.name, this);
    name->setObjectName(QStringLiteral("itemName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    column->addWidget(name);
    QLabel *detail = SettingsFormSection::secondaryLabel(item.description.isEmpty() ? item.path : item.description,
                                                         SmallCaptionScale, this);
    detail->setObjectName(QStringLiteral("itemDescription"));
    // Caps the detail at two lines: with a line spacing of 15 the limit is 15 * 2 + 2 = 32 pixels.
    detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(detail);
    if (item.wouldOverwrite) {
        QLabel *overwrite = colouredLabel(InstallPluginModel::overwriteLine(item), SmallCaptionScale, Orange, this);
        overwrite->setObjectName(QStringLiteral("overwriteLine"));
        column->addWidget(overwrite);
    }
    // An empty support line adds no label, so the column gets no blank gap.
    if (const QString support = InstallPluginModel::supportFilesLine(item); !support.isEmpty()) {
        QLabel *files = SettingsFormSection::secondaryLabel(support, SmallCaptionScale, this);
        files->setObjectName(QStringLiteral("supportFilesLine"));
        column->addWidget(files);
    }
    row->addLayout(column, 1);
    // Runs last because the button has no icon until this call.
    setSelected(item.selected);
}

void PluginItemRow::setSelected(bool selected)
{
    if (!m_checkbox)
        return;
    // A click has already flipped the checkable button by itself, so the state is set explicitly
    // and the icon always follows the same value.
    m_checkbox->setChecked(selected);
    m_checkbox->setIcon(selected ? SymbolIcons::icon(QStringLiteral("checkmark.square.fill"), Green, 20)
                                 : SymbolIcons::icon(QStringLiteral("square"), QColor(Qt::gray), 20));
}
