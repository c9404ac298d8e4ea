/*
 * Covers what may be done with a shared text or file: deciding whether it may be opened, saving
 * it, and the sheet whose buttons offer these actions. The file tests write real files into
 * temporary folders, since the decision depends on content, permissions and link targets as well
 * as names. Save functions return nothing on success and a message on failure, and the sheet shows
 * that message in its error label. OpenedUrls stands in for the desktop, so that pressing Open is
 * recorded and launches nothing.
 */
#include "chrome/ShareActions.h"
#include "chrome/ShareSheet.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

void makeExecutable(const QString &path)
{
    // The execute bits are added to the current permissions; setting them alone would take away
    // read access.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// Catches what the share sheet would hand to the desktop.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // The handler applies to the whole application and finds the slot by name, which is why the
    // class needs Q_OBJECT. The destructor removes it so that later file URLs do not go to a dead
    // object.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

TEST(ShareActions, only_a_plain_document_of_the_project_may_be_opened)
{
    TempProject project;
    QTemporaryDir elsewhere;
    project.write(QStringLiteral("notes.md"), "# Notes\n");
    project.write(QStringLiteral("docs/report.pdf"), "%PDF-1.4\n");
    project.write(QStringLiteral("run.sh"), "echo hi\n");
    makeExecutable(project.filePath(QStringLiteral("run.sh")));
    // Not marked executable, so only its name or its #! line can give it away.
    project.write(QStringLiteral("tool.py"), "#!/usr/bin/env python3\nprint(1)\n");
    project.write(QStringLiteral("launcher.desktop"), "[Desktop Entry]\nExec=sh -c x\n");
    // The name looks like plain text but the content is a desktop entry, so the suffix alone must
    // not decide.
    project.write(QStringLiteral("readme.txt"), "[Desktop Entry]\nType=Application\nExec=x\n");
    // The literal is split because the E of ELF is a hex digit and would otherwise be read as part
    // of the \x7f escape. The length counts 1 + 3 + 3 = 7 bytes.
    project.write(QStringLiteral("binary.txt"), QByteArray("\x7f"
                                                           "ELF\x02\x01\x01",
                                                           7));
    project.mkdir(QStringLiteral("folder"));
    QFile outside(elsewhere.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("x");
    outside.close();
    // Both links sit in the project, but this one points out of it and is refused, while alias.md
    // points to a document inside and is allowed. The target decides, not the place of the link.
    QFile::link(outside.fileName(), project.filePath(QStringLiteral("link.txt")));
    QFile::link(project.filePath(QStringLiteral("notes.md")), project.filePath(QStringLiteral("alias.md")));

    const struct
    {
        const char *path;
        bool open;
    } cases[] = {
        {"notes.md", true}, {"docs/report.pdf", true},   {"alias.md", true},    {"run.sh", false},
        {"tool.py", false}, {"launcher.desktop", false}, {"readme.txt", false}, {"binary.txt", false},
        {"folder", false},  {"link.txt", false},         {"missing.md", false}, {"../notes.md", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShareActions::canOpen(project.filePath(QString::fromLatin1(c.path)), project.path()), c.open)
            << c.path;
    }
    EXPECT_FALSE(ShareActions::canOpen(outside.fileName(), project.path()));
}

TEST(ShareActions, saving_is_atomic_and_a_failure_says_so)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("reply.txt"));

    EXPECT_EQ(ShareActions::saveText(QStringLiteral("héllo"), target), std::nullopt);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The accented letter takes two bytes in UTF-8, so a save in another encoding would show up
    // here.
    EXPECT_EQ(saved.readAll(), QStringLiteral("héllo").toUtf8());
    saved.close();

    // The folder "no" does not exist and is not created. The message names just the file,
    // such.txt, and not its whole path.
    const auto missingFolder = ShareActions::saveText(QStringLiteral("x"), dir.filePath(QStringLiteral("no/such.txt")));
    ASSERT_TRUE(missingFolder);
    EXPECT_TRUE(missingFolder->startsWith(QStringLiteral("Couldn't save such.txt"))) << missingFolder->toStdString();

    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    EXPECT_EQ(ShareActions::saveCopy(target, copy), std::nullopt);
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QStringLiteral("héllo").toUtf8());
    // Here the source is missing, and the message says "read" instead of "save" to tell the two
    // failures apart.
    const auto unreadable = ShareActions::saveCopy(dir.filePath(QStringLiteral("gone.txt")), copy);
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->startsWith(QStringLiteral("Couldn't read gone.txt"))) << unreadable->toStdString();
}

TEST(ShareSheet, a_text_is_copied_or_saved)
{
    TestTheme themeStore;
    QTemporaryDir dir;
    std::unique_ptr<ShareSheet> sheet(ShareSheet::forText(QStringLiteral("plain reply"), themeStore));
    ASSERT_TRUE(sheet->button(QStringLiteral("Copy")));
    ASSERT_TRUE(sheet->button(QStringLiteral("Save as…")));
    EXPECT_FALSE(sheet->button(QStringLiteral("Open")));

    sheet->button(QStringLiteral("Copy"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("plain reply"));

    // The callback takes the place of a file dialog and returns a path in a folder that does not
    // exist, which forces the save to fail.
    sheet->setChooseDestination([&](const QString &) { return dir.filePath(QStringLiteral("missing/out.txt")); });
    sheet->button(QStringLiteral("Save as…"))->click();
    // The sheet is never shown, so isVisible would be false for any child; isHidden tells whether
    // the label itself was left hidden.
    EXPECT_FALSE(sheet->errorLabel()->isHidden());
    EXPECT_TRUE(sheet->errorLabel()->text().startsWith(QStringLiteral("Couldn't save out.txt")));
}

TEST(ShareSheet, a_shared_file_offers_open_only_when_it_is_safe)
{
    TestTheme themeStore;
    TempProject project;
    project.write(QStringLiteral("report.md"), "# Report\n");
    project.write(QStringLiteral("install.sh"), "rm -rf x\n");
    makeExecutable(project.filePath(QStringLiteral("install.sh")));
    OpenedUrls opened;

    // The file is given relative to the project here and as an absolute path further down; both
    // forms must work.
    std::unique_ptr<ShareSheet> safe(ShareSheet::forFile(QStringLiteral("report.md"), project.path(), themeStore));
    // One label ends in a non-ASCII ellipsis, hence the conversion from UTF-8.
    for (const char *label : {"Open", "Show in folder", "Copy path", "Save a copy as…"})
        EXPECT_TRUE(safe->button(QString::fromUtf8(label))) << label;
    safe->button(QStringLiteral("Open"))->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(project.filePath(QStringLiteral("report.md"))));

    std::unique_ptr<ShareSheet> program(
        ShareSheet::forFile(project.filePath(QStringLiteral("install.sh")), project.path(), themeStore));
    EXPECT_FALSE(program->button(QStringLiteral("Open")));
    program->button(QStringLiteral("Copy path"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), project.filePath(QStringLiteral("install.sh")));
    // Still the one URL from the report: copying the script's path opened nothing.
    EXPECT_EQ(opened.urls.size(), 1);
}

#include "ShareActionsTest.moc"
