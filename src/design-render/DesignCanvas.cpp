/*
 * Shows the store's open screen and follows its signals. Each signal leads to a method that reads
 * the current value from the store or the preview state, so the methods can run at any time and in
 * any order. A new root replaces the whole page inside the scroll area, while a title change only
 * touches the label. A palette change forces the same replacement for an unchanged root, but
 * queued and at most once per batch.
 */
#include "design-render/DesignCanvas.h"

#include "design-render/SpecOverlayLayer.h"
#include "design-render/SpecRenderer.h"
#include "design-render/SpecTextFonts.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

DesignCanvas::DesignCanvas(UISpecStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_state(new SpecState(this))
{
    setObjectName(QStringLiteral("designCanvas"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("designErrorBanner"));
    m_error->setWordWrap(true);
    // QLabel guesses the format by default and would draw markup inside an error as rich text; the
    // title is plain for the same reason.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("QLabel { background: rgba(255,59,48,0.15); color: #ff3b30;"
                                          " padding: 8px; border-radius: 6px; }"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("designTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(SpecTextFonts::font(SpecTextStyle::headline));
    m_empty = new QLabel(tr("No screen open. Use ui in the console to show one."), this);
    m_empty->setObjectName(QStringLiteral("designEmptyState"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("designScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    layout->addWidget(m_error);
    layout->addWidget(m_title);
    // The empty state and the scroll area both take the spare height; showRoot() keeps just one of
    // them visible.
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_scroll, 1);
    connect(&store, &UISpecStore::rootChanged, this, &DesignCanvas::showRoot);
    connect(&store, &UISpecStore::titleChanged, this, &DesignCanvas::showRoot);
    connect(&store, &UISpecStore::errorChanged, this, &DesignCanvas::showError);
    connect(m_state, &SpecState::alertMessageChanged, this, &DesignCanvas::showAlert);
    // The signals report later changes, so whatever the store already holds is fetched here, once
    // all the widgets exist.
    showRoot();
    showError();
}

void DesignCanvas::showRoot()
{
    m_title->setText(m_store.title());
    SpecNode *root = m_store.root();
    const bool open = root != nullptr;
    m_title->setVisible(open);
    m_empty->setVisible(!open);
    m_scroll->setVisible(open);
    // Both rootChanged and titleChanged arrive here. With the root unchanged the page stays, and
    // with it the scroll position and the widgets' own state.
    if (m_renderer && m_renderer->nodeIfAlive() == root)
        return;
    // Later: the old tree may be the sender of what replaced it.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // The old renderer lives on until its deferred deletion, so the pointer would not clear by
    // itself yet.
    m_renderer = nullptr;
    if (!root)
        return;
    auto *page = new QWidget;
    // Elements drawn at an offset may leave the root's own bounds.
    SpecOverlayLayer::markHost(page);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_renderer = new SpecRenderer(*root, *m_state, m_store);
    // A root that wants to expand vertically gets all the height; any other keeps its own height
    // at the top, with the stretch below it taking the rest.
    const bool grows = m_renderer->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    pageLayout->addWidget(m_renderer, grows ? 1 : 0);
    if (!grows)
        pageLayout->addStretch(1);
    // The scroll area takes ownership of the page, which is why takeWidget() above must hand the
    // old one back before it can be deleted later.
    m_scroll->setWidget(page);
}

void DesignCanvas::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Element views take their colours when built: a new theme builds them anew.
    if (event->type() != QEvent::PaletteChange || !m_renderer || m_rebuildQueued)
        return;
    // Further palette changes before the queued call runs fold into this one rebuild.
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_rebuildQueued = false;
        // Forgetting the renderer makes showRoot() miss its "same root" exit and build the page
        // again.
        m_renderer = nullptr;
        showRoot();
    }, Qt::QueuedConnection);
}

void DesignCanvas::showError()
{
    const auto error = m_store.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

void DesignCanvas::showAlert()
{
    const auto message = m_state->alertMessage();
    // Clearing the message also counts as a change and ends here, and while a box is open no
    // second one is stacked on it.
    if (!message || m_alert)
        return;
    m_alert = new QMessageBox(QMessageBox::Information, m_store.title(), *message, QMessageBox::Ok, this);
    m_alert->setObjectName(QStringLiteral("designAlert"));
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    // However the box is closed, the message is cleared from the state, so the alert does not
    // outlive its box there.
    connect(m_alert, &QMessageBox::finished, m_state, [state = m_state] { state->setAlertMessage(std::nullopt); });
    // open() returns at once, so the signal that led here is not held up until the user answers.
    m_alert->open();
}
