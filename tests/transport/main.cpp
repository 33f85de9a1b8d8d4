#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

int runRulesTest(int argc, char** argv);
int runRunnerTest(int argc, char** argv);
int runRemoteUploadTest(int argc, char** argv);
int runBatchUploadTest(int argc, char** argv);
int runTransferFaultsTest(int argc, char** argv);
int runCleanupTest(int argc, char** argv);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Control sockets go to a private cache folder instead of the user's own.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

    int failures = 0;
    failures += runRulesTest(argc, argv);
    failures += runRunnerTest(argc, argv);
    failures += runRemoteUploadTest(argc, argv);
    failures += runBatchUploadTest(argc, argv);
    failures += runTransferFaultsTest(argc, argv);
    failures += runCleanupTest(argc, argv);
    return failures;
}
