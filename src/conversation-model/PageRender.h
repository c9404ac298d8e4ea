#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// One page rendering asked for by the agent: a local page of the project,
// rendered offscreen at a size, or a script evaluated in it.
struct PageRenderJob
{
    QUrl page; // the page file
    QUrl readAccess; // the folder the page may read from (the project root)
    std::optional<QString> script;
    double width = 390;
    double height = 844;
};

// The outcome: the PNG (or the script's JSON text) and the page's errors, or
// an error description.
struct PageRenderOutcome
{
    std::optional<QString> error;
    QByteArray data;
    QStringList pageErrors;
};

// Starts a rendering and calls back exactly once, on the main thread.
using PageRenderer = std::function<void(const PageRenderJob &job, std::function<void(PageRenderOutcome)> done)>;
