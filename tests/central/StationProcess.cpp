/*
 * Runs one station: the `tester` program, offscreen, in a folder of its own, plus an optional
 * simulated tester on a pseudo-terminal. The constructor writes config.ini and the sealed central
 * settings, then prepares the process without starting it. Callers then start the simulator and
 * the program, and stop them in reverse order. The file accessors all resolve inside `dir_`.
 */
#include "StationProcess.h"

#include "central/CentralSettingsStore.h"
#include "platform/SecretBox.h"
#include "support/BuiltFiles.h"

#include <QProcessEnvironment>

using namespace std::chrono_literals;

namespace {
// Time allowed for the program to end after SIGTERM, and again after a kill.
constexpr int kEndMs = 30000;
const QString kConfigFolder = QStringLiteral("config");
} // namespace

// The password goes into config.ini sealed, as the settings window stores it, under the key the
// program reads from its configuration folder: Qt's XDG_CONFIG_HOME/tester.
StationProcess::StationProcess(const QString& name, const CentralSettings& server) : name_(name) {
    // The ini lines use CRLF endings. `savepath` points the program at this station's record file,
    // and `Com1` points it at the simulator's pseudo-terminal.
    dir_.writeConfig(QStringLiteral("[system]\r\nScannersType=0\r\nautosave=1\r\nsavepath=%1\r\n"
                                    "[ports]\r\nCom1=%2\r\n")
                         .arg(recordFile(), link())
                         .toLocal8Bit());
    // A copy carries this station's name, so each station reports under its own name.
    CentralSettings settings = server;
    settings.station = name;
    const SecretBox box(keyFile());
    CentralSettingsStore(box, configFile()).store(settings);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // This makes the program's configuration folder `config/tester` under the station folder, the
    // folder `keyFile` names.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.file(kConfigFolder));
    program_.setProcessEnvironment(environment);
    program_.setProgram(BuiltFiles::program(QStringLiteral("tester")));
    program_.setArguments({QStringLiteral("--appdir"), dir_.path()});
    // The program's output and errors go straight to the test's own output.
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
}

// The program goes before the tester it talks to and the folder it works in.
StationProcess::~StationProcess() {
    stopProgram();
}

QString StationProcess::recordFile() const {
    return dir_.file(QStringLiteral("records.mdb"));
}

QString StationProcess::outboxFile() const {
    return dir_.file(QStringLiteral("outbox.mdb"));
}

QString StationProcess::configFile() const {
    return dir_.file(QStringLiteral("config.ini"));
}

QString StationProcess::settingsFile() const {
    return dir_.file(QStringLiteral("sysset.mdb"));
}

QString StationProcess::keyFile() const {
    return dir_.file(kConfigFolder + QStringLiteral("/tester/installation.key"));
}

QString StationProcess::link() const {
    return dir_.file(QStringLiteral("tester.tty"));
}

bool StationProcess::startTester(const QStringList& simOptions) {
    tester_ = std::make_unique<TesterSimProcess>(
        link(), simOptions + QStringList{QStringLiteral("--sysset"), settingsFile()});
    return tester_->waitForLink(10s);
}

void StationProcess::stopTester() {
    // Resetting destroys the simulator process object.
    tester_.reset();
}

void StationProcess::startProgram() {
    program_.start();
}

bool StationProcess::stopProgram() {
    if (program_.state() == QProcess::NotRunning) {
        // If the program has already stopped, only its earlier exit status decides the result, so
        // a crash gives false.
        return program_.exitStatus() == QProcess::NormalExit;
    }
    program_.terminate();
    if (program_.waitForFinished(kEndMs)) {
        return true;
    }
    // The program ignored SIGTERM for 30 s, so it is killed and reported as not having ended.
    program_.kill();
    program_.waitForFinished(kEndMs);
    return false;
}
