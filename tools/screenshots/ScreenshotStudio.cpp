/*
 * Drives the real application window through a fixed tour and saves a PNG at each stop. run()
 * chains the steps so that the first failure ends the tour, and later steps build on what earlier
 * ones left behind, such as the selected host and the finished uploads. The ssh calls pass through
 * a script that waits while a gate file exists and then hands over to the local test server's
 * wrapper. Each stop waits for an application state where there is one to wait for, then lets the
 * window settle before the picture is taken.
 */
#include "ScreenshotStudio.h"

#include "AppController.h"
#include "AppState.h"
#include "FakeLoginItemService.h"
#include "FakePasteboard.h"
#include "MemoryPreferencesStore.h"
#include "SSHUploader.h"
#include "SshServer.h"

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <sys/stat.h>

#include <functional>

namespace {

// The hosts the picker and the Hosts page list besides the one that answers.
const QStringList someHosts{QStringLiteral("staging"), QStringLiteral("gpu-box"), QStringLiteral("homelab")};
// With devbox and the three hosts above, these raise the list from four entries to eight for the
// grid view of the picker.
const QStringList moreHosts{QStringLiteral("backup-nas"), QStringLiteral("ci-runner"),
                            QStringLiteral("edge-eu"), QStringLiteral("media-pi")};

// Single quotes keep the shell from expanding anything inside. A quote in the text has to end the
// quoted part, appear inside double quotes and open a new part: a'b becomes 'a'"'"'b'.
QString shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\"'\"'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// True only if the file was opened, took every byte and got its permissions. Empty content counts
// as success, which the gate file relies on.
bool writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size() &&
           file.setPermissions(permissions);
}

} // namespace

ScreenshotStudio::ScreenshotStudio(QDir outputDir, QStringList only)
    : m_outputDir(std::move(outputDir))
    , m_only(std::move(only)) {}

// Paste mode is turned off while the server still runs, and the controller goes before the server
// because its uploader calls the server's wrappers. The controller is null if setUp() failed
// early.
ScreenshotStudio::~ScreenshotStudio() {
    if (m_controller && m_controller->state().isOn())
        m_controller->state().setOn(false);
    m_controller.reset();
    m_server.reset();
}

// Has to run before QApplication is created and before setUp(): writeSshConfig() writes to
// .ssh/config under QDir::home(), which would otherwise be the user's own file. The variables are
// set only once the runtime folder is ready, so a false result leaves the environment as it was.
bool ScreenshotStudio::isolateHome(const QTemporaryDir& home) {
    if (!home.isValid())
        return false;
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    // mkpath() leaves the mode to the umask, but a runtime folder must be open to its owner alone.
    if (!QDir().mkpath(runtime) || ::chmod(QFile::encodeName(runtime).constData(), 0700) != 0)
        return false;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral(".cache"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/state"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    return true;
}

bool ScreenshotStudio::run() {
    // The path "." stands for the output folder itself, which is created with its parents; an
    // existing folder is fine.
    if (!m_outputDir.mkpath(QStringLiteral("."))) {
        m_error = QStringLiteral("Cannot create ") + m_outputDir.path();
        return false;
    }
    return setUp() && shootPastePage() && shootUploads() && shootErrorStatus() && shootHosts() &&
           shootSettingsAndFeedback();
}

// The order matters: the script and the ssh config need the wrapper path, port and user of the
// started server, and the controller needs both files in place before it launches.
bool ScreenshotStudio::setUp() {
    if (!m_workDir.isValid()) {
        m_error = QStringLiteral("No temporary folder.");
        return false;
    }
    m_server = std::make_unique<SshServer>();
    SshServer::Options options;
    // The ssh wrapper reads the server's config rather than the user's, so devbox has to be known
    // there as well as in writeSshConfig().
    options.extraAliases = {QStringLiteral("devbox")};
    if (!m_server->start(options)) {
        m_error = m_server->errorString();
        return false;
    }

    // Every ssh call waits while the gate file exists, which holds the window in its
    // "connecting" state long enough to photograph it.
    m_gatePath = m_workDir.filePath(QStringLiteral("gate"));
    const QString gatedSsh = m_workDir.filePath(QStringLiteral("ssh"));
    // exec puts the real ssh in the shell's place, so its exit status and any signal pass straight
    // through, and "$@" keeps the arguments as they were. Both paths go into one arg() call, so a
    // "%2" inside the first path is not replaced by the second.
    const QByteArray script = QStringLiteral("#!/bin/sh\n"
                                             "while [ -e %1 ]; do sleep 0.05; done\n"
                                             "exec %2 \"$@\"\n")
                                  .arg(shellQuoted(m_gatePath), shellQuoted(m_server->sshWrapper()))
                                  .toUtf8();
    if (!writeFile(gatedSsh, script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !writeSshConfig({})) {
        m_error = QStringLiteral("Cannot write the ssh wrapper or the ssh config.");
        return false;
    }

    AppController::Parts parts;
    parts.preferences = std::make_unique<MemoryPreferencesStore>();
    parts.pasteboard = std::make_unique<FakePasteboard>();
    parts.loginItems = std::make_unique<FakeLoginItemService>();
    // Only ssh goes through the gate; scp is the server's wrapper itself.
    parts.uploader = std::make_unique<SSHUploader>(gatedSsh, m_server->scpWrapper());
    parts.sshConfigPath = QDir::home().filePath(QStringLiteral(".ssh/config"));
    m_controller = std::make_unique<AppController>(std::move(parts));
    m_controller->launch();
    if (!QTest::qWaitForWindowExposed(m_controller->mainWindow())) {
        m_error = QStringLiteral("The main window was never shown.");
        return false;
    }
    // Xvfb starts with the pointer in the middle of the screen, over the window: it would
    // show whatever lies there in its hover state.
    QCursor::setPos(m_controller->mainWindow()->screen(), QPoint(0, 0));
    return true;
}

// Goes from no host to paste mode on. The first picture depends on a fresh preferences store, so
// this step has to come before any host is selected.
bool ScreenshotStudio::shootPastePage() {
    settle();
    if (!shoot(QStringLiteral("paste-no-host")))
        return false;

    state().selectHost(QStringLiteral("devbox"));
    if (!waitFor([this] { return state().readiness(QStringLiteral("devbox")) == ReadinessStatus::ready(); },
                 QStringLiteral("devbox to be ready")))
        return false;
    settle();
    if (!shoot(QStringLiteral("paste-off")))
        return false;

    // The gate must exist before paste mode is turned on, or the connection could be up before the
    // picture is taken.
    if (!writeFile(m_gatePath, {}, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    state().setOn(true);
    settle();
    // The result is kept until the gate is removed. Returning earlier would leave the file in
    // place and every later ssh call waiting.
    const bool connecting = state().isConnecting() && shoot(QStringLiteral("paste-connecting"));
    QFile::remove(m_gatePath);
    if (!connecting)
        return false;

    if (!waitFor([this] { return state().isOn(); }, QStringLiteral("paste mode to turn on")))
        return false;
    settle();
    return shoot(QStringLiteral("paste-on"));
}

// Uploads in two batches, because the view for a first success appears only with an empty history
// and gives way to the normal window afterwards.
bool ScreenshotStudio::shootUploads() {
    QStringList firstFiles;
    if (!writeUploadFiles({QStringLiteral("screenshot-20250612-091504.png"),
                           QStringLiteral("screenshot-20250612-093122.png"),
                           QStringLiteral("build-failure.png")},
                          &firstFiles))
        return false;
    state().uploadDroppedFiles(firstFiles);
    if (!waitFor([this] { return state().showFirstSuccess(); }, QStringLiteral("the first upload")))
        return false;
    settle();
    if (!shoot(QStringLiteral("first-success")))
        return false;
    // The count alone is not enough: the first-success view may still be showing when the third
    // upload arrives, and the next picture is of the normal window.
    if (!waitFor([this] { return state().recentUploads().size() == 3 && !state().showFirstSuccess(); },
                 QStringLiteral("three uploads")))
        return false;
    settle();
    if (!shoot(QStringLiteral("main-window")))
        return false;

    QStringList moreFiles;
    if (!writeUploadFiles({QStringLiteral("screenshot-20250612-101730.png"),
                           QStringLiteral("screenshot-20250612-104455.png"), QStringLiteral("diagram.png"),
                           QStringLiteral("screenshot-20250612-110208.png")},
                          &moreFiles))
        return false;
    state().uploadDroppedFiles(moreFiles);
    // Three uploads from the first batch and four from this one.
    if (!waitFor([this] { return state().recentUploads().size() == 7; }, QStringLiteral("seven uploads")))
        return false;
    settle();
    if (!shoot(QStringLiteral("paste-recent-tray")))
        return false;

    state().openPanel(QStringLiteral("recentUploads"));
    settle();
    // The result is kept so that the panel is closed whether or not the picture could be saved.
    const bool ok = shoot(QStringLiteral("recent-uploads-panel"));
    state().closePanel();
    return ok;
}

bool ScreenshotStudio::shootErrorStatus() {
    // "staging" is only in the user's config, not in the one the ssh wrapper reads, so the
    // connection test fails the way an unknown host name does.
    state().setOn(false);
    state().selectHost(QStringLiteral("staging"));
    state().setOn(true);
    if (!waitFor([this] { return !state().isConnecting() && state().statusKind() == StatusKind::error; },
                 QStringLiteral("the failed connection")))
        return false;
    settle();
    if (!shoot(QStringLiteral("paste-error")))
        return false;
    // The pointer on the failed badge shows why the host is not ready.
    if (QQuickItem* badge = m_controller->mainWindow()->contentItem()->findChild<QQuickItem*>(
            QStringLiteral("readinessBadge"))) {
        // mapToScene() gives a point within the window and mapToGlobal() turns it into the screen
        // position that QCursor takes. A 20 by 20 badge at (100, 40) in the window has its centre
        // at (110, 50).
        const QPointF centre = badge->mapToScene(QPointF(badge->width() / 2, badge->height() / 2));
        QCursor::setPos(m_controller->mainWindow()->screen(),
                        m_controller->mainWindow()->mapToGlobal(centre.toPoint()));
        settle();
        const bool shot = shoot(QStringLiteral("paste-error-badge"));
        // The pointer goes back to the corner before the result is checked, so no later picture
        // shows an item in its hover state.
        QCursor::setPos(m_controller->mainWindow()->screen(), QPoint(0, 0));
        if (!shot)
            return false;
    }

    // Puts devbox and paste mode back, so the steps that follow start from a working connection
    // instead of the failed one.
    state().selectHost(QStringLiteral("devbox"));
    state().setOn(true);
    return waitFor([this] { return state().isOn(); }, QStringLiteral("paste mode to turn on again"));
}

// Takes the hosts page first and then the panels over the paste page. The picker is taken twice,
// with four hosts and with eight, to show both of its layouts.
bool ScreenshotStudio::shootHosts() {
    state().setSelectedPage(AppPage::hosts);
    settle();
    if (!shoot(QStringLiteral("hosts")))
        return false;

    state().setSelectedPage(AppPage::paste);
    state().openPanel(QStringLiteral("hostPicker"));
    settle();
    if (!shoot(QStringLiteral("host-picker-list")))
        return false;

    state().openPanel(QStringLiteral("addHost"));
    settle();
    if (!shoot(QStringLiteral("host-editor-add")))
        return false;

    state().openPanel(QStringLiteral("editHost"), QStringLiteral("devbox"));
    settle();
    if (!shoot(QStringLiteral("host-editor-edit")))
        return false;

    // The confirmation only: Escape leaves the entry in place.
    if (!press(QStringLiteral("deleteButton")))
        return false;
    settle();
    if (!shoot(QStringLiteral("host-delete-dialog")))
        return false;
    QTest::keyClick(m_controller->mainWindow(), Qt::Key_Escape);
    settle();

    state().closePanel();
    // The file is rewritten on disk first; the picker shows the longer list only after
    // reloadHosts() has read it.
    if (!writeSshConfig(moreHosts))
        return false;
    state().reloadHosts();
    state().openPanel(QStringLiteral("hostPicker"));
    settle();
    const bool ok = shoot(QStringLiteral("host-picker-grid"));
    state().closePanel();
    return ok;
}

bool ScreenshotStudio::shootSettingsAndFeedback() {
    state().testConnection();
    // Not testing is also true before a test has begun, so the message is what shows that a result
    // has arrived.
    if (!waitFor([this] { return !state().isTestingConnection() && !state().testResult().message.isEmpty(); },
                 QStringLiteral("the connection test")))
        return false;
    // The screenshot folder as a user sets it, not the studio's temporary home.
    state().setSettingsField(QStringLiteral("screenshotFolder"), QStringLiteral("~/Pictures/Screenshots"));
    state().setSettingsField(QStringLiteral("monitorScreenshots"), true);
    state().setSelectedPage(AppPage::settings);
    settle();
    if (!shoot(QStringLiteral("settings")))
        return false;

    state().setSelectedPage(AppPage::feedback);
    settle();
    return shoot(QStringLiteral("feedback"));
}

// Rewrites the whole config, with devbox first, then the fixed hosts, then the extra ones. The
// server must already be started, since its port and user go into the devbox entry. The folder and
// the file are limited to their owner, as ssh expects.
bool ScreenshotStudio::writeSshConfig(const QStringList& extraHosts) {
    const QDir home = QDir::home();
    if (!home.mkpath(QStringLiteral(".ssh")) ||
        !QFile::setPermissions(home.filePath(QStringLiteral(".ssh")),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    QString config = QStringLiteral("Host devbox\n    HostName 127.0.0.1\n    Port %1\n    User %2\n\n")
                         .arg(m_server->port())
                         .arg(m_server->remoteUser());
    for (const QString& host : someHosts + extraHosts)
        config += QStringLiteral("Host %1\n    HostName %1.example.net\n\n").arg(host);
    return writeFile(home.filePath(QStringLiteral(".ssh/config")), config.toUtf8(),
                     QFile::ReadOwner | QFile::WriteOwner);
}

// Appends to the list without clearing it, so each caller passes an empty one. After a failure it
// holds the files written so far.
bool ScreenshotStudio::writeUploadFiles(const QStringList& names, QStringList* paths) {
    const QDir uploads(m_workDir.filePath(QStringLiteral("uploads")));
    if (!uploads.mkpath(QStringLiteral("."))) {
        m_error = QStringLiteral("Cannot create the folder of files to upload.");
        return false;
    }
    for (const QString& name : names) {
        QImage image(48, 32, QImage::Format_RGB32);
        // The hue comes from the name, so that thumbnails can be told apart: a hash of 1000 gives
        // 1000 % 360 = 280. The hash is unsigned, which keeps the hue within 0 to 359.
        image.fill(QColor::fromHsv(int(qHash(name) % 360), 120, 200));
        const QString path = uploads.filePath(name);
        if (!image.save(path, "PNG")) {
            m_error = QStringLiteral("Cannot write ") + path;
            return false;
        }
        paths->append(path);
    }
    return true;
}

// The event loop keeps running between checks, so the application can reach the state waited for.
// A timeout puts the status line into the error, which often tells why the state was not reached.
bool ScreenshotStudio::waitFor(const std::function<bool()>& condition, const QString& what, int timeoutMs) {
    if (QTest::qWaitFor(condition, timeoutMs))
        return true;
    m_error = QStringLiteral("Timed out waiting for %1; the status line reads \"%2\".")
                  .arg(what, state().statusText());
    return false;
}

// For changes that have no state to wait for, such as animations. qWait() keeps handling events,
// where a plain sleep would freeze the window.
void ScreenshotStudio::settle() {
    QTest::qWait(900);
}

// Searches depth first from the window's content item and takes the first item with that name. It
// then invokes "clicked" directly instead of sending a mouse event, so the button's position on
// the screen does not matter.
bool ScreenshotStudio::press(const QString& objectName) {
    // Items a Loader made are children in the item tree, not always in the object tree.
    const std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == objectName)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child))
                return found;
        return nullptr;
    };
    QObject* button = find(m_controller->mainWindow()->contentItem());
    if (!button || !QMetaObject::invokeMethod(button, "clicked")) {
        m_error = QStringLiteral("No button %1 to press.").arg(objectName);
        return false;
    }
    return true;
}

// A name that was not asked for counts as success, so the tour goes on and still reaches the
// states that later pictures need. Asking only for "settings" runs every step and saves one file.
bool ScreenshotStudio::shoot(const QString& name) {
    if (!m_only.isEmpty() && !m_only.contains(name))
        return true;
    // RGB888 has no alpha channel, so the saved picture is opaque.
    const QImage image = m_controller->mainWindow()->grabWindow().convertToFormat(QImage::Format_RGB888);
    const QString path = m_outputDir.filePath(name + QStringLiteral(".png"));
    QImageWriter writer(path, "png");
    // Qt's PNG writer maps quality 0 to the strongest compression; the pixels stay exact.
    writer.setQuality(0);
    if (image.isNull() || !writer.write(image)) {
        m_error = QStringLiteral("Cannot save %1: %2").arg(path, writer.errorString());
        return false;
    }
    // Added only after a successful write, so written() lists no file that failed to save.
    m_written << path;
    return true;
}

// Usable only once setUp() has made the controller; before that there is nothing to refer to.
AppState& ScreenshotStudio::state() {
    return m_controller->state();
}
