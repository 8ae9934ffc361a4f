#pragma once

#include <QByteArray>
#include <optional>

// Where the first worksheet's compressed data may be cut to take another row, kept in an extra
// field of the sheet's central directory record. Programs that rewrite the workbook drop unknown
// extra fields, so a file that another program saved carries none and is rewritten once.
//
// The sheet's data is the head (everything up to the end of the row data, deflated and ended by a
// full flush) followed by the tail (the end tag of the row data and the rest of the sheet, a
// deflate piece of its own that ends the stream).
struct AppendState {
    static constexpr quint16 kFieldId = 0x5257;

    quint32 headCompressed = 0;
    quint32 headSize = 0;
    quint32 headCrc = 0;
    quint32 tailCompressed = 0;
    quint32 tailSize = 0;
    quint32 tailCrc = 0;
    quint32 nextRow = 1;
    // What the caller that appended the last row named it by; 0 when it named it by nothing.
    quint64 rowTag = 0;
    QByteArray prefix;

    // The field found among a record's extra fields, if any and readable.
    static std::optional<AppendState> find(const QByteArray& extra);
    // The extra fields with this state in place of any earlier one.
    QByteArray storeIn(const QByteArray& extra) const;

    friend bool operator==(const AppendState&, const AppendState&) = default;
};
