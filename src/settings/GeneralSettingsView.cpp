#include "settings/GeneralSettingsView.h"

#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"

#include <QVBoxLayout>

GeneralSettingsView::GeneralSettingsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("generalSettingsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    outer->addWidget(form);
    SettingsGroup *section = form->addSection(
        {}, tr("View app and device details, and check for updates to VantleAgent and the desktop companion."));
    for (auto [page, symbol] : {std::pair{SettingsPageId::aboutApp, "info.circle"},
                                {SettingsPageId::softwareUpdate, "arrow.triangle.2.circlepath.circle"}}) {
        auto *row = new SettingsRow(QLatin1String(symbol), settingsPageTitle(page));
        connect(row, &QAbstractButton::clicked, this, [this, page = page] { emit pageRequested(page); });
        section->addRow(row);
    }
}
