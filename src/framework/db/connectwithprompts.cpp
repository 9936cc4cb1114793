/*
 * Repeats a caller's connection attempt until it connects, fails for another reason than
 * credentials, or the user gives up. CConnectPrompts supplies the string for each round and, after
 * a refusal, decides whether there is another.
 */
#include "framework/db/connectwithprompts.h"

#include "framework/db/connectprompts.h"

ConnectWithPromptsResult ConnectWithPrompts(QWidget* owner, const QString& connect, bool prompting,
                                            const ConnectAttemptFunction& attempt)
{
    ConnectWithPromptsResult outcome;
    CConnectPrompts prompts(owner, connect, prompting);
    if (!prompts.ChooseDataSource())
        return outcome;
    for (;;) {
        const CConnectAttempt::Result result = attempt(prompts.Attempt(), outcome.completed);
        outcome.rc = result.rc;
        outcome.outcome = result.outcome;
        outcome.diagnostics = result.diagnostics;
        if (result.outcome == CConnectAttempt::Outcome::Connected) {
            prompts.Connected();
            return outcome;
        }
        // A failed attempt must not leave a completed string for the caller.
        outcome.completed.clear();
        if (result.outcome == CConnectAttempt::Outcome::Cancelled || !result.credentialsRefused)
            return outcome;
        switch (prompts.AskLogin(result.credentialsText)) {
        case CConnectPrompts::Login::Retry:
            // Leaves only the switch; the loop then tries the new string.
            break;
        case CConnectPrompts::Login::Cancelled:
            outcome.rc = SQL_NO_DATA;
            return outcome;
        case CConnectPrompts::Login::NotAsked:
            return outcome;
        }
    }
}
