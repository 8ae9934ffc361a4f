#pragma once

#include <QString>
#include <stdexcept>

// An error of the program's own layers, carrying the number and description that the
// operator sees in "系统错误" and "系统信息" messages.
class AppError : public std::runtime_error {
public:
    AppError(int number, const QString& description);

    int number() const { return number_; }
    const QString& description() const { return description_; }

    // "系统错误：" + number + description, joined with nothing between.
    QString systemErrorText() const;

private:
    int number_;
    QString description_;
};

// Error numbers of the program's own layers; they never change, so that an operator can quote
// one to support.
namespace ErrorNumber {
inline constexpr int FileNotFound = 3024;
inline constexpr int NotADatabase = 3049;
inline constexpr int WrongPassword = 3031;
inline constexpr int FileLocked = 3006;
inline constexpr int NoSuchTable = 3078;
inline constexpr int NoSuchField = 3265;
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int DatabaseWrite = 3027;
inline constexpr int DatabaseQuery = 3075;
inline constexpr int PortNotOpen = 8018;
inline constexpr int PortOpenFailed = 8002;
inline constexpr int PortInUse = 8005;
inline constexpr int EncodingFailed = 30001;
inline constexpr int FileAccess = 75;
// A setting that holds no usable value: serial line settings, an FTP port, the scramble key.
inline constexpr int InvalidSetting = 380;
inline constexpr int PrinterFailed = 482;
} // namespace ErrorNumber
