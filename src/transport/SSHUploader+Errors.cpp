#include "SSHUploader.h"

#include "Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

struct Rule {
    enum class Kind { fixed, tailscaleApproval, timeLimit };
    Kind kind;
    QStringList patterns;
    QString message;
    // When set, the output must also contain this.
    QString alsoNeeds = {};
};

using enum Rule::Kind;

// The approval-login host of Tailscale, which its SSH check prints as part of the link.
const QString tailscaleLoginHost = QStringLiteral("login.tailscale.com");

// Ordered: the first matching rule wins, so where causes overlap the more specific comes first.
const QList<Rule>& rules() {
    static const QList<Rule> table{
        {fixed,
         {"unix_listener", "mux_client", "control socket", "controlpath"},
         "Local SSH connection setup failed. Please try again."},
        {fixed,
         {"remote host identification has changed", "possible dns spoofing"},
         "The host key changed since you last connected. If you trust this host, run ssh-keygen -R for it in "
         "Terminal, then reconnect."},
        {fixed,
         {"host key verification failed"},
         "Host key verification failed. Try connecting once in Terminal with ssh."},
        {tailscaleApproval, {"tailscale ssh requires an additional check", tailscaleLoginHost}, {}},
        // What the server says of the upload folder and its disk comes before the
        // authentication rule, whose "permission denied" it shares. OpenSSH 9's own texts:
        //   sftp and scp:  dest open "…": Permission denied / No such file or directory
        //                  write remote "…": Failure          (a full disk or quota)
        //   scp -O:        scp: /…: Permission denied / No space left on device
        //   mkdir:         mkdir: cannot create directory '…': Permission denied / No space left …
        {fixed,
         {"no space left", "write remote", "disk quota exceeded"},
         "The remote disk is full. Free up space on the server, then try again."},
        {fixed, {"cannot create directory"}, "The remote upload directory is not writable."},
        {fixed, {"dest open", "scp: /"}, "The remote upload directory is not writable.", "permission denied"},
        {fixed,
         {"dest open", "scp: /"},
         "Could not create the remote upload folder.",
         "no such file or directory"},
        {fixed,
         {"permission denied", "publickey"},
         "SSH authentication failed. Confirm your key or agent works in Terminal."},
        {fixed, {"connection refused"}, "Connection refused. Check the host and SSH port."},
        {fixed,
         {"no route", "could not resolve", "name or service not known"},
         "Could not reach that SSH host. Check the hostname or network."},
        {fixed, {"timed out", "operation timed out"}, "SSH connection timed out."},
        {timeLimit, {}, "SSH command timed out."},
        {fixed,
         {"too many authentication failures"},
         "The server rejected too many keys. Add IdentitiesOnly yes for this host in ~/.ssh/config."},
        {fixed,
         {"kex_exchange_identification", "connection closed by remote host"},
         "The server closed the connection. It may be blocking your IP (firewall/fail2ban) or not running "
         "SSH on "
         "this port."},
        {fixed, {"missing operand"}, "Could not create the remote upload folder."},
        {fixed, {"not writable", "read-only file system"}, "The remote upload directory is not writable."},
        {fixed,
         {"subsystem", "protocol", "expand-path"},
         "SFTP upload failed. Check that the server supports SFTP."},
        {fixed,
         {"connection reset", "connection lost", "broken pipe", "client_loop"},
         "The SSH connection dropped. Check your network or VPN (e.g. Tailscale), then try again."},
    };
    return table;
}

QString firstLine(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    const QStringList lines = text.split(lineBreak, Qt::SkipEmptyParts);
    return lines.isEmpty() ? QStringLiteral("No error output.") : lines.first();
}

QString tailscaleMessage(const QString& text) {
    if (const auto url = Text::firstURL(text))
        return QStringLiteral("Tailscale SSH needs approval: ") + *url;
    return QStringLiteral(
        "Tailscale SSH needs approval. Connect to this host once in Terminal and approve the "
        "login request.");
}

} // namespace

QString SSHUploader::mapError(int status, const QString& output) {
    const QString low = output.toLower();
    for (const Rule& rule : rules()) {
        const bool matches =
            rule.kind == timeLimit
                ? status == ProcessResult::timedOutStatus
                : std::any_of(rule.patterns.begin(), rule.patterns.end(),
                              [&](const QString& pattern) { return low.contains(pattern); }) &&
                      (rule.alsoNeeds.isEmpty() || low.contains(rule.alsoNeeds));
        if (!matches)
            continue;
        return rule.kind == tailscaleApproval ? tailscaleMessage(output) : rule.message;
    }
    return QStringLiteral("SSH error (code ") + QString::number(status) + QStringLiteral("): ") +
           firstLine(output);
}
