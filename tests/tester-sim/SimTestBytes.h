#pragma once

#include <QByteArray>

// Bytes written the way the transcript shows them: "59 00 53".
inline QByteArray hexBytes(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The parameter frame of the default group 1, as the parameter window sends it.
inline QByteArray defaultGroupFrame() {
    return hexBytes("01 00 19 00 F4 01 02 00  02 00 E8 03 01 00 02 00  03 43 DC 05 CD 00 02 00"
                    "04 44 DC 00 02 08 02 00  05 DC E8 03 04 00 70 17  06 DC 0A 00 04 00 C8 00"
                    "00 0D 43");
}

// A frame with its checksum put right after the bytes before it were changed.
inline QByteArray withChecksum(QByteArray frame) {
    unsigned sum = 0;
    for (int i = 0; i < 50; ++i) {
        sum += static_cast<unsigned char>(frame.at(i));
    }
    frame[50] = static_cast<char>(sum & 0xFF);
    return frame;
}
