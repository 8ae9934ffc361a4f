#pragma once

#include "platform/StationKey.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line of tester-verify.
class VerifyOptions {
public:
    // Reads the arguments after the program name; throws std::invalid_argument with a short
    // message on anything it cannot use.
    static VerifyOptions parse(const QStringList& arguments);
    static QString usage();

    bool helpWanted = false;
    bool versionWanted = false;
    QString file;
    // Nothing: the key the file names.
    std::optional<StationKey::PublicKey> key;
    // The central database's connection string, to check the chains it holds instead of a file.
    QString central;
    // With `central`: only this station; empty: every station.
    QString station;
};
