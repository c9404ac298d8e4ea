#pragma once

#include <QObject>
#include <QString>

// The user's relay-account state as the root view needs it: whether someone
// is signed in, and whether the user chose to go on without an account.
// The account operations (sign-in, sign-out, profile) come with the relay
// account client; until then the stored relay session decides.
class AccountStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool skipped READ skipped WRITE setSkipped NOTIFY skippedChanged)

public:
    static constexpr auto kSkipped = "account.skipped";

    static AccountStore &shared();

    bool isSignedIn() const { return m_isSignedIn; }
    bool skipped() const { return m_skipped; }
    // Every assignment is written back to the standard defaults.
    void setSkipped(bool skipped);

    // Reads the stored state again (tests only).
    void reloadForTesting();

signals:
    void isSignedInChanged();
    void skippedChanged();

private:
    AccountStore();
    void load();

    bool m_isSignedIn = false;
    bool m_skipped = false;
};
