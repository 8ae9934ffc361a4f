/*
 * The settings window for the central database. The constructor opens the stored settings with a
 * SecretBox and shows them. build creates and places every widget. A member-pointer table lets
 * showSettings and entered move the six text fields between CentralSettings and the entries in one
 * loop. The connection test runs on a thread of its own and posts its outcome back to showTest on
 * the window's thread. store checks the station name, seals and writes the settings, then emits
 * stored and closes the window.
 */
#include "central/frmCentral.h"

#include "central/CentralErrorSummary.h"
#include "central/CentralSettingsStore.h"
#include "common/AppError.h"
#include "common/UiFont.h"
#include "platform/DesignColours.h"
#include "platform/Prompter.h"
#include "platform/SecretBox.h"
#include "platform/WidgetStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>

namespace {
constexpr std::uint32_t kWindowColour = 0xFFC0C0;
constexpr int kRowHeight = 300;
constexpr int kRowStep = 420;

// The caption and the CentralSettings member of one text field. Their order in kFieldLayout is the
// txtField index order.
struct FieldLayout {
    const char* caption;
    QString CentralSettings::*member;
};
// The entries go host, port, database, user, password, station, which matches txtField(0) to
// txtField(5). The password's index 4 is the one build masks.
const FieldLayout kFieldLayout[frmCentral::kFields] = {
    {"服务器地址", &CentralSettings::host}, {"端口", &CentralSettings::port},
    {"数据库", &CentralSettings::database}, {"用户名", &CentralSettings::user},
    {"密码", &CentralSettings::password},   {"工位名称", &CentralSettings::station},
};
// "allow" and "prefer" would let anyone who answers as the server have the password and every
// record; they are not offered. The operator reads the choice in words; the option word is kept
// as the item's data and stored.
struct SslChoice {
    const char* mode;
    const char* words;
};
// The order of the entries is the order of the combo box. It also decides the first item, which a
// combo with nothing chosen shows.
const SslChoice kSslChoices[] = {
    {"verify-full", "加密，核对服务器证书和地址"},
    {"verify-ca", "加密，核对服务器证书"},
    {"require", "加密，不核对证书"},
    {"disable", "不加密"},
};

} // namespace

frmCentral::frmCentral(QString configIniPath, QString keyPath, Prompter& prompter, QWidget* parent)
    : QWidget(parent), configIniPath_(std::move(configIniPath)), keyPath_(std::move(keyPath)),
      prompter_(prompter) {
    setObjectName(QStringLiteral("frmCentral"));
    setWindowTitle(QStringLiteral("中心数据库设定"));
    setFont(UiFont::song(10.5));
    WidgetStyle::setBackground(this, kWindowColour);
    setFixedSize(400, 408);
    build();
    // When loading fails, only a notice is shown and the window still opens. The check box stays
    // unchecked, so the fields stay disabled, and the combo box stays on its first item.
    try {
        const SecretBox box(keyPath_);
        showSettings(CentralSettingsStore(box, configIniPath_).load());
    } catch (const AppError& error) {
        prompter_.notice(error.description());
    }
}

void frmCentral::build() {
    const QFont font = UiFont::song(10.5);
    chkEnabled_ = new QCheckBox(QStringLiteral("把测试记录发送到中心数据库"), this);
    chkEnabled_->setObjectName(QStringLiteral("chkEnabled"));
    WidgetStyle::place(chkEnabled_, 240, 120, 5000, kRowHeight);
    // Rows are kRowStep apart from 540; for example, row 2 sits at 540 + 420 × 2 = 1380. The
    // sslmode row follows at 540 + 420 × 6 = 3060, and the CA row at 3480.
    for (int i = 0; i < kFields; ++i) {
        const int top = 540 + kRowStep * i;
        WidgetStyle::label(this, WidgetStyle::indexedName("lblField", i),
                           QString::fromUtf8(kFieldLayout[i].caption), font,
                           QRect(240, top, 1200, kRowHeight));
        auto* entry = new QLineEdit(this);
        entry->setObjectName(WidgetStyle::indexedName("txtField", i));
        WidgetStyle::place(entry, 1500, top, 4200, kRowHeight);
        WidgetStyle::setEntryColours(entry);
        txtField_[static_cast<size_t>(i)] = entry;
    }
    txtField(4)->setEchoMode(QLineEdit::Password);
    const int sslTop = 540 + kRowStep * kFields;
    WidgetStyle::label(this, QStringLiteral("lblSslmode"), QStringLiteral("加密方式"), font,
                       QRect(240, sslTop, 1200, kRowHeight));
    cboSslmode_ = new QComboBox(this);
    cboSslmode_->setObjectName(QStringLiteral("cboSslmode"));
    for (const SslChoice& choice : kSslChoices) {
        // The shown words are the item text and the mode word is the item data; findData and
        // currentData work with the mode word.
        cboSslmode_->addItem(QString::fromUtf8(choice.words), QLatin1String(choice.mode));
    }
    WidgetStyle::place(cboSslmode_, 1500, sslTop, 4200, kRowHeight);
    const int caTop = sslTop + kRowStep;
    WidgetStyle::label(this, QStringLiteral("lblCAfile"), QStringLiteral("CA 证书文件"), font,
                       QRect(240, caTop, 1200, kRowHeight));
    txtCAfile_ = new QLineEdit(this);
    txtCAfile_->setObjectName(QStringLiteral("txtCAfile"));
    WidgetStyle::place(txtCAfile_, 1500, caTop, 4200, kRowHeight);
    WidgetStyle::setEntryColours(txtCAfile_);
    lblTest_ = WidgetStyle::label(this, QStringLiteral("lblTest"), QString(), font,
                                  QRect(240, caTop + kRowStep, 4500, 900));
    lblTest_->setWordWrap(true);
    cmdDetail_ = WidgetStyle::button(this, QStringLiteral("cmdDetail"), QStringLiteral("详情"),
                                     font, QRect(4860, caTop + kRowStep + 100, 840, 400));
    cmdDetail_->setVisible(false);
    // testDetail_ is filled only by a failed test, and the button is shown only after one.
    connect(cmdDetail_, &QPushButton::clicked, this,
            [this] { prompter_.notice(QStringLiteral("连接测试的详细情况：\n") + testDetail_); });
    const int buttonTop = caTop + kRowStep + 960;
    cmdTest_ = WidgetStyle::button(this, QStringLiteral("cmdTest"), QStringLiteral("测试连接"),
                                   font, QRect(240, buttonTop, 1500, 400));
    cmdOK_ = WidgetStyle::button(this, QStringLiteral("cmdOK"), QStringLiteral("确定"), font,
                                 QRect(2400, buttonTop, 1500, 400));
    cmdCancel_ = WidgetStyle::button(this, QStringLiteral("cmdCancel"), QStringLiteral("取消"),
                                     font, QRect(4200, buttonTop, 1500, 400));
    connect(cmdTest_, &QPushButton::clicked, this, &frmCentral::testConnection);
    connect(cmdOK_, &QPushButton::clicked, this, &frmCentral::store);
    connect(cmdCancel_, &QPushButton::clicked, this, &QWidget::close);
    // fields() holds the six entries, the combo box and the CA entry; the check box and the
    // buttons stay enabled.
    for (QWidget* field : fields()) {
        WidgetStyle::greyWhenDisabled(field);
    }
    connect(chkEnabled_, &QCheckBox::toggled, this, &frmCentral::enableFields);
    // Called once here because setChecked would not emit toggled while the box is still unchecked,
    // and the fields would stay enabled.
    enableFields(chkEnabled_->isChecked());
    WidgetStyle::closeOnEscape(this);
}

// While sending is off, the fields keep what they hold and cannot be changed, as in "FTP 设定".
void frmCentral::enableFields(bool on) {
    for (QWidget* field : fields()) {
        field->setEnabled(on);
    }
    // While a test runs, the test button stays off even when sending is switched on.
    cmdTest_->setEnabled(on && !testing_);
}

QList<QWidget*> frmCentral::fields() const {
    QList<QWidget*> all(txtField_.begin(), txtField_.end());
    all << cboSslmode_ << txtCAfile_;
    return all;
}

void frmCentral::showSettings(const CentralSettings& settings) {
    chkEnabled_->setChecked(settings.enabled);
    for (int i = 0; i < kFields; ++i) {
        txtField(i)->setText(settings.*kFieldLayout[i].member);
    }
    // findData returns -1 for a stored mode that is not offered. In that case the combo box shows
    // the mode of a default CentralSettings.
    const int mode = cboSslmode_->findData(settings.sslmode);
    cboSslmode_->setCurrentIndex(mode >= 0 ? mode
                                           : cboSslmode_->findData(CentralSettings{}.sslmode));
    txtCAfile_->setText(settings.caFile);
}

CentralSettings frmCentral::entered() const {
    CentralSettings settings;
    settings.enabled = chkEnabled_->isChecked();
    for (int i = 0; i < kFields; ++i) {
        // The text fields are taken as typed. Only caFile is trimmed here, and the station name is
        // trimmed only where it is checked or sent.
        settings.*kFieldLayout[i].member = txtField(i)->text();
    }
    settings.sslmode = cboSslmode_->currentData().toString();
    settings.caFile = txtCAfile_->text().trimmed();
    return settings;
}

// The test may wait for a server that does not answer; the window stays usable meanwhile, and a
// window closed before the answer just drops it.
void frmCentral::testConnection() {
    // testing_ keeps enableFields from turning the test button back on before showTest runs.
    testing_ = true;
    cmdTest_->setEnabled(false);
    cmdDetail_->setVisible(false);
    testDetail_.clear();
    lblTest_->setText(QStringLiteral("正在连接…"));
    // The settings are copied into the thread before it starts, so edits made during the test do
    // not change it. The QPointer follows the window's deletion, and showTest is queued onto the
    // window's thread.
    QThread* thread = QThread::create([settings = entered(), window = QPointer(this)] {
        const CentralConnectionTest::Outcome outcome = CentralConnectionTest::run(settings);
        QMetaObject::invokeMethod(
            window, [window, outcome] { window->showTest(outcome); }, Qt::QueuedConnection);
    });
    // No one keeps the thread pointer; the thread deletes itself once its function returns.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// A failure shows in a short line of our own; the server's whole answer is one press away.
void frmCentral::showTest(const CentralConnectionTest::Outcome& outcome) {
    testing_ = false;
    // The test button comes back only while sending is switched on.
    cmdTest_->setEnabled(chkEnabled_->isChecked());
    if (outcome.connected) {
        lblTest_->setText(outcome.text);
    } else {
        testDetail_ = outcome.text;
        lblTest_->setText(QStringLiteral("连接失败：") + CentralErrorSummary::of(outcome.text));
        cmdDetail_->setVisible(true);
    }
    // tested is emitted after either outcome, once lblTest shows it.
    emit tested(outcome.connected);
}

void frmCentral::store() {
    const CentralSettings settings = entered();
    // A station name is required only when sending is on. A name made only of spaces counts as
    // empty.
    if (settings.enabled && settings.station.trimmed().isEmpty()) {
        prompter_.notice(QStringLiteral("请填写工位名称：中心数据库用它区分各条线的记录。"));
        return;
    }
    try {
        const SecretBox box(keyPath_);
        // When sealing or writing fails, an error is shown and the window stays open; stored is
        // not emitted.
        CentralSettingsStore(box, configIniPath_).store(settings);
    } catch (const AppError& error) {
        prompter_.systemError(error);
        return;
    }
    emit stored(settings);
    close();
}
