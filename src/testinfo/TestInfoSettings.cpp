#include "testinfo/TestInfoSettings.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "settings/CIniFile.h"
#include "settings/SoftSet.h"

namespace {

const QString kSystemSection = QStringLiteral("system");
const QString kAutoAddKey = QStringLiteral("autoadd");
const QString kScannersTypeKey = QStringLiteral("ScannersType");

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

void writeIni(CIniFile& ini, const QString& key, const QString& value) {
    if (!ini.WriteString(kSystemSection, key, value)) {
        throw AppError(ErrorNumber::FileAccess,
                       QStringLiteral("config.ini %1：%2").arg(ini.ErrorMsg, key));
    }
}

} // namespace

const TestInfoField& TestInfoSettings::field(int index) {
    return kFields[index - 1];
}

TestInfoForm TestInfoSettings::load(const SoftSet& softSet, const AppState& app) {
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

void TestInfoSettings::store(const TestInfoForm& form, SoftSet& softSet, AppState& app) {
    softSet.assign(QLatin1String(SoftSetField::Testport), form.Testport);
    softSet.assign(QLatin1String(SoftSetField::TestBaudrate), form.TestBaudrate);
    for (int i = 1; i <= TestInfoForm::kFields; ++i) {
        softSet.assign(QLatin1String(field(i).softSetField), form.Txtsystem[i]);
    }
    if (form.STARTway >= 1 && form.STARTway <= 3) {
        softSet.assign(QLatin1String(SoftSetField::STARTway), form.STARTway);
    }
    softSet.assign(QLatin1String(SoftSetField::BarCode), form.BarCode);
    if (form.BarCode && form.ScannersType == 0) {
        softSet.assign(QLatin1String(SoftSetField::BarCom), form.BarCom);
    }
    softSet.store();
    if (form.STARTway >= 1 && form.STARTway <= 3) {
        app.STARTway = form.STARTway;
    }
    app.BarCode = form.BarCode;

    CIniFile ini;
    ini.SpecifyIni(app.configIniPath());
    writeIni(ini, kAutoAddKey, form.AutoAdd.value_or(false) ? "1" : "0");
    writeIni(ini, kScannersTypeKey, form.ScannersType == 0 ? "0" : "1");
}
