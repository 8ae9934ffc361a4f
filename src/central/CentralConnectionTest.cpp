/*
 * Opens a connection with the settings as given and brings the schema up to this program's
 * version; an AppError raised by either step becomes a failed outcome carrying its description.
 */
#include "central/CentralConnectionTest.h"

#include "central/CentralSchema.h"
#include "central/CentralSettings.h"
#include "central/PgConnection.h"
#include "central/PgError.h"

CentralConnectionTest::Outcome CentralConnectionTest::run(const CentralSettings& settings) {
    try {
        PgConnection connection(settings);
        CentralSchema::ensure(connection);
        return {true, QStringLiteral("连接成功（%1）。").arg(connection.security())};
    } catch (const AppError& error) {
        return {false, error.description()};
    }
}
