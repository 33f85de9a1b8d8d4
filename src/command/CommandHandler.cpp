/*
 * Turns each request into calls on AppState and answers once their outcome is known. handle()
 * picks the method; turnOn(), upload() and retry() are coroutines that wait in connectionSettled()
 * for a connection attempt to end, while the other commands answer straight away. The state is
 * held by a weak pointer because it can be destroyed while a coroutine is suspended, so it is
 * checked after a wait before it is used again. The coroutines also use the handler itself, which
 * therefore has to outlive them.
 */
#include "CommandHandler.h"

#include "AppState.h"

#include <QCoroSignal>
#include <QFileInfo>

namespace {

const QString stateGone = QStringLiteral("Ferrywick is quitting.");

} // namespace

CommandHandler::CommandHandler(AppState& state)
    : m_state(&state) {}

// The request is taken by value so that it lives in the coroutine's frame; a reference could
// dangle after the first suspension. The same goes for the host and the files below.
QCoro::Task<InstanceReply> CommandHandler::handle(InstanceRequest request) {
    if (!m_state)
        co_return InstanceReply::failure(stateGone);
    // Starting from success lets activate answer ok without a step of its own.
    InstanceReply reply = InstanceReply::success();
    switch (request.command) {
    case InstanceRequest::Command::on:
        reply = co_await turnOn(request.host);
        break;
    case InstanceRequest::Command::off:
        reply = turnOff();
        break;
    case InstanceRequest::Command::toggle:
        // As the power button: a connection still being tried counts as on.
        if (m_state->isOn() || m_state->isConnecting())
            reply = turnOff();
        else
            reply = co_await turnOn(QString());
        break;
    case InstanceRequest::Command::upload:
        reply = co_await upload(request.files);
        break;
    case InstanceRequest::Command::status:
        reply.status = status();
        break;
    case InstanceRequest::Command::copyLast:
        reply = copyLast();
        break;
    case InstanceRequest::Command::retry:
        reply = co_await retry();
        break;
    case InstanceRequest::Command::activate:
        break;
    }
    co_return reply;
}

InstanceReply::Status CommandHandler::status() const {
    // Needs a living state, which handle() has checked. The values fill Status in the order its
    // fields are declared, and several neighbours are strings, so a swapped pair would still
    // compile.
    const std::optional<LastUpload>& last = m_state->lastUpload();
    return {m_state->settings().host.trimmed(),  m_state->isOn(),          toName(m_state->connectionPhase()),
            last ? last->remotePath : QString(), m_state->statusText(),    toName(m_state->statusKind()),
            m_state->failedUploadCount(),        m_state->watchedFolder(), m_state->watchedFolderExists()};
}

QCoro::Task<InstanceReply> CommandHandler::turnOn(QString host) {
    // An empty host keeps the current one, and naming the current one again skips the lookup.
    if (!host.isEmpty() && host != m_state->settings().host.trimmed()) {
        // The picker offers only the hosts of the config and of the files it includes; so
        // does the command.
        m_state->reloadHosts();
        if (!m_state->hasHost(host))
            co_return InstanceReply::failure(
                QStringLiteral("There is no host \u201c%1\u201d in your SSH config.").arg(host));
        // Chosen before paste mode is switched on below, so that it comes on for the new host.
        m_state->selectHost(host);
    }
    // When it is on or being tried already, there is nothing to switch and only the wait remains.
    if (!m_state->isOn() && !m_state->isConnecting())
        m_state->setOn(true);
    const bool settled = co_await connectionSettled();
    if (!settled)
        co_return InstanceReply::failure(stateGone);
    // Once the attempt has ended, being on is the test of success; otherwise the status text is
    // passed on as the reason.
    if (m_state->isOn())
        co_return InstanceReply::success();
    co_return InstanceReply::failure(m_state->statusText());
}

InstanceReply CommandHandler::turnOff() {
    m_state->setOn(false);
    return InstanceReply::success();
}

QCoro::Task<InstanceReply> CommandHandler::upload(QStringList files) {
    // A program just started by this command may still be turning paste mode back on.
    const bool settled = co_await connectionSettled();
    if (!settled)
        co_return InstanceReply::failure(stateGone);
    if (m_state->settings().host.trimmed().isEmpty())
        co_return InstanceReply::failure(QStringLiteral("Pick an SSH host first."));

    InstanceReply reply = InstanceReply::success();
    // accepted holds the files worth sending, and positions the index each has in reply.files.
    // With a, a missing b, and c, accepted is a and c and positions is 0 and 2, so the second
    // outcome lands in the third entry.
    QStringList accepted;
    QList<qsizetype> positions;
    for (const QString& file : std::as_const(files)) {
        const QFileInfo info(file);
        QString refusal;
        if (!info.exists())
            refusal = QStringLiteral("No such file.");
        else if (info.isDir())
            refusal = QStringLiteral("Folders can't be uploaded.");
        else if (!info.isReadable())
            refusal = QStringLiteral("The file can't be read.");
        if (refusal.isEmpty()) {
            // Taken before the append below, so the present size is the index this file is about
            // to get.
            positions.append(reply.files.size());
            accepted.append(file);
        }
        // Refused files get an entry too, which keeps the reply in the order of the request.
        reply.files.append({file, QString(), refusal});
    }
    QStringList sent;
    if (!accepted.isEmpty()) {
        // One transfer session for all of them, ending with the same summary as a drop.
        const QList<UploadOutcome> outcomes = co_await m_state->uploadFilesWithSummary(accepted, 0);
        // The state may have gone during the transfer, so the outcomes are dropped and the command
        // is told why.
        if (!m_state)
            co_return InstanceReply::failure(stateGone);
        // Relies on the outcomes coming in the order of accepted and being no more than its files.
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            InstanceReply::FileResult& result = reply.files[positions.at(i)];
            const UploadOutcome& outcome = outcomes.at(i);
            if (outcome.kind == UploadOutcome::Kind::uploaded) {
                result.remotePath = outcome.remotePath;
                sent.append(outcome.remotePath);
            } else if (outcome.kind == UploadOutcome::Kind::failed) {
                result.error = outcome.error;
            } else {
                result.error = QStringLiteral("The same file is already being uploaded.");
            }
        }
    }
    // All or nothing: with two of three files sent, 2 is not 3 and the reply is not ok, though the
    // two paths are in it. The reasons stand with the files, so message stays empty.
    reply.ok = sent.size() == files.size();
    co_return reply;
}

QCoro::Task<InstanceReply> CommandHandler::retry() {
    const bool settled = co_await connectionSettled();
    if (!settled)
        co_return InstanceReply::failure(stateGone);
    const QList<UploadOutcome> outcomes = co_await m_state->retryFailedUploadsNow();
    if (!m_state)
        co_return InstanceReply::failure(stateGone);
    // False for an empty list, so when nothing was sent the status kind alone decides below.
    const bool failed = std::any_of(outcomes.begin(), outcomes.end(), [](const UploadOutcome& outcome) {
        return outcome.kind == UploadOutcome::Kind::failed;
    });
    if (failed || m_state->statusKind() == StatusKind::error)
        co_return InstanceReply::failure(m_state->statusText());
    InstanceReply reply = InstanceReply::success();
    reply.message = m_state->statusText();
    co_return reply;
}

InstanceReply CommandHandler::copyLast() {
    // A copy made before the call below, so the path in the reply does not depend on what that
    // call does to the state.
    const std::optional<LastUpload> last = m_state->lastUpload();
    // Also when there is none: the window's status line says so, as for the tray item.
    if (!m_state->copyLastRemotePath() || !last)
        return InstanceReply::failure(m_state->statusText());
    InstanceReply reply = InstanceReply::success();
    reply.remotePath = last->remotePath;
    return reply;
}

QCoro::Task<bool> CommandHandler::connectionSettled() {
    // A loop because the signal tells of a change and not of its direction, and because the state
    // may be gone by then. When nothing is being tried, it ends without waiting.
    while (m_state && m_state->isConnecting())
        co_await qCoro(m_state.data(), &AppState::isConnectingChanged);
    co_return !m_state.isNull();
}
