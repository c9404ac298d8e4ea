/*
 * Describes the tools offered to the on-device model and carries its calls to the Python side.
 * makeAgentTools builds the list, each tool holding its name, description and parameters. For a
 * call, decode first checks the model's JSON against those parameters and yields name and text
 * pairs, then call filters the pairs and passes them through AgentToolBridge. The parameter list
 * drives both steps.
 */
#include "ondevice/AgentTool.h"

#include "ondevice/AgentToolBridge.h"

#include <QJsonObject>

// The runtime is held as a pointer and not owned, so it must outlive the tool and its copies.
AgentTool::AgentTool(PythonBridge &runtime, QString name, QString description, QList<Parameter> parameters)
    : m_runtime(&runtime)
    , m_name(std::move(name))
    , m_description(std::move(description))
    , m_parameters(std::move(parameters))
{
}

// Walks the declared parameters, not the keys of the JSON, so the pairs come out in declared order
// and unknown keys are dropped without an error. The first problem ends the walk with a message
// naming the tool.
LiteRTResult<AgentToolArguments> AgentTool::decode(const QJsonValue &arguments) const
{
    using Result = LiteRTResult<AgentToolArguments>;
    if (!arguments.isObject())
        return Result::failure(u"arguments of "_qs + m_name + u" are not an object"_qs);
    const QJsonObject object = arguments.toObject();
    AgentToolArguments decoded;
    for (const Parameter &parameter : m_parameters) {
        const QJsonValue value = object.value(parameter.name);
        // An explicit null counts as left out: {"subdir": null} passes for list_files, while
        // {"path": null} fails for read_file.
        if (value.isUndefined() || value.isNull()) {
            if (parameter.optional)
                continue;
            return Result::failure(u"missing required parameter '"_qs + parameter.name + u"' of "_qs + m_name);
        }
        // Nothing is converted, so a number such as 5 is refused even where its text would do.
        if (!value.isString())
            return Result::failure(u"parameter '"_qs + parameter.name + u"' of "_qs + m_name + u" is not a string"_qs);
        decoded.append({parameter.name, value.toString()});
    }
    return decoded;
}

QString AgentTool::call(const AgentToolArguments &decoded) const
{
    // Optional parameters (list_files' subdir) go only when they hold text;
    // required ones go as the model wrote them, empty ones included.
    AgentToolArguments passed;
    // An empty subdir is dropped here, but an empty content for write_file is passed on. Missing
    // required parameters are not noticed at this point, so the arguments should come from decode.
    for (const Parameter &parameter : m_parameters) {
        for (const auto &[name, value] : decoded) {
            if (name != parameter.name || (parameter.optional && value.isEmpty()))
                continue;
            passed.append({name, value});
        }
    }
    return AgentToolBridge::callAgentTool(*m_runtime, m_name, passed);
}

QList<AgentTool> makeAgentTools(PythonBridge &runtime)
{
    using P = AgentTool::Parameter;
    const auto tool = [&runtime](QString name, QString description, QList<P> parameters) {
        return AgentTool(runtime, std::move(name), std::move(description), std::move(parameters));
    };
    // Shared by read_file and write_file; the other path parameters have their own wording.
    const P path{u"path"_qs, u"Path to the file, relative to the project"_qs};
    // Tool and parameter names are what the bridge receives, so renaming one here changes the call
    // itself. A parameter is required unless its third field is true, as for subdir.
    return {
        tool(u"web_search"_qs,
             u"Search the web and return result titles, URLs, and snippets. Use for anything you don't know or "
             "that may have changed since training."_qs,
             {P{u"query"_qs, u"The search query"_qs}}),
        tool(u"fetch_url"_qs, u"Fetch a URL and return its readable text content."_qs,
             {P{u"url"_qs, u"The URL to fetch"_qs}}),
        tool(u"python"_qs,
             u"Run Python (stdlib only) on-device and return its stdout/stderr. Use to compute things you can't "
             "answer directly: dates/times (import datetime), math, parsing, data processing."_qs,
             {P{u"code"_qs, u"The Python code to run"_qs}}),
        tool(u"read_file"_qs, u"Read and return the contents of a file in the project."_qs, {path}),
        tool(u"write_file"_qs, u"Create or overwrite a file in the project with the given content."_qs,
             {path, P{u"content"_qs, u"The full file content to write"_qs}}),
        tool(u"str_replace"_qs, u"Replace an exact substring in a project file."_qs,
             {P{u"path"_qs, u"Path to the file"_qs}, P{u"old"_qs, u"The exact existing text to replace"_qs},
              P{u"new"_qs, u"The new text"_qs}}),
        tool(u"list_files"_qs,
             u"List files and folders in the project. Omit subdir (or pass '.') for the project root."_qs,
             {P{u"subdir"_qs, u"Optional subdirectory to list; omit for the project root"_qs, true}}),
        tool(u"delete_file"_qs, u"Delete a file from the project."_qs,
             {P{u"path"_qs, u"Path to the file to delete"_qs}}),
        tool(u"grep"_qs, u"Search file contents for a regex pattern across the project."_qs,
             {P{u"pattern"_qs, u"The regex pattern to search for"_qs}}),
        tool(u"find"_qs, u"Find files by name (glob) in the project."_qs,
             {P{u"name"_qs, u"Filename or glob to find, e.g. *.html"_qs}}),
        tool(u"run"_qs,
             u"Run a shell command (needs a connected computer; on-device, prefer the python tool). Returns "
             "stdout/stderr."_qs,
             {P{u"cmd"_qs, u"The shell command to run"_qs}}),
    };
}
