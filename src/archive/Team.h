#pragma once
// The team archive: each laptop's measurement archive shared through a PostgreSQL server that
// the company runs, each laptop working offline on its own archive between synchronisations.
//
// Entries never change once made and are named by their SHA-256, arrivals by a uid of their
// own: a synchronisation sends what the server lacks and fetches what the laptop lacks, in
// batches, each batch one transaction on both sides. Whatever stops it (Cancel, a lost network,
// the program killed), the next run completes it, and a run with nothing new changes nothing.
// A deletion travels as a dated mark: the later of two decisions about an entry wins.
//
// The server's connection is kept in "team.stg" beside st.stg; a password never is (libpq's
// password file, or the user types it once per run).

#include "archive/Archive.h"

#include <QString>
#include <atomic>
#include <functional>

namespace Team {

// The schema this program makes on a server. A server of a higher version is refused.
constexpr int kServerSchemaVersion = 1;
// Entries per batch: one transaction on each side.
constexpr int kBatch = 100;

struct Settings {
    QString host;
    QString port = QStringLiteral("5432");
    QString database;
    QString user;
    QString tls = QStringLiteral("prefer");   // libpq's sslmode: disable, prefer, require, verify-full
    QString technician;   // whose measurements these are

    bool hasServer() const { return !host.isEmpty() && !database.isEmpty(); }
};

// "team.stg" in the program folder.
QString settingsPath();
// The settings, or the defaults when there is no file (not a failure).
Settings readSettings(const QString &path = settingsPath());
// Written whole or not at all: 0, Err::UnableToOpenFile or Err::WriteFailed.
int writeSettings(const Settings &s, const QString &path = settingsPath());
// libpq's TLS modes offered in the window.
QStringList tlsModes();

// "postgresql://user:password@host:5432/dbname?sslmode=require" into settings and a password.
// False when the text is no such URI.
bool parseUrl(const QString &url, Settings &s, QString &password);

// The name this computer goes by in the arrivals it archives.
QString machineName();

struct Counts {
    int sent = 0;   // entries sent to the server
    int fetched = 0;   // entries fetched from it
    // Entries of the server known to it only as imported files whose bytes the viewers refuse:
    // not taken, and not in the way of the rest (the server's next synchronisation offers them
    // again).
    int refused = 0;
    int arrivalsSent = 0, arrivalsFetched = 0;
    int marksSent = 0, marksFetched = 0;
};

struct SyncResult {
    int code = 0;   // 0, Err::UserBreak, or a failure code (detail says more)
    QString detail;
    Counts counts;
};

// Synchronises the archive with the server. progress(done, total) after each batch. The local
// archive holds every batch received whole; a failure leaves it as the last batch left it.
SyncResult synchronise(const Settings &s, const QString &password, const std::function<void(int, int)> &progress,
                       const std::atomic<bool> *cancel, const QString &archivePath = Archive::defaultPath());

// Connects and checks the server's schema without changing anything: 0 or a failure code.
int testConnection(const Settings &s, const QString &password, QString &detail);

// "N sent, M fetched" in the current language.
QString countsText(const Counts &c);
// The last synchronisation recorded in the archive ("2026-12-08 18:30: 12 sent, 3 fetched"), or
// an empty text.
QString lastSynchronisation(const QString &archivePath = Archive::defaultPath());
// The message of a failure code with its detail.
QString failureText(int code, const QString &detail);

}   // namespace Team
