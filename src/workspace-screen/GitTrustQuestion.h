#pragma once

#include <QMessageBox>
#include <QString>

class QPushButton;

// Asks whether the project's git may run what the project sets up for
// itself. Shown window-modal and never waited for: the answer comes as a
// signal. Every way of closing it but "Trust Project" answers no, the answer
// that runs nothing.
class GitTrustQuestion : public QMessageBox
{
    Q_OBJECT

public:
    static constexpr auto TitleText = "Trust this project's Git settings?";
    static constexpr auto TrustText = "Trust Project";
    static constexpr auto DontTrustText = "Don't Trust";

    // `folderKey` is the folder the answer is for (as the trust answers know
    // it); `folderName` names it to the user.
    GitTrustQuestion(const QString &folderKey, const QString &folderName, QWidget *parent);

    QString folderKey() const { return m_folderKey; }
    QPushButton *trustButton() const { return m_trust; }
    QPushButton *dontTrustButton() const { return m_dontTrust; }

signals:
    void answered(const QString &folderKey, bool trusted);

private:
    QString m_folderKey;
    QPushButton *m_trust = nullptr;
    QPushButton *m_dontTrust = nullptr;
};
