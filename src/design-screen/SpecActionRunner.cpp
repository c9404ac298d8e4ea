/*
 * Carries out the action value attached to an element of a rendered screen. The run method tells
 * the short string form from the object form and picks a handler by the object's type; the
 * handlers then change the preview state, switch or create a screen in the store, or hand a link
 * to the desktop. Links must pass openableURL first. Values of an unexpected shape are mostly
 * ignored without a message.
 */
#include "design-screen/SpecActionRunner.h"

#include "design/ScreenTemplate.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"

#include <QDesktopServices>
#include <QJsonObject>

namespace {
void runAlert(const QJsonObject &action, SpecState &state)
{
    // "message" wins over "text". A key whose value is no string is passed over, but an empty
    // string counts as found and is shown as it is.
    for (const auto key : {QLatin1String("message"), QLatin1String("text")}) {
        if (action.value(key).isString()) {
            state.setAlertMessage(action.value(key).toString());
            return;
        }
    }
    state.setAlertMessage(QStringLiteral("OK"));
}

void runSet(const QJsonObject &action, SpecState &state)
{
    if (!action.value(QLatin1String("key")).isString())
        return;
    const QString key = action.value(QLatin1String("key")).toString();
    const QJsonValue value = action.value(QLatin1String("value"));
    // Booleans and strings go to separate setters. Other values are not converted: 5, null or a
    // missing value stores an empty string under the key.
    if (value.isBool())
        state.setBool(key, value.toBool());
    else
        state.setString(key, value.isString() ? value.toString() : QString());
}
// Another screen of the project, else a new one from the template of that
// name, else a message saying how to make it. Names come from spec content:
// the store opens only files inside the project.
void runNavigate(const QJsonObject &action, SpecState &state, UISpecStore &store)
{
    const QJsonValue screen = action.value(QLatin1String("screen"));
    const QJsonValue to = action.value(QLatin1String("to"));
    if (!screen.isString() && !to.isString())
        return;
    // "screen" wins when both are strings.
    const QString name = screen.isString() ? screen.toString() : to.toString();
    if (store.openSpec(name))
        return;
    // For "Home.json" base is "Home", so the message below can add the extension again without
    // doubling it. The template lookup still gets the name as written.
    const QString base = name.endsWith(QLatin1String(".json")) ? name.chopped(5) : name;
    if (const ScreenTemplate *found = ScreenTemplate::forTarget(name)) {
        store.newScreen(SpecNode::fromJSON(found->root), base, found->name);
        state.setAlertMessage(base + QStringLiteral(".json didn't exist, so it was created from the ") + found->name
                              + QStringLiteral(" template. Tap Save to keep it."));
        return;
    }
    state.setAlertMessage(QStringLiteral("Screen \u201C") + name
                          + QStringLiteral("\u201D doesn't exist yet. Create it from the screen menu \u2192 New screen."));
}

} // namespace

void SpecActionRunner::run(const QJsonValue &action, SpecState &state, UISpecStore &store)
{
    if (action.isString()) {
        const QString text = action.toString();
        // The prefix is matched with its case, and mid(6) drops its six characters: "alert:Saved"
        // shows "Saved". Other strings do nothing.
        if (text.startsWith(QLatin1String("alert:")))
            state.setAlertMessage(text.mid(6));
        return;
    }
    if (!action.isObject())
        return;
    const QJsonObject object = action.toObject();
    const QJsonValue typeValue = object.value(QLatin1String("type"));
    // An object without a string type counts as an alert, while an unknown type matches no branch
    // below and does nothing.
    const QString type = typeValue.isString() ? typeValue.toString().toLower() : QStringLiteral("alert");
    if (type == QLatin1String("alert"))
        runAlert(object, state);
    else if (type == QLatin1String("open") || type == QLatin1String("link"))
        openURL(object.value(QLatin1String("url")));
    else if (type == QLatin1String("navigate") || type == QLatin1String("goto") || type == QLatin1String("screen"))
        runNavigate(object, state, store);
    else if (type == QLatin1String("set"))
        runSet(object, state);
}

std::optional<QUrl> SpecActionRunner::openableURL(const QJsonValue &text)
{
    if (!text.isString())
        return std::nullopt;
    const QUrl url(text.toString(), QUrl::StrictMode);
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    // Parsing alone is not enough: "page.html" is a valid relative URL but has an empty scheme, so
    // it is turned down.
    if (!url.isValid() || !schemes.contains(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

void SpecActionRunner::openURL(const QJsonValue &text)
{
    if (const auto url = openableURL(text))
        QDesktopServices::openUrl(*url);
}
