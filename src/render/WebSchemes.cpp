/*
 * Registers the two schemes, with a process-wide flag turning repeated calls into no-ops. Command
 * URLs are parsed with a host part, page URLs as a bare path, and both schemes count as secure.
 */
#include "render/WebSchemes.h"

#include <QWebEngineUrlScheme>

namespace {
bool schemesRegistered = false;
}

void WebSchemes::registerSchemes()
{
    if (schemesRegistered)
        return;
    schemesRegistered = true;

    QWebEngineUrlScheme command(Command);
    command.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    command.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(command);

    QWebEngineUrlScheme page(Page);
    page.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    page.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(page);
}

bool WebSchemes::registered()
{
    return schemesRegistered;
}
