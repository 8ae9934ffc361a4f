#include "central/CentralErrorSummary.h"

#include <algorithm>

namespace {

// The server library's own (English) words, matched by what they say, to a short Chinese line.
struct ErrorSummary {
    const char* needle;
    const char* summary;
};
const ErrorSummary kErrorSummaries[] = {
    {"password authentication failed", "用户名或密码不对。"},
    {"role \"", "服务器上没有这个用户名。"},
    {"database \"", "服务器上没有这个数据库。"},
    {"could not translate host name", "找不到服务器地址，请核对地址。"},
    {"Name or service not known", "找不到服务器地址，请核对地址。"},
    {"Connection refused", "服务器拒绝连接：地址或端口不对，或数据库服务没有运行。"},
    {"timeout expired", "服务器没有应答：请检查网络和服务器地址。"},
    {"No route to host", "到服务器的网络不通。"},
    {"Network is unreachable", "到服务器的网络不通。"},
    {"no pg_hba.conf entry", "服务器不接受本工位的连接（按本工位的地址、用户或加密方式）。"},
    {"root certificate file", "找不到 CA 证书文件，或文件不能读取。"},
    {"certificate verify failed", "服务器的证书没有通过核对：请检查 CA 证书文件。"},
    {"does not match host name", "服务器证书上的名称与服务器地址不符。"},
    {"server does not support SSL", "服务器不支持加密连接。"},
    {"SSL", "加密连接没有建立。"},
    {"permission denied", "当前用户没有所需的权限。"},
    {"invalid port number", "端口不对，请填写数字。"},
};
} // namespace

QString CentralErrorSummary::of(const QString& description) {
    for (const ErrorSummary& known : kErrorSummaries) {
        if (description.contains(QString::fromUtf8(known.needle), Qt::CaseInsensitive)) {
            return QString::fromUtf8(known.summary);
        }
    }
    // A description in our own words is its own summary; of one that goes on in the library's
    // words, our words before them.
    const bool foreign = std::any_of(description.begin(), description.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
    if (!foreign) {
        return description;
    }
    const QString ours = description.section(QChar(0xFF1A), 0, 0);
    return ours == description ? QStringLiteral("连接没有成功。") : ours + QStringLiteral("。");
}
