#include "app/ProviderStatusView.h"

#include "app/ToolbarStatusText.h"
#include "theme/Theme.h"
#include "theme/Color.h"
#include "config/Provider.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "chrome/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>

ProviderStatusView::ProviderStatusView(SettingsStore &settings, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_theme(theme)
    , m_symbol(new QLabel(this))
    , m_name(new QLabel(this))
    , m_model(new QLabel(this))
{
    setObjectName(QStringLiteral("providerStatus"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_symbol);
    row->addWidget(m_name);
    row->addWidget(m_model);
    QFont semibold = m_name->font();
    semibold.setWeight(QFont::DemiBold);
    m_name->setFont(semibold);
    m_model->setFont(appFont(AppFont::systemMono, m_model->font().pointSizeF() * 0.85));
    for (auto signal : {&SettingsStore::providerChanged, &SettingsStore::modelChanged, &SettingsStore::changed,
                        &SettingsStore::ollamaBaseURLChanged, &SettingsStore::mlxBaseURLChanged,
                        &SettingsStore::airllmBaseURLChanged})
        connect(&m_settings, signal, this, &ProviderStatusView::refresh);
    connect(&m_settings.keys(), &ProviderKeys::changed, this, &ProviderStatusView::refresh);
    connect(&m_theme, &ThemeStore::themeChanged, this, &ProviderStatusView::refresh);
    refresh();
}

void ProviderStatusView::refresh()
{
    const QColor plain = Color::fromHex(m_theme.palette().plain);
    // The keychain answers on a worker; until then the provider is not ready.
    m_settings.keys().ensureRead();
    const bool ready = ToolbarStatusText::providerReady(m_settings);
    m_symbolName = ready ? QStringLiteral("cpu") : QStringLiteral("exclamationmark.triangle.fill");
    m_symbol->setPixmap(SymbolIcons::pixmap(m_symbolName, ready ? Color::withOpacity(plain, 0.6) : QColor(Qt::yellow),
                                            14, devicePixelRatioF()));
    m_name->setText(displayName(m_settings.provider()));
    m_model->setText(m_settings.model());
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(plain.name()));
    m_model->setStyleSheet(QStringLiteral("color: %1;").arg(Color::withOpacity(plain, 0.6).name(QColor::HexArgb)));
}
