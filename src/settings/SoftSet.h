#pragma once

#include "platform/RecordSet.h"

#include <QString>
#include <QVariant>

class Database;

// Names of the fields of the SoftSet row.
namespace SoftSetField {
inline constexpr char Corporation[] = "Corporation";
inline constexpr char CorporationNo[] = "CorporationNo";
inline constexpr char ProductName[] = "ProductName";
inline constexpr char ProductType[] = "ProductType";
inline constexpr char ProductNo[] = "ProductNo";
inline constexpr char TestName[] = "TestName";
inline constexpr char LineNo[] = "LineNo";
inline constexpr char OrderNo[] = "OrderNo";
inline constexpr char CheckNo[] = "CheckNo";
inline constexpr char BlockNo[] = "BlockNo";
inline constexpr char STARTway[] = "STARTway";
inline constexpr char BarCode[] = "BarCode";
inline constexpr char BarCom[] = "BarCom";
inline constexpr char Testport[] = "Testport";
inline constexpr char TestBaudrate[] = "TestBaudrate";
inline constexpr char GroupNow[] = "GroupNow";
inline constexpr char FTPen[] = "FTPen";
inline constexpr char AutoSend[] = "AutoSend";
inline constexpr char FTPaddress[] = "FTPaddress";
inline constexpr char FTPport[] = "FTPport";
inline constexpr char FTPuserID[] = "FTPuserID";
inline constexpr char FTPpassword[] = "FTPpassword";
inline constexpr char FTPpath[] = "FTPpath";
} // namespace SoftSetField

// The one SoftSet row of the settings database: fields read by name as text, number or yes/no,
// assigned by name and stored together with one store().
class SoftSet {
public:
    // Raises the database errors of opening the table, and NoCurrentRecord when it has no row.
    explicit SoftSet(Database& settings);

    // Field names match without regard to case; an unknown name raises NoSuchField.
    QString text(const QString& field) const;
    int number(const QString& field) const;
    bool yesNo(const QString& field) const;

    void assign(const QString& field, const QVariant& value);
    // Stores every assignment made since the last store; on disk when this returns.
    void store();

private:
    RecordSet row_;
};
