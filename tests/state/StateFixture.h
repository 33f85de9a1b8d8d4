#pragma once

#include "AppState.h"
#include "FakeLoginItemService.h"
#include "MemoryPreferencesStore.h"
#include "Pasteboard.h"
#include "SSHUploader.h"
#include "SshServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A temporary HOME and XDG folders for the whole test process, so nothing of the real
// user is read or written.
inline void useTemporaryHome(const QTemporaryDir& dir) {
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (dir.path() + "/.cache").toUtf8());
    qputenv("XDG_STATE_HOME", (dir.path() + "/.local/state").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (dir.path() + "/run").toUtf8());
    QDir().mkpath(dir.path() + "/run");
    QFile::setPermissions(dir.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// An AppState over in-memory fakes, talking to `server` (when given) through its wrappers.
struct StateUnderTest {
    MemoryPreferencesStore preferences;
    // Where the state keeps its preferences: the in-memory store unless a test points it at
    // another one before create().
    PreferencesStore* store = &preferences;
    FakeLoginItemService loginItems;
    // Waiting images of this state alone, kept across a restart.
    QTemporaryDir outbox;
    std::unique_ptr<AppState> state;

    StateUnderTest(Pasteboard& pasteboard, const SshServer* server, const QString& sshConfigPath) {
        create(pasteboard, server, sshConfigPath);
    }

    // A new AppState over the same stored preferences: a restart.
    void create(Pasteboard& pasteboard, const SshServer* server, const QString& sshConfigPath) {
        create(pasteboard,
               server ? std::make_unique<SSHUploader>(server->sshWrapper(), server->scpWrapper()) : nullptr,
               sshConfigPath);
    }

    void create(Pasteboard& pasteboard, std::unique_ptr<SSHUploader> uploader, const QString& sshConfigPath) {
        state.reset();
        AppState::Collaborators c;
        c.preferences = store;
        c.pasteboard = &pasteboard;
        c.loginItems = &loginItems;
        c.uploader = std::move(uploader);
        c.sshConfigPath = sshConfigPath;
        c.outboxFolder = outbox.filePath(QStringLiteral("outbox"));
        state = std::make_unique<AppState>(std::move(c));
    }
};
