#pragma once

#include <QString>

#include <optional>
#include <utility>

// A value or the runtime's error, whose text is what the user reads.
template<typename T>
class LiteRTResult
{
public:
    LiteRTResult(T value)
        : m_value(std::move(value))
    {
    }
    static LiteRTResult failure(QString error)
    {
        LiteRTResult result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const QString &error() const { return m_error; }

private:
    LiteRTResult() = default;

    std::optional<T> m_value;
    QString m_error;
};
