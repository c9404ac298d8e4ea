#pragma once

#include <QLibrary>
#include <QMutex>
#include <QString>

// A shared module of ours that holds the code of a large library (PDF and
// OCR readers, the HEIF decoder) and is loaded the first time one of its
// functions is needed: a library the executable links is mapped and
// relocated at every start, whether or not the session uses it.
class DeferredModule
{
public:
    // `name` is the module's file name without folder, e.g. "vantle_pdf.so".
    explicit DeferredModule(const char *name);

    // The module's function `symbol`, loading the module on the first call;
    // null when the module or the function is missing (the reason in
    // errorString()). Safe from any thread.
    template<typename Function>
    Function *function(const char *symbol)
    {
        return reinterpret_cast<Function *>(resolve(symbol));
    }

    QString errorString() const;

    // Where modules are looked for: beside the installed program, then in the
    // build folder this program was built in.
    static QStringList searchFolders();

private:
    QFunctionPointer resolve(const char *symbol);

    const QString m_name;
    mutable QMutex m_mutex;
    QLibrary m_library;
    bool m_tried = false;
    QString m_error;
};
