#include "chrome/ShareSheet.h"

#include "chrome/ShareActions.h"
#include "chrome/SheetChrome.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

ShareSheet::ShareSheet(Kind kind, const QString &title, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("shareSheet"));
    setWindowTitle(title);
    setMinimumWidth(360);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    m_subject = new QLabel(content);
    m_subject->setObjectName(QStringLiteral("shareSubject"));
    m_subject->setWordWrap(true);
    m_subject->setTextFormat(Qt::PlainText);
    column->addWidget(m_subject);
    m_actions = new QWidget(content);
    auto *actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    column->addWidget(m_actions);
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("shareError"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    SheetChrome::fill(
        this, content, title, [this] { reject(); }, m_theme);
    m_choose = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, tr("Save as"), QDir::home().filePath(suggested));
    };
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &ShareSheet::restyle);
}

ShareSheet *ShareSheet::forText(const QString &text, ThemeStore &theme, QWidget *parent)
{
    auto *sheet = new ShareSheet(Kind::text, tr("Share"), theme, parent);
    sheet->m_text = text;
    const QString preview = text.size() > 240 ? text.left(240) + QStringLiteral("…") : text;
    sheet->m_subject->setText(preview);
    sheet->addShareButton(tr("Copy"), [sheet] {
        QGuiApplication::clipboard()->setText(sheet->m_text);
        sheet->accept();
    });
    sheet->addShareButton(tr("Save as…"), [sheet] {
        sheet->save([sheet](const QString &to) { return ShareActions::saveText(sheet->m_text, to); },
                    QString::fromLatin1(ShareActions::TextFileName));
    });
    sheet->restyle();
    return sheet;
}

ShareSheet *ShareSheet::forFile(const QString &path, const QString &projectRoot, ThemeStore &theme, QWidget *parent)
{
    auto *sheet = new ShareSheet(Kind::file, tr("Share"), theme, parent);
    sheet->m_path = QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QDir(projectRoot).filePath(path);
    const QFileInfo info(sheet->m_path);
    sheet->m_subject->setText(info.fileName() + QStringLiteral("\n") + QDir::toNativeSeparators(sheet->m_path));
    // A path from the agent never starts a program: Open only for a plain document of the project.
    if (ShareActions::canOpen(sheet->m_path, projectRoot)) {
        sheet->addShareButton(tr("Open"), [sheet] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(sheet->m_path));
            sheet->accept();
        });
    }
    if (info.exists()) {
        sheet->addShareButton(tr("Show in folder"), [sheet] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(sheet->m_path).absolutePath()));
            sheet->accept();
        });
    }
    sheet->addShareButton(tr("Copy path"), [sheet] {
        QGuiApplication::clipboard()->setText(sheet->m_path);
        sheet->accept();
    });
    if (info.isFile()) {
        sheet->addShareButton(tr("Save a copy as…"), [sheet] {
            sheet->save([sheet](const QString &to) { return ShareActions::saveCopy(sheet->m_path, to); },
                        QFileInfo(sheet->m_path).fileName());
        });
    } else {
        sheet->m_error->setText(tr("The file %1 isn't there.").arg(info.fileName()));
        sheet->m_error->show();
    }
    sheet->restyle();
    return sheet;
}

QPushButton *ShareSheet::addShareButton(const QString &label, std::function<void()> action)
{
    auto *button = new QPushButton(label, m_actions);
    button->setObjectName(QStringLiteral("shareAction"));
    button->setCursor(Qt::PointingHandCursor);
    m_actions->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

QPushButton *ShareSheet::button(const QString &label) const
{
    for (QPushButton *button : m_actions->findChildren<QPushButton *>()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

void ShareSheet::save(const std::function<std::optional<QString>(const QString &)> &write, const QString &suggested)
{
    const QString destination = m_choose ? m_choose(suggested) : QString();
    if (destination.isEmpty())
        return;
    if (const auto error = write(destination)) {
        m_error->setText(*error);
        m_error->show();
        return;
    }
    accept();
}

void ShareSheet::restyle()
{
    const Palette palette = m_theme.palette();
    m_subject->setStyleSheet(QStringLiteral("color: %1;").arg(palette.plain));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(palette.error));
    for (QPushButton *button : m_actions->findChildren<QPushButton *>()) {
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; color: %1;"
                                             " background: %2; border: 1px solid %3; border-radius: 8px; }"
                                             " QPushButton:hover { border-color: %4; }")
                                  .arg(palette.plain, palette.surface, palette.border, palette.accent));
    }
}
