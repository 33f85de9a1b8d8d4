#pragma once

#include "AppState.h"
#include "FakeFileOpener.h"
#include "FakeLoginItemService.h"
#include "FakePasteboard.h"
#include "MemoryPreferencesStore.h"
#include "Updater.h"

#include <QObject>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

// A real AppState and Updater for the views, over in-memory platform fakes, a
// temporary ~/.ssh/config and an ssh stand-in whose answer the test chooses.
// Each test creates its own from QML.
class ViewsFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppState* appState READ appState CONSTANT)
    Q_PROPERTY(Updater* updater READ updater CONSTANT)
    // "ok": every remote command succeeds; "refused": ssh reports a refused key.
    Q_PROPERTY(QString sshReply READ sshReply WRITE setSshReply)
    // While held, every ssh call waits, so a connection test stays running.
    Q_PROPERTY(bool sshHeld READ sshHeld WRITE setSshHeld)
    Q_PROPERTY(QString loginItemFailure READ loginItemFailure WRITE setLoginItemFailure)
    Q_PROPERTY(QString clipboardText READ clipboardText)
    Q_PROPERTY(int updateChecks READ updateChecks)
    Q_PROPERTY(QString sshConfigText READ sshConfigText)
    // The files the state asked the desktop to open; `fileOpenFails` makes every open fail.
    Q_PROPERTY(QStringList openedFiles READ openedFiles)
    Q_PROPERTY(bool fileOpenFails READ fileOpenFails WRITE setFileOpenFails)

public:
    explicit ViewsFixture(QObject* parent = nullptr);
    ~ViewsFixture() override;

    AppState* appState() const { return m_state.get(); }
    Updater* updater() const { return m_updater.get(); }
    QString sshReply() const { return m_sshReply; }
    void setSshReply(const QString& reply);
    bool sshHeld() const;
    void setSshHeld(bool held);
    QString loginItemFailure() const { return m_loginItems.failure.value_or(QString()); }
    void setLoginItemFailure(const QString& failure);
    QString clipboardText() const { return m_pasteboard.text; }
    int updateChecks() const { return m_updateChecks; }
    QString sshConfigText() const;
    QStringList openedFiles() const { return m_fileOpener.opened; }
    bool fileOpenFails() const { return m_fileOpener.fails; }
    void setFileOpenFails(bool fails) { m_fileOpener.fails = fails; }

    // Writes Host entries (HostName <alias>.example.net, User dev, Port 2222) and reloads them.
    Q_INVOKABLE void writeHosts(const QStringList& aliases);
    // Writes a file of Host entries like writeHosts() into an included folder that the config
    // pulls in from its first line, reloads the hosts, and returns the file's path.
    Q_INVOKABLE QString writeIncludedHosts(const QString& fileName, const QStringList& aliases);
    // Stores uploads as the history ({remotePath, host, secondsAgo}, newest first) and
    // loads them the way a start does.
    Q_INVOKABLE void storeUploads(const QVariantList& uploads);
    // A small PNG in the fixture's folder; returns its path.
    Q_INVOKABLE QString makeImageFile(const QString& name);
    // Puts a small image on the clipboard, as a screenshot tool does.
    Q_INVOKABLE void copyImage();
    // What the update driver reports when a background check found an update to remind the
    // user of (offered), and when its session ends (not offered).
    Q_INVOKABLE void offerUpdate(bool offered);

private:
    QString path(const QString& name) const;

    QTemporaryDir m_dir;
    MemoryPreferencesStore m_preferences;
    FakePasteboard m_pasteboard;
    FakeLoginItemService m_loginItems;
    FakeFileOpener m_fileOpener;
    QString m_sshReply = QStringLiteral("ok");
    int m_updateChecks = 0;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Updater> m_updater;
};
