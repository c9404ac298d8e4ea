#include "diagnostics/LegalDocument.h"

#include "config/SettingsTable.h"
#include "diagnostics/SupportMail.h"

namespace {

const char *const PrivacyBody
    = R"md(VantleAgent keeps your code, API keys and conversations on this computer, or sends them directly to the services you choose. Nothing is routed through us for storage.

## In short
- We do not sell your data and show no ads.
- No analytics or tracking by outside parties.
- Keys, tokens and passwords are kept only in the system keyring of this computer.
- Your prompts and code go directly to the model provider you configure, under that provider's policy.

## Information stored on your device
- **Credentials**: provider API keys, the GitHub token, database passwords, the relay session token and MCP server tokens live in the system keyring. Each leaves this computer only to authenticate with its own service.
- **Projects and files** you create or open stay in their folders on this computer.
- **Conversation history and project notes** are saved locally.
- **Usage logs** of token counts and estimated cost are kept for the usage report and are not sent anywhere.

## Information you send to AI providers
When you run the agent, your prompt, attached files and the relevant code go directly from this computer to the provider you selected (for example Anthropic, OpenAI, Google, or a local server you run), under that provider's privacy policy. Choose a provider you trust, and keep secrets out of your prompts.

## Account & the relay (optional)
If you create an account, your e-mail address is processed to authenticate you. Passwords are stored only as salted hashes. The relay only routes traffic between your own devices over TLS and stores none of it. The app works fully without an account.

## MCP servers & integrations you add
What the agent exchanges with a connected MCP server goes to that server, under its operator's policy. You choose which servers are enabled.

## Security
Secrets stay in the system keyring, network traffic is encrypted, and as little as possible leaves this computer.

## Data retention & your choices
- Remove a credential at any time in Settings.
- Sign out of the relay in Settings.
- Delete projects and files in the Files tab.
- Uninstalling the app and removing its data folder deletes all local data.
- To delete a relay account, write to the support address below.

## Children
VantleAgent is meant for developers. It is not directed to children under 13, or under the minimum age of your region.

## Changes
This policy may change. Material changes come with a new effective date.

## Contact
Questions about this policy: )md";

const char *const TermsBody
    = R"md(By using VantleAgent you accept these terms. If you do not accept them, do not use the app.

## The app
VantleAgent is a workbench for an AI coding agent: it runs on this computer and talks to the providers and services you connect.

## Your accounts, keys & costs
- You are responsible for the keys and accounts you connect, and for keeping them secure.
- Providers bill you under their own terms. We are not responsible for their charges, availability or output.
- You are responsible for the cost of the tokens you use. The in-app estimates are a convenience and may differ from your provider's bill.

## Acceptable use
Do not use the app for anything unlawful, to infringe the rights of others, to create harmful or malicious code, or to abuse connected services. Review and test what the agent writes before you rely on it.

## Your content
You keep all rights to what you create with the app. We claim no ownership of it.

## AI output disclaimer
Generated code and answers may be wrong, insecure or incomplete. Review and test them; you use them at your own risk.

## No warranty
The app is provided "as is" and "as available", without warranties of any kind.

## Limitation of liability
To the extent the law allows, we are not liable for indirect, incidental, special, consequential or punitive damages, lost data or profits, or the charges of other parties.

## Changes & termination
The app and these terms may change; continuing to use the app means you accept the changes. You may stop at any time by uninstalling the app.

## Contact
Questions about these terms: )md";

QString builtMarkdown(LegalDocument document, const QString &supportEmail)
{
    const char *body = document == LegalDocument::privacy ? PrivacyBody : TermsBody;
    return QStringLiteral("_Effective ") + QString::fromLatin1(Legal::EffectiveDate) + QStringLiteral("_\n\n")
           + QString::fromUtf8(body) + QStringLiteral("**") + supportEmail + QStringLiteral("**.");
}

} // namespace

namespace Legal {

QList<LegalDocument> allDocuments()
{
    return {LegalDocument::privacy, LegalDocument::terms};
}

QString rawValue(LegalDocument document)
{
    return document == LegalDocument::privacy ? QStringLiteral("privacy") : QStringLiteral("terms");
}

std::optional<LegalDocument> fromRaw(const QString &raw)
{
    for (LegalDocument document : allDocuments()) {
        if (rawValue(document) == raw)
            return document;
    }
    return std::nullopt;
}

QString title(LegalDocument document)
{
    return document == LegalDocument::privacy ? QStringLiteral("Privacy & Data Policy")
                                              : QStringLiteral("Terms of Use");
}

QString fileName(LegalDocument document)
{
    return rawValue(document) + QStringLiteral(".html");
}

QUrl baseURL()
{
    QString text = SettingsTable::legalBaseURL.value().trimmed();
    if (!text.isEmpty() && !text.endsWith(u'/'))
        text += u'/';
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == u"https" || url.scheme() == u"http";
    if (url.isValid() && web && !url.host().isEmpty())
        return url;
    return QUrl(QString::fromLatin1(DefaultBaseURL));
}

QUrl onlineURL(LegalDocument document)
{
    return baseURL().resolved(QUrl(fileName(document)));
}

QString supportEmail()
{
    return SupportMail::address();
}

QString markdown(LegalDocument document)
{
    // Function-local statics: built once each, concurrent first readers wait.
    if (document == LegalDocument::privacy) {
        static const QString privacy = builtMarkdown(LegalDocument::privacy, supportEmail());
        return privacy;
    }
    static const QString terms = builtMarkdown(LegalDocument::terms, supportEmail());
    return terms;
}

QString markdown(LegalDocument document, const QString &supportEmail)
{
    return builtMarkdown(document, supportEmail);
}

} // namespace Legal
