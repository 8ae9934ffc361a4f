/*
 * Tests how the test-information form is checked, stored and loaded. check() names the first field
 * at fault, with a message and whether to select its text. store() writes the form into the
 * SoftSet row of sysset.mdb, updates AppState, and writes autoadd and ScannersType to config.ini.
 * The last two tests show a failure on either side throws AppError and leaves both the row and the
 * ini as they were. load() reads the form back, taking its numbering choice from the ini and its
 * product number from ProductNumbering while numbering is on.
 */
#include "testinfo/TestInfoSettings.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "platform/Database.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/WithoutPermissionOverride.h"
#include "testinfo/ProductNumbering.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Txtsystem is indexed from 1, and entry 0 of texts is never read. Each field gets text without
// spaces, so the form passes check.
TestInfoForm validForm() {
    TestInfoForm form;
    const char* texts[] = {"",     "公司", "A01", "水壶", "DK-1500", "P0001",
                           "张三", "01",   "DD1", "BJ1",  "500"};
    for (int i = 1; i <= TestInfoForm::kFields; ++i) {
        form.Txtsystem[static_cast<size_t>(i)] = QString::fromUtf8(texts[i]);
    }
    form.Testport = QStringLiteral("Com1");
    form.TestBaudrate = QStringLiteral("9600");
    return form;
}

struct RefusalCase {
    const char* name;
    int field;
    QString text;
    QString message;
    bool selectText;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

} // namespace

// The case's field is broken, and field 10 is also given a space. The refusal must still name the
// case's field, showing fields are checked in order and the first fault wins.
TEST_P(Refusal, NamesTheFirstFieldAtFault) {
    const RefusalCase& c = GetParam();
    TestInfoForm form = validForm();
    form.Txtsystem[static_cast<size_t>(c.field)] = c.text;
    form.Txtsystem[10] = QStringLiteral("a b"); // a later fault is not reported first
    const std::optional<TestInfoRefusal> refusal = TestInfoSettings::check(form);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->field, c.field);
    EXPECT_EQ(refusal->message, c.message);
    EXPECT_EQ(refusal->selectText, c.selectText);
}

// An empty field is refused without selecting text, and its message uses the field's caption with
// the caption's own spaces kept. A space anywhere, even alone, is refused with the text selected.
INSTANTIATE_TEST_SUITE_P(
    Fields, Refusal,
    testing::Values(
        RefusalCase{"EmptyCompany", 1, "", "公司名称不能为空，请设定！", false},
        RefusalCase{"EmptyOperatorKeepsCaptionSpaces", 6, "", "操 作 员不能为空，请设定！", false},
        RefusalCase{"SpaceInType", 4, "DK 1500", "型号规格不能有空格，请重新设定！", true},
        RefusalCase{"TrailingSpace", 5, "P0001 ", "产品编号不能有空格，请重新设定！", true},
        RefusalCase{"LeadingSpace", 9, " BJ1", "报验单号不能有空格，请重新设定！", true},
        RefusalCase{"OnlySpace", 7, " ", "流水线号不能有空格，请重新设定！", true}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// With a serial scanner (ScannersType 0) and no BarCom, check refuses on field 0, which is not one
// of the text fields. A USB scanner needs no port, and setting BarCom satisfies the serial case.
TEST(TestInfoCheck, SerialScannerNeedsItsPortAndUsbDoesNot) {
    TestInfoForm form = validForm();
    EXPECT_FALSE(TestInfoSettings::check(form));
    form.BarCode = true;
    form.ScannersType = 0;
    const std::optional<TestInfoRefusal> refusal = TestInfoSettings::check(form);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->field, 0);
    EXPECT_EQ(refusal->message, QStringLiteral("扫描器端口号没选中，请重新设定！"));
    form.ScannersType = 1;
    EXPECT_FALSE(TestInfoSettings::check(form));
    form.ScannersType = 0;
    form.BarCom = QStringLiteral("Com2");
    EXPECT_FALSE(TestInfoSettings::check(form));
}

// A full-width ideographic space inside a field passes the space check.
TEST(TestInfoCheck, AnIdeographicSpaceIsNotASpace) {
    TestInfoForm form = validForm();
    form.Txtsystem[3] = QStringLiteral("电热\u3000水壶");
    EXPECT_FALSE(TestInfoSettings::check(form));
}

namespace {

class TestInfoStore : public testing::Test {
protected:
    // Points AppState at a fresh copy of the shipped folder and opens its database, which the
    // SoftSet under test then uses.
    void SetUp() override {
        app.AppDir = appDir.path();
        db.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        softSet.emplace(db);
    }

    // What another connection sees: the row as it lies on disk.
    QString stored(const char* field) const {
        Database other;
        other.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        return SoftSet(other).text(QLatin1String(field));
    }

    QByteArray configBytes() const {
        QFile file(app.configIniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A form that differs from the shipped settings in every place it stores.
    static TestInfoForm changedForm() {
        TestInfoForm form = validForm();
        form.STARTway = 2;
        form.BarCode = true;
        form.ScannersType = 1;
        form.AutoAdd = true;
        form.Testport = QStringLiteral("Com5");
        return form;
    }

    // Checks the row still holds the old product number, Testport and start way. AppState must
    // keep STARTway 3 and BarCode off, and both ini keys must still read 0.
    void expectNothingStored(const TestInfoForm& form, const QString& productNo) {
        EXPECT_EQ(stored(SoftSetField::ProductNo), productNo);
        EXPECT_NE(stored(SoftSetField::Testport), form.Testport);
        EXPECT_NE(stored(SoftSetField::STARTway), QStringLiteral("2"));
        EXPECT_EQ(app.STARTway, 3);
        EXPECT_FALSE(app.BarCode);
        EXPECT_EQ(appDir.configValue("autoadd"), QStringLiteral("0"));
        EXPECT_EQ(appDir.configValue("ScannersType"), QStringLiteral("0"));
    }

    ShippedAppDir appDir;
    AppState app;
    Database db;
    std::optional<SoftSet> softSet;
    ProductNumbering numbering;
};

} // namespace

// Every text field, the ports, baud rate and start way reach the row, and AppState takes the start
// way and scanner flag. Loading right after gives back the same texts, with AutoAdd true and
// STARTway 2.
TEST_F(TestInfoStore, StoresEveryFieldAndTheIniKeys) {
    TestInfoForm form = validForm();
    form.STARTway = 2;
    form.BarCode = true;
    form.ScannersType = 0;
    form.BarCom = QStringLiteral("Com4");
    form.AutoAdd = true;
    form.TestBaudrate = QStringLiteral("4800");
    TestInfoSettings::store(form, *softSet, app);

    for (int i = 1; i <= TestInfoForm::kFields; ++i) {
        EXPECT_EQ(stored(TestInfoSettings::field(i).softSetField),
                  form.Txtsystem[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(stored(SoftSetField::Testport), QStringLiteral("Com1"));
    EXPECT_EQ(stored(SoftSetField::TestBaudrate), QStringLiteral("4800"));
    EXPECT_EQ(stored(SoftSetField::BarCom), QStringLiteral("Com4"));
    EXPECT_EQ(stored(SoftSetField::STARTway), QStringLiteral("2"));
    EXPECT_EQ(app.STARTway, 2);
    EXPECT_TRUE(app.BarCode);
    EXPECT_EQ(appDir.configValue("autoadd"), QStringLiteral("1"));
    EXPECT_EQ(appDir.configValue("ScannersType"), QStringLiteral("0"));

    const TestInfoForm loaded = TestInfoSettings::load(*softSet, app, numbering);
    EXPECT_EQ(loaded.Txtsystem, form.Txtsystem);
    EXPECT_EQ(loaded.AutoAdd, std::optional<bool>(true));
    EXPECT_EQ(loaded.STARTway, 2);
}

// A USB scanner does not overwrite the stored BarCom, and STARTway 0 keeps both the stored start
// way and AppState's. ScannersType is still written to the ini.
TEST_F(TestInfoStore, UsbScannerOrNoScannerKeepsTheScannerPortAndNoStartModeKeepsIt) {
    const QString oldBarCom = stored(SoftSetField::BarCom);
    const QString oldStartWay = stored(SoftSetField::STARTway);
    app.STARTway = oldStartWay.toInt();
    TestInfoForm form = validForm();
    form.BarCode = true;
    form.ScannersType = 1;
    form.BarCom = QStringLiteral("Com9");
    form.STARTway = 0;
    TestInfoSettings::store(form, *softSet, app);
    EXPECT_EQ(stored(SoftSetField::BarCom), oldBarCom);
    EXPECT_EQ(stored(SoftSetField::STARTway), oldStartWay);
    EXPECT_EQ(app.STARTway, oldStartWay.toInt());
    EXPECT_EQ(appDir.configValue("ScannersType"), QStringLiteral("1"));
    EXPECT_EQ(appDir.configValue("autoadd"), QStringLiteral("0"));

    // Turning the scanner off also keeps the stored BarCom, while AppState's BarCode follows the
    // form.
    form.BarCode = false;
    form.ScannersType = 0;
    TestInfoSettings::store(form, *softSet, app);
    EXPECT_EQ(stored(SoftSetField::BarCom), oldBarCom);
    EXPECT_FALSE(app.BarCode);
}

// autoadd 1 loads as true and 0 as false, and any other value loads as no choice at all.
// ScannersType is read as written and is 0 when the key is missing.
TEST_F(TestInfoStore, LoadTakesTheNumberingChoiceFromTheIniFile) {
    struct {
        const char* content;
        std::optional<bool> autoAdd;
        int scannersType;
    } cases[] = {
        {"[system]\r\nautoadd=1\r\nScannersType=1\r\n", true, 1},
        {"[system]\r\nautoadd=0\r\n", false, 0},
        {"[system]\r\nautoadd=7\r\nScannersType=3\r\n", std::nullopt, 3},
    };
    for (const auto& c : cases) {
        appDir.writeConfig(c.content);
        const TestInfoForm form = TestInfoSettings::load(*softSet, app, numbering);
        EXPECT_EQ(form.AutoAdd, c.autoAdd) << c.content;
        EXPECT_EQ(form.ScannersType, c.scannersType) << c.content;
    }
}

// After A001 has been handed out, the form shows A002, the number the next product gets. Once
// numbering is turned off, the form falls back to the number stored in the row.
TEST_F(TestInfoStore, WhileNumberingIsOnTheProductNumberShownIsTheNextOne) {
    appDir.writeConfig("[system]\r\nautoadd=1\r\n");
    numbering.startUpSetUp(app.configIniPath(), QStringLiteral("A001"));
    numbering.advance();
    EXPECT_EQ(TestInfoSettings::load(*softSet, app, numbering).Txtsystem[5],
              QStringLiteral("A002"));

    RecordingPrompter prompter;
    numbering.confirmSetUp(false, QStringLiteral("A002"), prompter);
    EXPECT_EQ(TestInfoSettings::load(*softSet, app, numbering).Txtsystem[5],
              stored(SoftSetField::ProductNo))
        << "numbering off: the stored number";
}

// When the row cannot be written, the error carries the database's own cause after the fixed
// prefix, and it does not contain "未能恢复". The ini must then match its old bytes exactly.
TEST_F(TestInfoStore, ARowThatCannotBeStoredLeavesTheIniKeysAsTheyWere) {
    appDir.writeConfig("[system]\r\nautoadd=0\r\nScannersType=0\r\n");
    app.STARTway = 3;
    const QString productNo = stored(SoftSetField::ProductNo);
    appDir.refuseSoftSetChanges();
    const TestInfoForm form = changedForm();
    try {
        TestInfoSettings::store(form, *softSet, app);
        FAIL() << "stored";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("测试信息设定没有保存：")))
            << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(QStringLiteral("disk I/O error")));
        EXPECT_FALSE(error.description().contains(QStringLiteral("未能恢复")));
    }
    expectNothingStored(form, productNo);
    EXPECT_EQ(configBytes(), QByteArray("[system]\r\nautoadd=0\r\nScannersType=0\r\n"));
}

// The folder is made read-only so config.ini cannot be written. The form's new product number
// "NEW-0001" must still not reach the row.
TEST_F(TestInfoStore, AnIniFileThatCannotBeWrittenLeavesTheRowAsItWas) {
    const QByteArray config("[system]\r\nautoadd=0\r\nScannersType=0\r\n");
    appDir.writeConfig(config);
    app.STARTway = 3;
    const QString productNo = stored(SoftSetField::ProductNo);
    TestInfoForm form = changedForm();
    form.Txtsystem[5] = QStringLiteral("NEW-0001");
    const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(appDir.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        WithoutPermissionOverride asUser;
        QFile probe(appDir.file(QStringLiteral("probe")));
        // If the probe file can be created, this process ignores folder permissions and the
        // failure cannot be staged. Permissions are restored before GTEST_SKIP returns from the
        // test.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(appDir.path(), writable);
            GTEST_SKIP() << "this process can write into read-only folders";
        }
        try {
            TestInfoSettings::store(form, *softSet, app);
            // ADD_FAILURE does not return, so the permissions below are still restored, where FAIL
            // would leave the folder read-only.
            ADD_FAILURE() << "stored";
        } catch (const AppError& error) {
            EXPECT_EQ(error.description(),
                      QStringLiteral("测试信息设定没有保存：config.ini 的 autoadd 写入失败。"));
        }
    }
    // The folder is made writable again before checking the outcome, so the shipped folder can be
    // cleaned up afterwards.
    QFile::setPermissions(appDir.path(), writable);
    expectNothingStored(form, productNo);
    EXPECT_EQ(configBytes(), config);
}
