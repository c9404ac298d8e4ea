#include "console/SlashPrompts.h"

namespace {

const QString ReviewLeadIn = u"Review this project's code for bugs, security issues, and improvements. Read the "
                             u"relevant files first, then give a concise prioritized list. "_qs;
const QString ExplainLeadIn = u"Explain this clearly, reading files as needed: "_qs;
const QString PipelineLeadIn = u"Use the `pipeline` tool to plan, build, and review this goal end to end: "_qs;
const QString FixOpening = u"Find and fix this issue: "_qs;
const QString FixClosing = u". Read the relevant files, apply the change with your tools. "
                           u"Before finishing, check the impact of the change \u2014 if you "
                           u"relaxed, removed, or narrowed a condition rather than purely "
                           u"adding code, use find_references or code_path on the symbol "
                           u"you touched to see what else depends on it, so the fix "
                           u"doesn't silently break a different case. Then explain what "
                           u"you did."_qs;
const QString BuildLeadIn
    = u"Build this project on the connected laptop. First detect the build system by listing files and reading "
      u"config (package.json scripts, pyproject.toml/setup.py, Makefile, Cargo.toml, build.gradle, go.mod, etc.). "
      u"Then use the run tool to execute the appropriate build command, show the output, and if it fails, fix the "
      u"errors and build again until it succeeds. "_qs;
const QString TestLeadIn
    = u"Run this project's test suite on the connected laptop. First detect the test runner by listing files and "
      u"reading config (pytest/tox/pyproject, package.json test script, go test, cargo test, etc.). Then use the run "
      u"tool to run the tests, show the results, and if any fail, read the failures, fix the code, and re-run until "
      u"they pass. "_qs;
const QString DeployLeadIn
    = u"Deploy this project from the connected laptop. First detect the project type (static site, Node/Next.js, "
      u"Python, etc.) and check which deploy CLI is already installed and authenticated there \u2014 try, in order: "
      u"`vercel`, `netlify`, `flyctl`/`fly`, `render`, or `gh` (for GitHub Pages). Use the run tool to check each "
      u"with a quick version/whoami command before picking one; don't install a new CLI or ask for credentials. Run "
      u"the deploy non-interactively (e.g. `vercel --prod --yes`, `netlify deploy --prod`), show the output, and if "
      u"it fails, read the error, fix the project config if needed, and retry once. Finish by clearly stating the "
      u"live URL. If no deploy CLI is available, say so and suggest which one to install for this project type. "_qs;

} // namespace

std::optional<QString> SlashPrompts::missingArgumentsUsage(const QString &name, const QString &args)
{
    if (!args.isEmpty())
        return std::nullopt;
    if (name == u"explain")
        return u"Usage: /explain <file or topic>"_qs;
    if (name == u"fix")
        return u"Usage: /fix <describe the issue>"_qs;
    if (name == u"pipeline")
        return u"Usage: /pipeline <what to build>"_qs;
    return std::nullopt;
}

QString SlashPrompts::requestText(const QString &name, const QString &args)
{
    if (name == u"fix")
        return FixOpening + args + FixClosing;
    if (name == u"explain")
        return ExplainLeadIn + args;
    if (name == u"pipeline")
        return PipelineLeadIn + args;
    if (name == u"build")
        return BuildLeadIn + args;
    if (name == u"test")
        return TestLeadIn + args;
    if (name == u"deploy")
        return DeployLeadIn + args;
    return ReviewLeadIn + args;
}
