#include "platform/MailProgram.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

std::function<bool()> &mailAnswer()
{
    static std::function<bool()> answer;
    return answer;
}

} // namespace

bool desktopHasMailProgram()
{
    if (mailAnswer())
        return mailAnswer()();
    // Read afresh each time: the user may install or choose a mail program
    // while the program runs.
    GAppInfo *program = g_app_info_get_default_for_uri_scheme("mailto");
    if (!program)
        return false;
    g_object_unref(program);
    return true;
}

void setMailProgramForTesting(std::function<bool()> answer)
{
    mailAnswer() = std::move(answer);
}
