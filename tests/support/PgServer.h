#pragma once
// A PostgreSQL 15 server of a test's own, in a temporary folder, on a free local port, with a
// user and a password: started by the test, stopped (or killed) by it, gone at the end. The
// tests run as root and PostgreSQL refuses root: the server runs as the "postgres" user (made by
// Debian's package), or as "nobody". Where it cannot start, reason() says why and the test skips.

#include <QString>
#include <QTemporaryDir>

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Makes the cluster and starts it; false (with reason()) when it cannot.
    bool start();
    bool restart();
    // A fast shutdown, or an immediate one (connections cut as by a crash).
    void stop(bool immediate = false);
    bool running() const;
    QString reason() const { return why; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return portNumber; }
    QString user() const { return QStringLiteral("kv"); }
    QString password() const { return QStringLiteral("kv-secret-42"); }
    QString database() const { return QStringLiteral("team"); }
    // postgresql://kv:kv-secret-42@127.0.0.1:PORT/team
    QString url(const QString &password = QString()) const;
    // Runs SQL with psql as the server's user; false when it failed. out receives what it printed.
    bool psql(const QString &sql, QString *out = nullptr, const QString &database = QString()) const;

private:
    bool run(const QStringList &command, QString *out = nullptr) const;
    QTemporaryDir dir;
    QString account;
    QString bin;
    int portNumber = 0;
    bool made = false;
    QString why;
};
