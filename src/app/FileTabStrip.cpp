#include "app/FileTabStrip.h"

#include "app/FileTabButton.h"
#include "app/FileTabFolderHints.h"
#include "app/MainWindowModel.h"
#include "theme/ThemeStore.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

FileTabStrip::FileTabStrip(MainWindowModel &model, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("fileTabs"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_row = new QWidget(m_scroll);
    m_row->setObjectName(QStringLiteral("fileTabsRow"));
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(6, 4, 6, 4);
    m_rowLayout->setSpacing(2);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    m_scroll->viewport()->installEventFilter(this);
    m_row->installEventFilter(this);
    layout->addWidget(m_scroll);

    connect(&model, &MainWindowModel::openFilesChanged, this, &FileTabStrip::rebuild);
    connect(&model, &MainWindowModel::contentChanged, this, &FileTabStrip::applyLook);
    connect(&theme, &ThemeStore::appearanceChanged, this, &FileTabStrip::applyLook);
    rebuild();
}

void FileTabStrip::rebuild()
{
    // A tab may be going away inside its own close button's click, so the
    // old ones are only let go here and deleted once the event is done.
    for (FileTabButton *old : std::as_const(m_tabs)) {
        old->hide();
        m_rowLayout->removeWidget(old);
        old->deleteLater();
    }
    m_tabs.clear();
    QList<QUrl> urls;
    for (const OpenFileTab &tab : m_model.openFiles())
        urls << tab.url;
    const QStringList folders = fileTabFolderHints(urls);
    for (const OpenFileTab &tab : m_model.openFiles()) {
        auto *button = new FileTabButton(tab.id, tab.url, m_row);
        button->setFolderHint(folders.at(m_tabs.size()));
        connect(button, &FileTabButton::selected, this, &FileTabStrip::tabSelected);
        connect(button, &FileTabButton::closeRequested, this, &FileTabStrip::tabCloseRequested);
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, button);
        m_tabs.append(button);
    }
    applyLook();
    setVisible(!m_tabs.isEmpty());
    // The strip is as tall as a tab; the row scrolls, the strip does not grow.
    if (!m_tabs.isEmpty())
        setFixedHeight(rowHeight());
}

// Measured from the tabs themselves: tabs added to a row on screen are shown
// only once the event loop runs, and until then the row's own size leaves
// them out.
int FileTabStrip::rowHeight() const
{
    int tallest = 0;
    for (const FileTabButton *tab : m_tabs)
        tallest = qMax(tallest, tab->sizeHint().height());
    const QMargins margins = m_rowLayout->contentsMargins();
    return tallest + margins.top() + margins.bottom();
}

bool FileTabStrip::eventFilter(QObject *watched, QEvent *event)
{
    // The row has no scroll bar to drag: an ordinary wheel turn moves it sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        QCoreApplication::sendEvent(m_scroll->horizontalScrollBar(), event);
        return true;
    }
    // A new tab has its place only once the row has grown and been laid
    // out, after this event.
    if (watched == m_row && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &FileTabStrip::revealActive, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void FileTabStrip::revealActive()
{
    const std::optional<QUuid> active = m_model.activeFileTabID();
    for (FileTabButton *tab : std::as_const(m_tabs))
        if (active == tab->id())
            m_scroll->ensureWidgetVisible(tab, 0, 0);
}

void FileTabStrip::applyLook()
{
    const Palette palette = m_theme.palette();
    setStyleSheet(QStringLiteral("#fileTabs, #fileTabsRow, QScrollArea { background: %1; }").arg(palette.surface));
    const std::optional<QUuid> active = m_model.activeFileTabID();
    for (FileTabButton *tab : std::as_const(m_tabs))
        tab->setLook(active == tab->id(), palette.plain, palette.accent);
    revealActive();
}
