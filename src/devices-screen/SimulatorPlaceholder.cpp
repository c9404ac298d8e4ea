/*
 * Switches one column of widgets between three states: shut down, waiting and no simulator. Each
 * show function hands its texts and flags to present(), which sets what is visible and then calls
 * restyle(). Fonts come from the theme, but colours come from this widget's own palette, so a text
 * size change and a palette change each lead to restyle().
 */
#include "devices-screen/SimulatorPlaceholder.h"

#include "chrome/SymbolIcons.h"
#include "devices-screen/BusySpinner.h"
#include "devices/Simulator.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *centredLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

SimulatorPlaceholder::SimulatorPlaceholder(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_symbolLabel(new QLabel(this))
    , m_spinner(new BusySpinner(24, this))
    , m_title(centredLabel(this))
    , m_caption(centredLabel(this))
    , m_boot(new QPushButton(tr("Boot simulator"), this))
{
    setObjectName(QStringLiteral("simulatorPlaceholder"));
    m_symbolLabel->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("simulatorPlaceholderTitle"));
    m_caption->setObjectName(QStringLiteral("simulatorPlaceholderCaption"));
    m_boot->setObjectName(QStringLiteral("simulatorPlaceholderBoot"));
    // With auto-default off, the button does not become a dialog's default just by taking the
    // focus; the next line makes it the default outright.
    m_boot->setAutoDefault(false);
    m_boot->setDefault(true); // the prominent look
    connect(m_boot, &QPushButton::clicked, this, &SimulatorPlaceholder::bootRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addStretch(1);
    layout->addWidget(m_symbolLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_caption);
    layout->addWidget(m_boot, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(&m_theme, &ThemeStore::textSizeChanged, this, &SimulatorPlaceholder::restyle);
    // Comes last, as it touches the widgets made above; it also gives the page its first state and
    // look.
    showWaiting();
}

QWidget *SimulatorPlaceholder::spinner() const
{
    return m_spinner;
}

void SimulatorPlaceholder::showShutDown(const Simulator &simulator)
{
    // Of the three states this is the one that offers the Boot button.
    present(Simulator::symbolOf(simulator.kind()), tr("%1 is shut down").arg(simulator.name),
         tr("Boot it to see the screen here."), false, true);
}

void SimulatorPlaceholder::showWaiting()
{
    present({}, {}, tr("Waiting for the screen…"), true, false);
}

void SimulatorPlaceholder::showNoSimulator(const QString &caption)
{
    present(QStringLiteral("iphone.slash"), tr("No simulators found"), caption, false, false);
}

// Sets every part on each call, so nothing of the former state stays visible. Symbol and title are
// hidden when empty, which closes their gap in the column; while waiting, only the spinner and the
// caption remain.
void SimulatorPlaceholder::present(const QString &symbol, const QString &title, const QString &caption, bool waiting,
                                   bool bootable)
{
    m_symbol = symbol;
    m_symbolLabel->setVisible(!symbol.isEmpty());
    m_spinner->setVisible(waiting);
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_caption->setText(caption);
    m_boot->setVisible(bootable);
    restyle();
}

void SimulatorPlaceholder::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // restyle() changes the palettes of the child widgets and not this widget's own, so it does
    // not set off this branch again.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void SimulatorPlaceholder::restyle()
{
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor secondary = Color::withOpacity(ink, 0.6);
    // While waiting there is no symbol to draw; the label keeps its old picture but is hidden.
    if (!m_symbol.isEmpty())
        m_symbolLabel->setPixmap(SymbolIcons::pixmap(m_symbol, secondary, SymbolSize, devicePixelRatioF()));
    QFont headline = m_theme.font(1.0);
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    m_caption->setFont(m_theme.font(0.85));
    // Set on each text, as a style sheet higher up stops the colour from
    // passing down by itself.
    const auto colour = [](QWidget *widget, const QColor &ink) {
        // Starts from the widget's own palette and replaces one role, so the other colours stay as
        // they were.
        QPalette colours = widget->palette();
        colours.setColor(QPalette::WindowText, ink);
        widget->setPalette(colours);
    };
    colour(m_title, ink);
    colour(m_caption, secondary);
    colour(m_spinner, secondary);
}
