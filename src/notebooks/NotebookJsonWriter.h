#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

// The layout notebook files are written in, so that a save changes only
// what changed: keys sorted, two spaces per level, one member or element per
// line, " : " between a key and its value, "/" escaped as "\/", no line break
// at the end. Text is written as UTF-8; integers stay integers and other
// numbers keep their value.
class NotebookJsonWriter
{
public:
    static QByteArray write(const QJsonObject &object);

private:
    explicit NotebookJsonWriter(QByteArray &out)
        : m_out(out)
    {
    }
    void value(const QJsonValue &value, int depth);
    void object(const QJsonObject &object, int depth);
    void array(const QJsonArray &array, int depth);
    void string(const QString &text);
    void number(const QJsonValue &value);
    void indent(int depth);

    QByteArray &m_out;
};
