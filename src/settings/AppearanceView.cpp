#include "settings/AppearanceView.h"

#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsRow.h"
#include "settings/SettingsStatusText.h"
#include "theme/Color.h"
#include "theme/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The theme's own colours, whatever the current theme: its background with
// dots of its accent, info and error colours, outlined in its border colour.
QPixmap themeSwatch(AppTheme theme, qreal ratio)
{
    const Palette own = Palette::forTheme(theme);
    QPixmap pixmap(QSize(AppearanceView::SwatchWidth, AppearanceView::SwatchHeight) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, 0.5, AppearanceView::SwatchWidth - 1, AppearanceView::SwatchHeight - 1), 6, 6);
    painter.fillPath(shape, Color::fromHex(own.background));
    painter.setPen(QPen(Color::fromHex(own.border), 1));
    painter.drawPath(shape);
    painter.setPen(Qt::NoPen);
    const qreal dot = 7, gap = 3;
    qreal x = (AppearanceView::SwatchWidth - (3 * dot + 2 * gap)) / 2;
    const qreal y = (AppearanceView::SwatchHeight - dot) / 2;
    for (const QString &hex : {own.accent, own.info, own.error}) {
        painter.setBrush(Color::fromHex(hex));
        painter.drawEllipse(QRectF(x, y, dot, dot));
        x += dot + gap;
    }
    return pixmap;
}

// The preview card: clipped to a rounded rectangle and outlined in the
// current border colour.
class PreviewCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(outline, palette().color(QPalette::Window));
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawPath(outline);
    }
};

// The preview's header bar on the theme's header gradient, its top corners
// following the card's.
class PreviewHeader : public QWidget
{
public:
    PreviewHeader(ThemeStore &theme, QWidget *parent)
        : QWidget(parent)
        , m_theme(theme)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, 0);
        shape.addRoundedRect(box.adjusted(0, 0, 0, 10), 9.5, 9.5);
        QPainterPath clip;
        clip.addRect(box);
        painter.fillPath(shape.intersected(clip), m_theme.headerGradient());
    }

private:
    ThemeStore &m_theme;
};

QLabel *previewText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

AppearanceView::AppearanceView(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("appearanceView"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    outer->addWidget(form);

    // Preview
    SettingsGroup *preview = form->addSection(tr("Preview"), {}, true);
    auto *card = new PreviewCard;
    card->setObjectName(QStringLiteral("previewCard"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(6);
    m_previewHeader = new PreviewHeader(m_theme, card);
    auto *headerRow = new QHBoxLayout(m_previewHeader);
    headerRow->setContentsMargins(10, 7, 10, 7);
    headerRow->setSpacing(6);
    QLabel *appName = previewText(QStringLiteral("VantleAgent"), m_previewHeader);
    QFont bold = appName->font();
    bold.setPointSizeF(12);
    bold.setBold(true);
    appName->setFont(bold);
    headerRow->addWidget(appName);
    headerRow->addStretch(1);
    QLabel *tokens = previewText(QStringLiteral("1.2k tok"), m_previewHeader);
    tokens->setFont(appFont(AppFont::systemMono, 10));
    headerRow->addWidget(tokens);
    cardColumn->addWidget(m_previewHeader);
    m_previewBody = new QWidget(card);
    m_previewBody->setAutoFillBackground(false);
    auto *body = new QVBoxLayout(m_previewBody);
    body->setContentsMargins(10, 10, 10, 10);
    body->setSpacing(4);
    for (const char *line :
         {"$ agent add a login screen", "Reading app.py…", "Created login.html", "error: no project open"}) {
        QLabel *label = previewText(QString::fromUtf8(line), m_previewBody);
        label->setObjectName(QStringLiteral("previewLine"));
        body->addWidget(label);
        m_previewLines.append(label);
    }
    cardColumn->addWidget(m_previewBody);
    auto *inset = new QWidget;
    auto *insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(12, 10, 12, 10);
    insetLayout->addWidget(card);
    preview->addRow(inset);

    // Theme
    SettingsGroup *themes = form->addSection(
        tr("Theme"), tr("Applies to the app's own screens. The Preview tab and the Design canvas always show your "
                        "project's real colours, so they're never restyled."));
    for (AppTheme choice : allAppThemes()) {
        auto *row = new SettingsRow(QString(), SettingsStatusText::themeName(choice));
        row->setObjectName(QStringLiteral("theme:") + rawValue(choice));
        row->setLeadingPixmap(themeSwatch(choice, devicePixelRatioF()));
        row->setCaption(themeCaption(choice));
        row->setAccessory(SettingsRow::Accessory::checkmark);
        connect(row, &QAbstractButton::clicked, this, [this, choice] {
            m_theme.setTheme(choice);
            showChoices();
        });
        themes->addRow(row);
        m_themeRows.append(row);
    }

    // Terminal font
    SettingsGroup *fonts = form->addSection(tr("Terminal font"));
    for (AppFont choice : allAppFonts()) {
        auto *row = new SettingsRow(QString(), QStringLiteral("Aa Bb 123 {}"));
        row->setObjectName(QStringLiteral("font:") + rawValue(choice));
        row->titleLabel()->setFont(appFont(choice, SampleSize));
        row->setCaption(fontName(choice) + QStringLiteral(" — ") + fontCaption(choice));
        row->setAccessory(SettingsRow::Accessory::checkmark);
        connect(row, &QAbstractButton::clicked, this, [this, choice] {
            m_theme.setFont(choice);
            showChoices();
        });
        fonts->addRow(row);
        m_fontRows.append(row);
    }

    // Text size: a segmented picker.
    SettingsGroup *sizes = form->addSection(
        tr("Text size"), tr("Saved to your account — sign in on another device and your appearance comes with you."));
    auto *segments = new QWidget;
    segments->setAccessibleName(tr("Text size"));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(8, 8, 8, 8);
    segmentRow->setSpacing(4);
    auto *group = new QButtonGroup(segments);
    for (AppTextSize choice : allAppTextSizes()) {
        auto *button = new QToolButton(segments);
        button->setObjectName(QStringLiteral("textSize:") + rawValue(choice));
        button->setText(textSizeName(choice));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        segmentRow->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, choice] {
            m_theme.setTextSize(choice);
            showChoices();
        });
        m_sizeButtons.append(button);
    }
    sizes->addRow(segments);

    connect(&m_theme, &ThemeStore::appearanceChanged, this, &AppearanceView::restyle);
    restyle();
}

void AppearanceView::restyle()
{
    const Palette current = m_theme.palette();
    setPalette(settingsPalette(current));
    const QColor colours[] = {Color::fromHex(current.accent), Color::fromHex(current.info),
                              Color::fromHex(current.plain), Color::fromHex(current.error)};
    const QFont lineFont = m_theme.font(1.0);
    for (int i = 0; i < m_previewLines.size(); ++i) {
        QPalette line;
        line.setColor(QPalette::WindowText, colours[i]);
        m_previewLines[i]->setPalette(line);
        m_previewLines[i]->setFont(lineFont);
    }
    m_previewHeader->update();
    const QColor selected = Color::fromHex(current.accent);
    for (QAbstractButton *button : m_sizeButtons) {
        // The chosen segment on the accent, the others plain on the surface.
        button->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:6px;padding:4px 8px;"
                                             "color:%2;background:transparent;}"
                                             "QToolButton:checked{background:%3;color:%4;}")
                                  .arg(Color::fromHex(current.border).name(), Color::fromHex(current.plain).name(),
                                       selected.name(), Color::fromHex(current.background).name()));
    }
    showChoices();
}

void AppearanceView::showChoices()
{
    for (int i = 0; i < m_themeRows.size(); ++i)
        m_themeRows[i]->setChecked(allAppThemes().at(i) == m_theme.theme());
    for (int i = 0; i < m_fontRows.size(); ++i)
        m_fontRows[i]->setChecked(allAppFonts().at(i) == m_theme.font());
    for (int i = 0; i < m_sizeButtons.size(); ++i)
        m_sizeButtons[i]->setChecked(allAppTextSizes().at(i) == m_theme.textSize());
}

QString AppearanceView::themeCaption(AppTheme theme)
{
    switch (theme) {
    case AppTheme::matrix:
        return QStringLiteral("Green on black — the original.");
    case AppTheme::amber:
        return QStringLiteral("Warm amber, like an old CRT.");
    case AppTheme::ocean:
        return QStringLiteral("Cool blues, easy at night.");
    case AppTheme::light:
        return QStringLiteral("Light background for bright rooms.");
    case AppTheme::contrast:
        return QStringLiteral("Maximum contrast, colourblind-safe palette.");
    }
    return {};
}

QString AppearanceView::fontName(AppFont font)
{
    switch (font) {
    case AppFont::systemMono:
        return QStringLiteral("System Mono");
    case AppFont::menlo:
        return QStringLiteral("DejaVu Sans Mono");
    case AppFont::courier:
        return QStringLiteral("Liberation Mono");
    case AppFont::systemSans:
        return QStringLiteral("System Sans");
    }
    return {};
}

QString AppearanceView::fontCaption(AppFont font)
{
    switch (font) {
    case AppFont::systemMono:
        return QStringLiteral("The system's monospace — the default.");
    case AppFont::menlo:
        return QStringLiteral("Classic developer monospace.");
    case AppFont::courier:
        return QStringLiteral("Courier-width monospace.");
    case AppFont::systemSans:
        return QStringLiteral("Proportional — easier for long prose.");
    }
    return {};
}

QString AppearanceView::textSizeName(AppTextSize size)
{
    QString raw = rawValue(size);
    raw[0] = raw[0].toUpper();
    return raw;
}

SettingsRow *AppearanceView::themeRow(AppTheme theme) const
{
    return m_themeRows.value(int(allAppThemes().indexOf(theme)));
}

SettingsRow *AppearanceView::fontRow(AppFont font) const
{
    return m_fontRows.value(int(allAppFonts().indexOf(font)));
}

QAbstractButton *AppearanceView::textSizeButton(AppTextSize size) const
{
    return m_sizeButtons.value(int(allAppTextSizes().indexOf(size)));
}
