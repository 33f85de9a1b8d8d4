/*
 * Runs a real AppState and Updater over in-memory fakes and steers them through files in a
 * temporary folder. The constructor writes shell scripts that take the place of ssh and scp; the
 * ssh one looks beside itself for "hold" and "reply", so setSshHeld() and setSshReply() take
 * effect without touching the uploader. Host changes go into ssh_config and are picked up by
 * reloadHosts(), while a stored history goes into the preferences and is picked up by a further
 * start().
 */
#include "ViewsFixture.h"

#include "LastUpload.h"
#include "SSHUploader.h"
#include "UpdateConfiguration.h"
#include "UpdateUserInterface.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUuid>

#include <chrono>

namespace {

// Answers like ssh would for a reachable host with a home of /home/dev, or with the
// refusal ssh prints for a key the server does not accept. Closing the shared
// connection always succeeds at once.
const char* scpStandIn = "#!/bin/sh\nexit 0\n";

// The -O check stands before the wait, so closing the connection goes through even while calls are
// held. The reply is read after the wait, so a reply changed during a hold applies to the held
// calls too. For a command starting with p() {, sed puts the target of each call on a line of its
// own, tail drops the text before the first one and tr turns line breaks into NULs: ; p 't1'
// '/tmp/' 'a.png' gives /tmp/a.png.
const char* sshStandIn = R"sh(#!/bin/sh
dir=$(dirname "$0")
for arg in "$@"; do
    [ "$arg" = "-O" ] && exit 0
done
while [ -e "$dir/hold" ]; do sleep 0.05; done
if [ "$(cat "$dir/reply")" = "refused" ]; then
    echo "dev@vps: Permission denied (publickey)." >&2
    exit 255
fi
# Files sent under temporary names are then given their own names, each followed by a NUL.
for last; do :; done
case "$last" in
'p() {'*) printf '%s' "$last" | sed "s/; p '[^']*' '\([^']*\)' '\([^']*\)'/\n\1\2/g" | tail -n +2 | tr '\n' '\000'
    exit 0 ;;
esac
echo /home/dev
)sh";

// Answers every prompt at once, so an update session does not wait for a user; a found update is
// put off with RemindMeLater.
class CountingUpdateUserInterface final : public UpdateUserInterface {
public:
    explicit CountingUpdateUserInterface(int* checks)
        : m_checks(checks) {}
    void showChecking(std::function<void()>) override { ++*m_checks; }
    void closeChecking() override {}
    QCoro::Task<> showUpToDate(QString) override { co_return; }
    QCoro::Task<Choice> showUpdateFound(UpdateItem, QString) override { co_return Choice::RemindMeLater; }
    QCoro::Task<> showError(QString) override { co_return; }
    void openDownloadPage(const QUrl&) override {}

private:
    // Points at the fixture's own counter, because the updater owns this object and the fixture
    // reads the count. The counter is declared before the updater there, so it outlives this
    // pointer.
    int* m_checks;
};

QByteArray hostEntries(const QStringList& aliases) {
    QByteArray text;
    for (const QString& alias : aliases)
        text += QStringLiteral("Host %1\n    HostName %1.example.net\n    User dev\n    Port 2222\n\n")
                    .arg(alias)
                    .toUtf8();
    return text;
}

// Replaces the whole file. A failed open aborts the run through qFatal(), since a test without its
// files would fail somewhere less clear.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

} // namespace

ViewsFixture::ViewsFixture(QObject* parent)
    : QObject(parent) {
    writeFile(path(QStringLiteral("ssh")), sshStandIn);
    QFile::setPermissions(path(QStringLiteral("ssh")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(path(QStringLiteral("scp")), scpStandIn);
    QFile::setPermissions(path(QStringLiteral("scp")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Writes the default "ok", so the reply file exists before the first ssh call reads it.
    setSshReply(m_sshReply);
    writeFile(path(QStringLiteral("ssh_config")), {});

    AppState::Collaborators collaborators;
    // The state gets plain pointers to these members. The header declares them before m_state, so
    // they are destroyed after it; keep that order.
    collaborators.preferences = &m_preferences;
    collaborators.pasteboard = &m_pasteboard;
    collaborators.loginItems = &m_loginItems;
    collaborators.fileOpener = &m_fileOpener;
    collaborators.uploader =
        std::make_unique<SSHUploader>(path(QStringLiteral("ssh")), path(QStringLiteral("scp")));
    collaborators.sshConfigPath = path(QStringLiteral("ssh_config"));
    collaborators.outboxFolder = path(QStringLiteral("outbox"));
    m_state = std::make_unique<AppState>(std::move(collaborators));
    m_state->start();

    using namespace std::chrono_literals;
    UpdateConfiguration configuration;
    configuration.feedUrl = QUrl(QStringLiteral("http://127.0.0.1:9/feed.json"));
    configuration.currentVersion = QStringLiteral("0.1.0");
    // A day is far longer than a test run, so neither timer starts a check in the middle of a
    // test.
    configuration.firstCheckDelay = 24h;
    configuration.checkInterval = 24h;
    configuration.timeLimit = 10s;
    configuration.maxFeedBytes = 1 << 20;
    configuration.allowLoopbackHttp = true;
    m_updater = std::make_unique<Updater>(m_preferences, configuration,
                                          std::make_unique<CountingUpdateUserInterface>(&m_updateChecks));
}

// The body runs before any member is destroyed, so the hold file is gone before the state and the
// updater are torn down; the temporary folder, declared first, goes last.
ViewsFixture::~ViewsFixture() {
    // Lets every waiting stand-in finish at once.
    setSshHeld(false);
}

QString ViewsFixture::path(const QString& name) const {
    return m_dir.filePath(name);
}

void ViewsFixture::setSshReply(const QString& reply) {
    m_sshReply = reply;
    writeFile(path(QStringLiteral("reply")), reply.toUtf8());
}

bool ViewsFixture::sshHeld() const {
    return QFile::exists(path(QStringLiteral("hold")));
}

void ViewsFixture::setSshHeld(bool held) {
    if (held)
        writeFile(path(QStringLiteral("hold")), {});
    else
        QFile::remove(path(QStringLiteral("hold")));
}

// An empty string clears the failure; loginItemFailure() turns the missing value back into an
// empty string.
void ViewsFixture::setLoginItemFailure(const QString& failure) {
    m_loginItems.failure = failure.isEmpty() ? std::nullopt : std::optional(failure);
}

QString ViewsFixture::sshConfigText() const {
    QFile file(path(QStringLiteral("ssh_config")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces the whole config, including an Include line from writeIncludedHosts(). The file has to
// be written before the reload that reads it.
void ViewsFixture::writeHosts(const QStringList& aliases) {
    writeFile(path(QStringLiteral("ssh_config")), hostEntries(aliases));
    m_state->reloadHosts();
}

QString ViewsFixture::writeIncludedHosts(const QString& fileName, const QStringList& aliases) {
    QDir().mkpath(path(QStringLiteral("config.d")));
    const QString file = path(QStringLiteral("config.d/") + fileName);
    writeFile(file, hostEntries(aliases));
    // Above every Host line, so that it applies to all hosts and its hosts are listed.
    const QByteArray include = "Include " + path(QStringLiteral("config.d/*")).toUtf8() + '\n';
    const QByteArray config = sshConfigText().toUtf8();
    // The pattern covers every file in config.d, so a second call with another file name needs no
    // second Include line.
    if (!config.startsWith(include))
        writeFile(path(QStringLiteral("ssh_config")), include + config);
    m_state->reloadHosts();
    return file;
}

// Replaces the stored history and keeps the order given. One common "now" keeps the distances
// between uploads exact.
void ViewsFixture::storeUploads(const QVariantList& uploads) {
    QList<LastUpload> list;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QVariant& entry : uploads) {
        const QVariantMap upload = entry.toMap();
        const QString remotePath = upload.value(QStringLiteral("remotePath")).toString();
        // The name is what follows the last slash: /home/dev/a.png gives a.png. A missing host
        // becomes vps, and a missing secondsAgo counts as 0, which dates the upload now.
        list.append(LastUpload{QUuid::createUuid(), remotePath.section(QLatin1Char('/'), -1), remotePath,
                               upload.value(QStringLiteral("host"), QStringLiteral("vps")).toString(),
                               now.addSecs(-upload.value(QStringLiteral("secondsAgo")).toLongLong())});
    }
    m_preferences.setData(QStringLiteral("Ferrywick.recentUploads.v1"), LastUpload::listToJson(list));
    m_state->start();
}

QString ViewsFixture::makeImageFile(const QString& name) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = path(name);
    image.save(file, "PNG");
    return file;
}

void ViewsFixture::copyImage() {
    QFile file(makeImageFile(QStringLiteral("copied.png")));
    file.open(QIODevice::ReadOnly);
    m_pasteboard.copyPng(file.readAll());
}

// Calls the delegate directly, so the reminder can be shown and withdrawn without a feed to read.
void ViewsFixture::offerUpdate(bool offered) {
    GentleUpdaterDelegate& driver = m_updater->driverDelegate();
    if (offered)
        driver.onShowScheduledUpdate();
    else
        driver.onFinishSession();
}
