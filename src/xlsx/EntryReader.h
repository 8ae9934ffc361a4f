#pragma once

#include "xlsx/ZipEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

class RawFile;

// Reads one archive member's content, stored or deflated, piece by piece, and checks its length
// and checksum against the directory; a damaged member is an error, never a short text.
class EntryReader {
public:
    using Sink = std::function<void(QByteArrayView)>;

    static void read(const RawFile& file, const ZipEntry& entry, const Sink& sink);
    static QByteArray readAll(const RawFile& file, const ZipEntry& entry);
};
