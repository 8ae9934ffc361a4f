// tester-verify: checks the seal chain of a record file written by the tester program.

#include "CentralVerifyReport.h"
#include "VerifyOptions.h"
#include "VerifyReport.h"

#include "central/CentralSealCheck.h"
#include "central/PgConnection.h"
#include "common/AppError.h"
#include "common/BuildVersion.h"
#include "common/CommandLine.h"
#include "platform/Database.h"
#include "records/SealCheck.h"
#include "settings/Defaults.h"

#include <cstdio>
#include <stdexcept>

namespace {
// Every failure message goes to stderr, prefixed with the tool name, so stdout carries only the
// report.
void printError(const QString& message) {
    std::fprintf(stderr, "tester-verify: %s\n", message.toLocal8Bit().constData());
}

// Checks stations over a read-only database connection; options.station is handed to
// CentralSealCheck::run. Exit code 0 means every station is intact, 1 means a broken chain, and 2
// means an AppError.
int verifyCentral(const VerifyOptions& options) {
    try {
        PgConnection connection(PgConnection::ReadOnlyConnInfo{options.central});
        const std::vector<CentralSealCheck::Station> stations =
            CentralSealCheck::run(connection, options.station);
        std::fputs(CentralVerifyReport::text(stations).toLocal8Bit().constData(), stdout);
        return CentralVerifyReport::intact(stations) ? 0 : 1;
    } catch (const AppError& error) {
        printError(QStringLiteral("central: ") + error.description());
        return 2;
    }
}
} // namespace

int main(int argc, char** argv) {
    VerifyOptions options;
    try {
        // A bad command line ends the run with code 2, the same code as a failed check, before any
        // file is touched.
        options = VerifyOptions::parse(CommandLine::arguments(argc, argv));
    } catch (const std::invalid_argument& error) {
        printError(QString::fromStdString(error.what()) + " (see --help)");
        return 2;
    }
    if (options.helpWanted) {
        std::fputs(VerifyOptions::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.versionWanted) {
        std::fputs(BuildVersion::line(QStringLiteral("tester-verify")).toLocal8Bit().constData(),
                   stdout);
        return 0;
    }
    // A non-empty central setting takes the central path, and the local file path below is not
    // used.
    if (!options.central.isEmpty()) {
        return verifyCentral(options);
    }
    try {
        Database database;
        // Opened read-only with the default database password, so checking never changes the file.
        database.open(options.file, Defaults::databasePassword(), Database::Access::ReadOnly);
        const SealCheck::Report report = SealCheck::run(database, options.key);
        // keyGiven tells the report whether a key was supplied, since options.key is optional.
        std::fputs(VerifyReport::text(options.file, report, options.key.has_value())
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        // 0 for an intact chain, 1 for a broken one, 2 (below) when the file cannot be opened or
        // read.
        return report.intact() ? 0 : 1;
    } catch (const AppError& error) {
        printError(options.file + ": " + error.description());
        return 2;
    }
}
