#include "central/CentralConnectionTest.h"

#include "central/CentralSchema.h"
#include "central/CentralSettings.h"
#include "central/PgConnection.h"
#include "central/PgError.h"

CentralConnectionTest::Outcome CentralConnectionTest::run(const CentralSettings& settings) {
    try {
        PgConnection connection(settings);
        CentralSchema::ensure(connection);
        return {true, connection.usesTls() ? QStringLiteral("连接成功（加密连接）。")
                                           : QStringLiteral("连接成功（未加密）。")};
    } catch (const AppError& error) {
        return {false, error.description()};
    }
}
