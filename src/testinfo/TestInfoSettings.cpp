#include "testinfo/TestInfoSettings.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "settings/CIniFile.h"
#include "settings/SoftSet.h"
#include "testinfo/ProductNumbering.h"

#include <vector>

namespace {

const QString kSystemSection = QStringLiteral("system");
const QString kAutoAddKey = QStringLiteral("autoadd");
const QString kScannersTypeKey = QStringLiteral("ScannersType");
const QString kNotStored = QStringLiteral("测试信息设定没有保存：");
// Far more than the one digit these keys hold.
constexpr int kValueBytes = 256;

const TestInfoField kFields[TestInfoForm::kFields] = {
    {"公司名称", SoftSetField::Corporation}, {"公司代号", SoftSetField::CorporationNo},
    {"产品名称", SoftSetField::ProductName}, {"型号规格", SoftSetField::ProductType},
    {"产品编号", SoftSetField::ProductNo},   {"操 作 员", SoftSetField::TestName},
    {"流水线号", SoftSetField::LineNo},      {"订 单 号", SoftSetField::OrderNo},
    {"报验单号", SoftSetField::CheckNo},     {"本批批量", SoftSetField::BlockNo},
};

std::optional<bool> autoAddChoice(int stored) {
    if (stored == 1) {
        return true;
    }
    if (stored == 0) {
        return false;
    }
    return std::nullopt;
}

// A config.ini key as it was before the confirmation wrote it. An absent key reads back as the
// empty value, and the empty value reads as an absent key does.
struct WrittenKey {
    QString key;
    QString before;
};

QString valueOf(CIniFile& ini, const QString& key) {
    return ini.ReadString(kSystemSection, key, kValueBytes);
}

// Puts back what the keys held; names the keys that could not be put back.
QStringList restoreKeys(CIniFile& ini, const std::vector<WrittenKey>& written) {
    QStringList notRestored;
    for (const WrittenKey& entry : written) {
        if (!ini.WriteString(kSystemSection, entry.key, entry.before)) {
            notRestored.append(entry.key);
        }
    }
    return notRestored;
}

QString leftChanged(const QStringList& notRestored) {
    if (notRestored.isEmpty()) {
        return QString();
    }
    return QStringLiteral("\nconfig.ini 的 %1 已改为新值，未能恢复。")
        .arg(notRestored.join(QStringLiteral("、")));
}

// Writes the keys one after another; when one fails, those written before it get their old
// values back and nothing of the confirmation stays.
std::vector<WrittenKey> writeKeys(CIniFile& ini,
                                  const std::vector<std::pair<QString, QString>>& values) {
    std::vector<WrittenKey> written;
    for (const auto& [key, value] : values) {
        const QString before = valueOf(ini, key);
        if (!ini.WriteString(kSystemSection, key, value)) {
            const QString cause = QStringLiteral("config.ini 的 %1 %2。").arg(key, ini.ErrorMsg);
            throw AppError(ErrorNumber::FileAccess,
                           kNotStored + cause + leftChanged(restoreKeys(ini, written)));
        }
        written.push_back({key, before});
    }
    return written;
}

// Every field is read before any is assigned: a field the row lacks then fails before the row
// holds half an edit that a later store would write.
void assignFields(SoftSet& softSet, const std::vector<std::pair<const char*, QVariant>>& values) {
    for (const auto& [field, value] : values) {
        softSet.text(QLatin1String(field));
    }
    for (const auto& [field, value] : values) {
        softSet.assign(QLatin1String(field), value);
    }
}

bool hasStartWay(const TestInfoForm& form) {
    return form.STARTway >= 1 && form.STARTway <= 3;
}

void storeRow(const TestInfoForm& form, SoftSet& softSet) {
    std::vector<std::pair<const char*, QVariant>> values = {
        {SoftSetField::Testport, form.Testport},
        {SoftSetField::TestBaudrate, form.TestBaudrate},
        {SoftSetField::BarCode, form.BarCode},
    };
    for (int i = 1; i <= TestInfoForm::kFields; ++i) {
        values.emplace_back(TestInfoSettings::field(i).softSetField,
                            form.Txtsystem[static_cast<size_t>(i)]);
    }
    if (hasStartWay(form)) {
        values.emplace_back(SoftSetField::STARTway, form.STARTway);
    }
    if (form.BarCode && form.ScannersType == 0) {
        values.emplace_back(SoftSetField::BarCom, form.BarCom);
    }
    assignFields(softSet, values);
    softSet.store();
}

} // namespace

const TestInfoField& TestInfoSettings::field(int index) {
    return kFields[index - 1];
}

TestInfoForm TestInfoSettings::load(const SoftSet& softSet, const AppState& app,
                                    const ProductNumbering& numbering) {
    TestInfoForm form;
    CIniFile ini;
    ini.SpecifyIni(app.configIniPath());
    form.AutoAdd = autoAddChoice(ini.ReadInt(kSystemSection, kAutoAddKey));
    form.ScannersType = ini.ReadInt(kSystemSection, kScannersTypeKey);
    for (int i = 1; i <= TestInfoForm::kFields; ++i) {
        form.Txtsystem[i] = softSet.text(QLatin1String(field(i).softSetField));
    }
    form.Testport = softSet.text(QLatin1String(SoftSetField::Testport));
    form.TestBaudrate = softSet.text(QLatin1String(SoftSetField::TestBaudrate));
    form.BarCode = app.BarCode;
    form.BarCom = softSet.text(QLatin1String(SoftSetField::BarCom));
    form.STARTway = softSet.number(QLatin1String(SoftSetField::STARTway));
    // While numbering is on, the number to show is the next one it gives, whatever was stored.
    if (const std::optional<QString> next = numbering.numberToStore()) {
        form.Txtsystem[5] = *next;
    }
    return form;
}

std::optional<TestInfoRefusal> TestInfoSettings::check(const TestInfoForm& form) {
    for (int i = 1; i <= TestInfoForm::kFields; ++i) {
        const QString caption = QString::fromUtf8(field(i).caption);
        if (form.Txtsystem[i].isEmpty()) {
            return TestInfoRefusal{i, caption + QStringLiteral("不能为空，请设定！"), false};
        }
        if (form.Txtsystem[i].contains(QLatin1Char(' '))) {
            return TestInfoRefusal{i, caption + QStringLiteral("不能有空格，请重新设定！"), true};
        }
    }
    if (form.BarCode && form.ScannersType == 0 && form.BarCom.isEmpty()) {
        return TestInfoRefusal{0, QStringLiteral("扫描器端口号没选中，请重新设定！"), false};
    }
    return std::nullopt;
}

// config.ini first, then the row in one store: a failure of either leaves both as they were, and
// the program-wide copies change only once both are stored.
void TestInfoSettings::store(const TestInfoForm& form, SoftSet& softSet, AppState& app) {
    CIniFile ini;
    ini.SpecifyIni(app.configIniPath());
    const std::vector<WrittenKey> written =
        writeKeys(ini, {{kAutoAddKey, form.AutoAdd.value_or(false) ? "1" : "0"},
                        {kScannersTypeKey, form.ScannersType == 0 ? "0" : "1"}});
    try {
        storeRow(form, softSet);
    } catch (const AppError& error) {
        throw AppError(error.number(),
                       kNotStored + error.description() + leftChanged(restoreKeys(ini, written)));
    }
    if (hasStartWay(form)) {
        app.STARTway = form.STARTway;
    }
    app.BarCode = form.BarCode;
}
