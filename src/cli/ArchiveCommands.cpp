// kelvatrone-cli archive ...: the measurement archive from a terminal, with the archive window's
// texts: the list of entries, one entry, imports, the original file of an entry, a site's history,
// the before/after comparison and the integrity check.

#include "cli/Cli.h"

#include "app/Files.h"
#include "app/StringTable.h"
#include "archive/Capture.h"
#include "archive/Team.h"
#include "archive/Views.h"
#include "datalogger/LoggerCsv.h"
#include "link/ErrorCodes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

namespace Row {
constexpr int ArchiveWhole = 376;   // "The archive is whole: %1 entries"
constexpr int ImportCounts = 355;   // "%1 added, %2 already archived, %3 not imported"
constexpr int Importing = 356;   // "Importing %1 of %2"
constexpr int NotImported = 357;   // "Not imported:"
constexpr int Purged = 384;   // "%1 deleted entries dropped after 30 days"
constexpr int Restored = 385;   // "Entry %1 restored"
constexpr int Deleted = 382;   // "Deleted"
constexpr int Received = 388;   // "received"
constexpr int Imported = 389;   // "imported"
constexpr int Saved = 390;   // "saved"
constexpr int SavedFrom = 391;   // "saved from entry %1"
constexpr int Slot = 392;   // "slot %1"
}   // namespace Row

const QString kCommand = QStringLiteral("archive");

const char kUsage[] =
    "archive list|show|import|export|history|compare|delete|restore|check|sync ...\n"
    "    archive list [--location TEXT] [--family tv|modem] [--since YYYY-MM-DD] [--until YYYY-MM-DD] [--deleted] [--csv]\n"
    "    archive show ID\n"
    "    archive import PATH...\n"
    "    archive export ID OUT\n"
    "    archive history LOCATION [--csv OUT]\n"
    "    archive compare ID1 ID2 [--limit DB] [--csv OUT]\n"
    "    archive delete ID | archive restore ID\n"
    "    archive check\n"
    "    archive sync [--server postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE]";

int usage()
{
    return Cli::usage(kCommand);
}

// Opens the workspace's archive, saying so when a damaged one was set aside on the way.
int openStore(Archive::Store &store, Archive::Check check)
{
    const int r = store.open(Archive::defaultPath(), check);
    if (!store.setAsidePath().isEmpty())
        Cli::err(Archive::setAsideText(store.setAsidePath()));
    if (r != 0)
        return Cli::failText(Archive::failureText(r, store.detail()));
    return 0;
}

int storeFailure(Archive::Store &store, int code)
{
    if (code == Err::NoSuchEntry || code == Err::NotTvEntry)
        return Cli::fail(code);
    return Cli::failText(Archive::failureText(code, store.detail()));
}

bool readId(const QString &text, qint64 &id)
{
    bool ok = false;
    id = text.toLongLong(&ok);
    return ok && id > 0;
}

bool readDate(const QString &text, QDate &date)
{
    date = QDate::fromString(text, Qt::ISODate);
    return date.isValid();
}

// A CSV file written whole or not at all; "-" is standard output.
int writeCsv(const QString &out, const QByteArray &csv)
{
    if (out == QLatin1String("-")) {
        std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    return Cli::fail(writeBytesAtomicallyCode(Cli::argPath(out), csv));
}

int runList(const QStringList &args)
{
    QStringList positional;
    QMap<QString, QString> o;
    if (!Cli::splitArgs(args,
                        {QStringLiteral("--location"), QStringLiteral("--family"), QStringLiteral("--since"),
                         QStringLiteral("--until")},
                        {QStringLiteral("--csv"), QStringLiteral("--deleted")}, positional, o)
        || !positional.isEmpty())
        return usage();
    Archive::Filter f;
    f.location = o.value(QStringLiteral("--location"));
    f.deleted = o.contains(QStringLiteral("--deleted"));
    const QString family = o.value(QStringLiteral("--family"));
    if (family == QLatin1String("tv"))
        f.family = int(LoggerFamily::Tv);
    else if (family == QLatin1String("modem"))
        f.family = int(LoggerFamily::Modem);
    else if (!family.isEmpty())
        return usage();
    if ((o.contains(QStringLiteral("--since")) && !readDate(o.value(QStringLiteral("--since")), f.since))
        || (o.contains(QStringLiteral("--until")) && !readDate(o.value(QStringLiteral("--until")), f.until))) {
        Cli::err(QStringLiteral("archive list: a date is written YYYY-MM-DD"));
        return 2;
    }

    Archive::Store store;
    if (openStore(store, Archive::Check::Quick) != 0)
        return 1;
    if (const int purged = store.purge(); purged > 0)
        Cli::err(StringTable::text(Row::Purged).arg(purged));
    QList<Archive::Summary> entries;
    if (const int r = store.list(f, entries); r != 0)
        return storeFailure(store, r);

    QStringList columns = Archive::listColumns();
    if (f.deleted)
        columns << StringTable::text(Row::Deleted);
    QList<QStringList> rows;
    for (const Archive::Summary &s : std::as_const(entries)) {
        QStringList cells = Archive::listCells(s);
        if (f.deleted)
            cells << Archive::localTime(s.deletedAt);
        rows << cells;
    }
    if (o.contains(QStringLiteral("--csv"))) {
        QByteArray csv = LoggerCsv::row(columns);
        for (const QStringList &r : std::as_const(rows))
            csv += LoggerCsv::row(r);
        return writeCsv(QStringLiteral("-"), csv);
    }
    for (const QString &line : Archive::textTable(columns, rows))
        Cli::out(line);
    return 0;
}

int runShow(const QStringList &args)
{
    qint64 id = 0;
    if (args.size() != 1 || !readId(args.at(0), id))
        return usage();
    Archive::Store store;
    if (openStore(store, Archive::Check::Quick) != 0)
        return 1;
    Archive::Entry e;
    if (const int r = store.entry(id, e); r != 0)
        return storeFailure(store, r);
    const QStringList columns = Archive::listColumns();
    const QStringList cells = Archive::listCells(e.summary);
    for (int i = 0; i < columns.size(); ++i)
        if (!cells.at(i).isEmpty())
            Cli::out(QStringLiteral("%1: %2").arg(columns.at(i), cells.at(i)));
    Cli::out(QStringLiteral("SHA-256: %1").arg(e.summary.sha256));
    if (!e.summary.deletedAt.isEmpty())
        Cli::out(
            QStringLiteral("%1: %2").arg(StringTable::text(Row::Deleted), Archive::localTime(e.summary.deletedAt)));
    if (e.summary.parentId > 0)
        Cli::out(StringTable::text(Row::SavedFrom).arg(e.summary.parentId));
    static const int origins[] = {Row::Received, Row::Imported, Row::Saved};
    for (const Archive::Arrival &a : std::as_const(e.arrivals)) {
        QStringList parts{Archive::localTime(a.at), StringTable::text(origins[int(a.origin)])};
        if (a.slot >= 0)
            parts << StringTable::text(Row::Slot).arg(a.slot);
        // The device only where the port's name does not say it already ("COM3 (/dev/ttyUSB0)").
        const QString port =
            a.device.isEmpty() || a.device == a.port ? a.port : QStringLiteral("%1 (%2)").arg(a.port, a.device);
        for (const QString &t : {a.model, a.identity, port, a.source, a.technician, a.machine})
            if (!t.isEmpty())
                parts << t;
        Cli::out(QStringLiteral("  ") + parts.join(QStringLiteral(", ")));
    }
    if (e.summary.family == LoggerFamily::Tv) {
        QList<Archive::Channel> channels;
        if (const int r = store.channels(id, channels); r != 0)
            return storeFailure(store, r);
        QStringList columns16 = Logger::kTvColumnLine.split(QLatin1Char(','));
        for (QString &c : columns16)
            c = c.trimmed();
        QList<QStringList> rows;
        for (const Archive::Channel &c : std::as_const(channels))
            rows << QStringList(c.field.begin(), c.field.end());
        Cli::out(QString());
        for (const QString &line : Archive::textTable(columns16, rows))
            Cli::out(line);
    } else {
        Archive::ModemFields fields;
        if (const int r = store.modemFields(id, fields); r != 0)
            return storeFailure(store, r);
        Cli::out(QString());
        for (const auto &[name, value] : std::as_const(fields.values))
            if (!value.isEmpty())
                Cli::out(QStringLiteral("%1: %2").arg(
                    name, QString(value).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))));
    }
    return 0;
}

int runImport(const QStringList &args)
{
    if (args.isEmpty())
        return usage();
    QStringList paths;
    for (const QString &a : args)
        paths << Cli::argPath(a);
    QElapsedTimer shown;
    shown.start();
    auto progress = [&](int done, int total) {
        // A line a second, and the last: 10,000 files must not flood a terminal or a log.
        if (done == total || shown.elapsed() >= 1000) {
            shown.restart();
            Cli::err(StringTable::text(Row::Importing).arg(done).arg(total));
        }
    };
    const Archive::ImportResult r = Archive::importFiles(paths, progress, nullptr);
    if (!r.setAside.isEmpty())
        Cli::err(Archive::setAsideText(r.setAside));
    if (!r.rejected.isEmpty()) {
        Cli::err(StringTable::text(Row::NotImported));
        for (const auto &[path, why] : r.rejected)
            Cli::err(QStringLiteral("  %1: %2").arg(QDir::toNativeSeparators(path), Archive::rejectionText(why)));
    }
    // An archive that could not be opened imported nothing: no counts, only why.
    const bool began = r.code == 0 || r.added > 0 || r.alreadyArchived > 0;
    if (began)
        Cli::out(StringTable::text(Row::ImportCounts).arg(r.added).arg(r.alreadyArchived).arg(r.rejected.size()));
    if (r.code != 0)
        return Cli::failText(Archive::failureText(r.code, r.detail));
    return 0;
}

int runExport(const QStringList &args)
{
    qint64 id = 0;
    if (args.size() != 2 || !readId(args.at(0), id))
        return usage();
    Archive::Store store;
    if (openStore(store, Archive::Check::Quick) != 0)
        return 1;
    Archive::Entry e;
    if (const int r = store.entry(id, e); r != 0)
        return storeFailure(store, r);
    // The original bytes, exactly: the file the meter's reception wrote.
    return Cli::fail(writeBytesAtomicallyCode(Cli::argPath(args.at(1)), e.bytes));
}

int runHistory(const QStringList &args)
{
    QStringList positional;
    QMap<QString, QString> o;
    if (!Cli::splitArgs(args, {QStringLiteral("--csv")}, {}, positional, o) || positional.size() != 1)
        return usage();
    Archive::Store store;
    if (openStore(store, Archive::Check::Quick) != 0)
        return 1;
    Archive::History h;
    if (const int r = Archive::historyOfLocation(store, positional.at(0), h); r != 0)
        return storeFailure(store, r);
    if (o.contains(QStringLiteral("--csv")))
        return writeCsv(o.value(QStringLiteral("--csv")), Archive::historyCsv(h));
    for (const QString &line : Archive::textTable(Archive::historyColumns(h), Archive::historyRows(h)))
        Cli::out(line);
    return 0;
}

int runCompare(const QStringList &args)
{
    QStringList positional;
    QMap<QString, QString> o;
    qint64 before = 0, after = 0;
    if (!Cli::splitArgs(args, {QStringLiteral("--csv"), QStringLiteral("--limit")}, {}, positional, o)
        || positional.size() != 2 || !readId(positional.at(0), before) || !readId(positional.at(1), after))
        return usage();
    double limit = 3;
    if (o.contains(QStringLiteral("--limit"))) {
        bool ok = false;
        limit = o.value(QStringLiteral("--limit")).toDouble(&ok);
        if (!ok || limit < 0 || limit > 200) {
            Cli::err(QStringLiteral("archive compare: --limit takes a number of dB, 0 to 200"));
            return 2;
        }
    }
    Archive::Store store;
    if (openStore(store, Archive::Check::Quick) != 0)
        return 1;
    Archive::Comparison c;
    if (const int r = Archive::compareEntries(store, before, after, limit, c); r != 0)
        return storeFailure(store, r);
    if (o.contains(QStringLiteral("--csv")))
        return writeCsv(o.value(QStringLiteral("--csv")), Archive::comparisonCsv(c));
    for (const QString &line : Archive::textTable(Archive::comparisonColumns(), Archive::comparisonRows(c)))
        Cli::out(line);
    Cli::out(c.summary());
    return 0;
}

int runMark(const QStringList &args, bool remove)
{
    qint64 id = 0;
    if (args.size() != 1 || !readId(args.at(0), id))
        return usage();
    Archive::Store store;
    if (openStore(store, Archive::Check::Light) != 0)
        return 1;
    const int r = remove ? store.remove(id) : store.restore(id);
    if (r != 0)
        return storeFailure(store, r);
    if (!remove)
        Cli::out(StringTable::text(Row::Restored).arg(id));
    return 0;
}

int runCheck(const QStringList &args)
{
    if (!args.isEmpty())
        return usage();
    Archive::Store store;
    if (openStore(store, Archive::Check::Quick) != 0)
        return 1;
    if (const int r = store.checkIntegrity(); r != 0)
        return Cli::failText(Archive::failureText(r, store.detail()));
    QList<Archive::Summary> all;
    if (const int r = store.list(Archive::Filter{}, all); r != 0)
        return storeFailure(store, r);
    Cli::out(StringTable::text(Row::ArchiveWhole).arg(all.size()));
    return 0;
}

// The password typed at the terminal, without echo; empty when there is no terminal to ask at.
QString askPassword(const QString &prompt)
{
#ifdef Q_OS_UNIX
    if (!isatty(fileno(stdin)))
        return QString();
    termios old{};
    tcgetattr(fileno(stdin), &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(fileno(stdin), TCSANOW, &quiet);
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    char line[512] = {};
    const bool got = std::fgets(line, sizeof line, stdin) != nullptr;
    tcsetattr(fileno(stdin), TCSANOW, &old);
    std::fputc('\n', stderr);
    return got ? QString::fromLocal8Bit(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')) : QString();
#elif defined(Q_OS_WIN)
    // The console's echo is switched off for the line, as the terminal's is elsewhere.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD oldMode = 0;
    if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &oldMode))
        return QString();   // no console: input is redirected, nobody to ask
    SetConsoleMode(in, (oldMode | ENABLE_LINE_INPUT) & ~DWORD(ENABLE_ECHO_INPUT));
    Cli::write(stderr, prompt);
    wchar_t line[512] = {};
    DWORD read = 0;
    const bool got = ReadConsoleW(in, line, DWORD(std::size(line) - 1), &read, nullptr) != 0;
    SetConsoleMode(in, oldMode);
    std::fputc('\n', stderr);
    return got ? QString::fromWCharArray(line, int(read)).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'))
               : QString();
#else
    (void)prompt;
    return QString();
#endif
}

int runSync(const QStringList &args)
{
    QStringList positional;
    QMap<QString, QString> o;
    if (!Cli::splitArgs(args, {QStringLiteral("--server")}, {}, positional, o) || !positional.isEmpty())
        return usage();
    Team::Settings settings = Team::readSettings();
    QString password;
    if (o.contains(QStringLiteral("--server"))) {
        const QString technician = settings.technician;
        if (!Team::parseUrl(o.value(QStringLiteral("--server")), settings, password)) {
            Cli::err(QStringLiteral("archive sync: --server takes postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE"));
            return 2;
        }
        settings.technician = technician;
    }
    if (!settings.hasServer())
        return Cli::fail(Err::ServerUnreachable);
    QElapsedTimer shown;
    shown.start();
    // The first step, then a line a second, and the last.
    bool first = true;
    auto progress = [&](int done, int total) {
        if (first || done == total || shown.elapsed() >= 1000) {
            first = false;
            shown.restart();
            Cli::err(QStringLiteral("%1/%2").arg(done).arg(total));
        }
    };
    Team::SyncResult r = Team::synchronise(settings, password, progress, nullptr);
    // libpq's password file or PGPASSWORD did not do: the password is asked once, at a terminal.
    if (r.code == Err::ServerPassword && password.isEmpty()) {
        password = askPassword(QStringLiteral("%1@%2: ").arg(settings.user, settings.host));
        if (!password.isEmpty())
            r = Team::synchronise(settings, password, progress, nullptr);
    }
    Cli::out(Team::countsText(r.counts));
    if (r.code != 0)
        return Cli::failText(Team::failureText(r.code, r.detail));
    return 0;
}

int runArchive(const CliOptions &, const QStringList &args)
{
    if (args.isEmpty())
        return usage();
    const QString sub = args.at(0);
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("list"))
        return runList(rest);
    if (sub == QLatin1String("show"))
        return runShow(rest);
    if (sub == QLatin1String("import"))
        return runImport(rest);
    if (sub == QLatin1String("export"))
        return runExport(rest);
    if (sub == QLatin1String("history"))
        return runHistory(rest);
    if (sub == QLatin1String("compare"))
        return runCompare(rest);
    if (sub == QLatin1String("delete") || sub == QLatin1String("restore"))
        return runMark(rest, sub == QLatin1String("delete"));
    if (sub == QLatin1String("check"))
        return runCheck(rest);
    if (sub == QLatin1String("sync"))
        return runSync(rest);
    return usage();
}

CliRegistration regArchive{CliCommand{
    kCommand,
    QLatin1String(kUsage),
    QStringLiteral("the measurement archive: every logger received or imported, a site's history, comparisons"),
    runArchive,
}};

}   // namespace
