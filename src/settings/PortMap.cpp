/*
 * Maps port numbers to device paths. devicePath reads section "ports" through a fresh CIniFile on
 * every call and falls back to defaultDevicePath when the value is empty. portNumber turns a
 * stored name into the number these functions take.
 */
#include "settings/PortMap.h"

#include "settings/CIniFile.h"

#include <utility>

namespace {

constexpr int FirstPort = 1;
constexpr int LastPort = 9;
// Room for any device path; the file's own values are far shorter.
constexpr int PathBufferSize = 4096;

bool isPortNumber(int number) {
    return number >= FirstPort && number <= LastPort;
}

} // namespace

PortMap::PortMap(QString iniPath) : iniPath_(std::move(iniPath)) {}

QString PortMap::devicePath(int portNumber) const {
    if (!isPortNumber(portNumber)) {
        return QString();
    }
    CIniFile ini;
    ini.SpecifyIni(iniPath_);
    // Port 3 reads key Com3; an absent key gives the empty text and so the default.
    const QString mapped = ini.ReadString(QStringLiteral("ports"),
                                          QStringLiteral("Com%1").arg(portNumber), PathBufferSize);
    return mapped.isEmpty() ? defaultDevicePath(portNumber) : mapped;
}

std::function<QString(int)> PortMap::resolver() const {
    // The lambda holds its own copy of the map, so it stays usable after this object is gone.
    return [map = *this](int portNumber) { return map.devicePath(portNumber); };
}

QString PortMap::defaultDevicePath(int portNumber) {
    if (!isPortNumber(portNumber)) {
        return QString();
    }
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    // Port 1 is /dev/ttyS0 and port 3 is /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

int PortMap::portNumber(const QString& storedName) {
    if (storedName.isEmpty()) {
        return 0;
    }
    const QChar last = storedName.back();
    // "Com3" gives 3; "Com10" ends in 0 and so gives 0.
    return last >= QLatin1Char('1') && last <= QLatin1Char('9') ? last.unicode() - '0' : 0;
}
