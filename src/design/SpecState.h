#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// The preview values of one rendered screen: texts and toggle values by
// element key, and the alert an action raised. Shared by every element of
// the screen; never saved.
class SpecState : public QObject
{
    Q_OBJECT

public:
    explicit SpecState(QObject *parent = nullptr);

    const QHash<QString, QString> &strings() const { return m_strings; }
    const QHash<QString, bool> &bools() const { return m_bools; }
    std::optional<QString> alertMessage() const { return m_alertMessage; }

    // The text under the key, empty when absent.
    QString string(const QString &key) const { return m_strings.value(key); }
    // Stores the text, also when empty (the key is then present).
    void setString(const QString &key, const QString &value);
    bool boolValue(const QString &key) const { return m_bools.value(key, false); }
    void setBool(const QString &key, bool value);
    void setAlertMessage(const std::optional<QString> &message);
    // Empties the typed texts or the toggle values (a new document state).
    void clearStrings();
    void clearBools();

signals:
    void stringsChanged();
    void boolsChanged();
    void alertMessageChanged();

private:
    QHash<QString, QString> m_strings;
    QHash<QString, bool> m_bools;
    std::optional<QString> m_alertMessage;
};
