#pragma once

#include <QString>

// The line parameters of a serial port, read from the component's settings text
// "baud,parity,data bits,stop bits" such as "9600,n,8,1".
class SerialLineSettings {
public:
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };

    // Throws AppError (invalid property value) naming the text when it is not of that form.
    static SerialLineSettings parse(const QString& text);

    int baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    bool operator==(const SerialLineSettings&) const = default;
};
