#pragma once

#include "shell/ChildWindows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class CentralLink;
class InformationNotes;
class OrderedJobRunner;
class ParameterGroups;
class PendingQueue;
class ProductNumbering;
class Prompter;
class ReportPrinting;
class SerialLines;
class StationSecrets;
class TestRun;
class frmCentral;
class frmCheck;
class frmFTP;
class frmHistory;
class frmMain;
class frmParaCheck;
class frmStatistics;
class frmSystem;
class frmhelp;
class frmparaset;
struct AppState;
struct FtpConfirmation;
struct RunDatabases;

// The station's child windows, each opened from the main window, and what they hand back to the
// run: the parameter, test-information and self-check windows (which disable the main window
// while open), the query, statistics and product-history windows, the help, and the FTP and
// central database settings. A second click brings an open window to the front. A scanned code
// goes to the lookup window that is open, if any.
class StationWindows : public QObject {
    Q_OBJECT
public:
    // What the windows work on; every part outlives this object.
    struct Parts {
        AppState& app;
        frmMain& main;
        Prompter& prompter;
        RunDatabases& databases;
        InformationNotes& notes;
        SerialLines& lines;
        TestRun& run;
        ProductNumbering& numbering;
        std::optional<ParameterGroups>& parameterGroups;
        StationSecrets& secrets;
        CentralLink& central;
        OrderedJobRunner& endOfTest;
        PendingQueue& pendingQueue;
        ReportPrinting& printing;
    };

    explicit StationWindows(Parts parts, QObject* parent = nullptr);
    ~StationWindows() override;

    void openParameterWindow();
    void openTestInformation();
    void openSelfCheck();
    void openHelp();
    void openQueryWindow();
    void openStatisticsWindow(const QString& path);
    void openHistoryWindow(const QString& barcode, const QString& productNo, const QString& path);
    void openFtpSettings();
    void openCentralSettings();

    // The query or product-history window is open and takes scanned codes.
    bool lookupOpen() const;
    // Hands a scanned code to the lookup window that is open; nothing when none is.
    void takeBarcode(const QString& code);

    frmparaset* parameterWindow() const;
    frmCheck* selfCheckWindow() const;
    frmhelp* helpWindow() const;
    frmParaCheck* queryWindow() const;
    frmStatistics* statisticsWindow() const;
    frmHistory* historyWindow() const;
    frmFTP* ftpWindow() const;

signals:
    // The test-information window's start mode changed.
    void startWayChanged(int STARTway);

private:
    void parameterWindowClosed();
    void selfCheckClosed();
    void mainWindowBack();
    void ftpConfirmed(const FtpConfirmation& confirmation);
    void sendToTester(const QString& command);
    void warn(const QString& text);

    Parts parts_;
    ChildWindows children_;
    // Open child windows; each deletes itself when it closes.
    QPointer<frmparaset> frmparaset_;
    QPointer<frmSystem> frmSystem_;
    QPointer<frmCheck> frmCheck_;
    QPointer<frmhelp> frmhelp_;
    QPointer<frmParaCheck> frmParaCheck_;
    QPointer<frmStatistics> frmStatistics_;
    QPointer<frmHistory> frmHistory_;
    QPointer<frmCentral> frmCentral_;
    QPointer<frmFTP> frmFTP_;
};
