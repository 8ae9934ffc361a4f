#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The command line of transfer-decode.
class DecodeOptions {
public:
    // Reads the arguments after the program name; throws std::invalid_argument with a short
    // message on anything it cannot use.
    static DecodeOptions parse(const QStringList& arguments);
    static QString usage();

    bool helpWanted = false;
    bool versionWanted = false;
    bool utf8 = false;
    quint8 key = 0;
    // "-" is the standard input.
    QString input;
};
