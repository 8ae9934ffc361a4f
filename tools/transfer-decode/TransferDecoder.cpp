#include "TransferDecoder.h"

#include "common/CodePage936.h"
#include "transfer/TransferFiles.h"

QByteArray TransferDecoder::decode(const QByteArray& received, quint8 key, bool utf8) {
    // Scrambling with the same key is its own undoing.
    const QByteArray text = TransferFiles::ScrambleTransferFile(received, key);
    return utf8 ? CodePage936::decode(text).toUtf8() : text;
}
