#include "ondevice/StubEdgeLLM.h"

#include "core/Graphemes.h"

#include <QThread>

namespace {

constexpr auto HelpSentence
    = "No on-device model is loaded for the agent. To fix: Settings → AI Provider → set Provider to \"On-Device "
      "(Edge)\" and pick a downloaded model under \"Model\", then force-quit and relaunch the app (models load once "
      "at launch). If the Model list is empty, download one first: Settings → On-Device Models → ";

} // namespace

QString StubEdgeLLM::helpText(qsizetype promptCharacters)
{
    return QString::fromUtf8(HelpSentence) + u"Download models. Prompt received was "_qs
           + QString::number(promptCharacters) + u" characters."_qs;
}

void StubEdgeLLM::generate(const QString &prompt, int, float, const TokenSink &onToken, const EdgeCancelToken &cancel)
{
    const QStringList words = helpText(graphemeCount(prompt)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        onToken(word + QLatin1Char(' '));
        // Once cancelled, the remaining words follow without pauses.
        if (!cancel.isCancelled())
            QThread::msleep(WordPauseMs);
    }
}
