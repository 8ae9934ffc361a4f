#pragma once

#include <QString>

// The server schema as data/central.sql holds it, built into the program so that the program and
// a database administrator create the very same tables.
class CentralSchemaScript {
public:
    static QString text();
};
