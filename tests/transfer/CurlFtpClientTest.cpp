/*
 * Exercises CurlFtpClient against local FTP server processes, a listener that never answers, and a
 * closed port. Each request returns an id at once; its FtpResult arrives later through the
 * finished signal, which the fixture collects while pumping events. The tests cover uploads
 * landing under a free name without a temporary file left behind, queued requests finishing in
 * order, refused logins, absent servers, read-only folders, the UploadGate hook before the rename,
 * settling an interrupted upload, destruction with requests in flight, and FTPS certificate
 * checks.
 */
#include "transfer/CurlFtpClient.h"
#include "QuickFtpTimeouts.h"
#include "common/AppError.h"
#include "support/ErrorNumberOf.h"
#include "support/EventPump.h"
#include "support/FtpServerProcess.h"
#include "support/SilentListener.h"
#include "support/TestCertificate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

FtpServer serverOf(const FtpServerProcess& process) {
    FtpServer server;
    server.address = QStringLiteral("127.0.0.1");
    server.port = process.port();
    server.userName = process.userName();
    server.password = process.password();
    return server;
}

// Fixed credentials, for endpoints where a login can never succeed anyway.
FtpServer serverAt(quint16 port) {
    FtpServer server;
    server.address = QStringLiteral("127.0.0.1");
    server.port = port;
    server.userName = QStringLiteral("station");
    server.password = QStringLiteral("whatever");
    return server;
}

class FtpClientTest : public testing::Test {
protected:
    FtpClientTest() {
        // The connection is made in the constructor, so no result can be missed. A single result
        // delivered on a thread other than the client object's own clears the flag for the rest of
        // the test.
        QObject::connect(&client, &FtpClient::finished, [this](const FtpResult& result) {
            results.push_back(result);
            reportedOnTheClientsThread &= QThread::currentThread() == client.thread();
        });
    }

    QString localFile(const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("tmp.dat"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // The result of the given request, once it has arrived.
    FtpResult resultOf(quint64 request) {
        const auto arrived = [&] {
            return std::any_of(results.begin(), results.end(),
                               [&](const FtpResult& r) { return r.request == request; });
        };
        EXPECT_TRUE(pumpEventsUntil(arrived, 60s)) << "request " << request << " never ended";
        for (const FtpResult& r : results) {
            if (r.request == request) {
                return r;
            }
        }
        return {};
    }

    QTemporaryDir dir;
    CurlFtpClient client{quickTimeouts()};
    std::vector<FtpResult> results;
    bool reportedOnTheClientsThread = true;
};

} // namespace

TEST_F(FtpClientTest, UploadArrivesWholeUnderItsNameAndLeavesNoTemporaryFile) {
    FtpServerProcess server;
    ASSERT_NE(server.port(), 0);
    // The explicit length keeps the bytes after the embedded zero byte. The server must then list
    // only the final name, with the exact content.
    const QByteArray content("\x1f\x8b scrambled \r\n bytes \xff\x00 end", 29);
    const FtpResult result = resultOf(
        client.upload(serverOf(server), localFile(content), QStringLiteral("A0120120315P100.dat")));
    EXPECT_EQ(result.outcome, FtpOutcome::Completed) << result.description.toStdString();
    EXPECT_EQ(result.remoteName, QStringLiteral("A0120120315P100.dat"));
    EXPECT_EQ(server.fileNames(), QStringList{QStringLiteral("A0120120315P100.dat")});
    EXPECT_EQ(server.fileContent(QStringLiteral("A0120120315P100.dat")), content);
    EXPECT_TRUE(reportedOnTheClientsThread);
}

TEST_F(FtpClientTest, ANameInChineseArrivesAsItIs) {
    FtpServerProcess server;
    ASSERT_NE(server.port(), 0);
    const QString name = QStringLiteral("华南20120315电饭煲.dat");
    const FtpResult result = resultOf(client.upload(serverOf(server), localFile("x"), name));
    EXPECT_EQ(result.outcome, FtpOutcome::Completed) << result.description.toStdString();
    EXPECT_EQ(server.fileNames(), QStringList{name});
}

TEST_F(FtpClientTest, NothingOnTheServerIsOverwrittenAndRequestsRunOneAtATimeInOrder) {
    FtpServerProcess server;
    ASSERT_NE(server.port(), 0);
    {
        QFile existing(server.folder() + QStringLiteral("/A01.dat"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("received yesterday");
    }
    // All three are queued before the first has listed the folder: run side by side, they
    // would pick the same free name.
    std::vector<quint64> requests;
    // Every upload reuses the same local path, which is rewritten between requests; the next test
    // shows that each request keeps the content the file had when it was made.
    for (const char* content : {"first", "second", "third"}) {
        requests.push_back(
            client.upload(serverOf(server), localFile(content), QStringLiteral("A01.dat")));
    }
    // A01.dat already exists, so the three uploads take the next free forms in request order, and
    // their results arrive in that same order.
    const QStringList expected = {"A01_2.dat", "A01_3.dat", "A01_4.dat"};
    for (size_t i = 0; i < requests.size(); ++i) {
        const FtpResult result = resultOf(requests[i]);
        EXPECT_EQ(result.outcome, FtpOutcome::Completed) << result.description.toStdString();
        EXPECT_EQ(result.remoteName, expected[static_cast<qsizetype>(i)]);
    }
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].request, requests[i]);
    }
    EXPECT_EQ(server.fileContent(QStringLiteral("A01.dat")), QByteArray("received yesterday"));
    EXPECT_EQ(server.fileContent(QStringLiteral("A01_2.dat")), QByteArray("first"));
    EXPECT_EQ(server.fileContent(QStringLiteral("A01_3.dat")), QByteArray("second"));
    EXPECT_EQ(server.fileContent(QStringLiteral("A01_4.dat")), QByteArray("third"));
}

TEST_F(FtpClientTest, TheFileIsTakenAsItIsWhenTheUploadIsRequested) {
    FtpServerProcess server;
    ASSERT_NE(server.port(), 0);
    const quint64 request =
        client.upload(serverOf(server), localFile("this batch"), QStringLiteral("B.dat"));
    // Overwrites the local file right after upload() returns, yet the server receives the first
    // content.
    localFile("the next batch");
    EXPECT_EQ(resultOf(request).outcome, FtpOutcome::Completed);
    EXPECT_EQ(server.fileContent(QStringLiteral("B.dat")), QByteArray("this batch"));
}

TEST_F(FtpClientTest, AMissingLocalFileIsRefusedAtOnce) {
    FtpServerProcess server;
    // Rejected synchronously with ErrorNumber::FileAccess, before any request is queued.
    EXPECT_EQ(errorOf([&] {
                  client.upload(serverOf(server), dir.filePath(QStringLiteral("none.dat")),
                                QStringLiteral("C.dat"));
              }),
              ErrorNumber::FileAccess);
}

TEST_F(FtpClientTest, ConnectionTestLogsInOrReportsTheRefusal) {
    FtpServerProcess server;
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(resultOf(client.testConnection(serverOf(server))).outcome, FtpOutcome::Completed);

    FtpServer wrong = serverOf(server);
    wrong.password = QStringLiteral("not-the-password-7731");
    // Both a connection test and an upload with the wrong password fail with reply 530. The
    // description never contains the password, and nothing reaches the server.
    for (const quint64 request :
         {client.testConnection(wrong), client.upload(wrong, localFile("x"), "D.dat")}) {
        const FtpResult result = resultOf(request);
        EXPECT_EQ(result.outcome, FtpOutcome::Failed);
        EXPECT_EQ(result.replyCode, 530) << result.description.toStdString();
        EXPECT_FALSE(result.description.contains(wrong.password));
    }
    EXPECT_TRUE(server.fileNames().isEmpty());
}

TEST_F(FtpClientTest, NoServerAtTheAddressIsTheDistinctNoConnectionFailure) {
    const FtpServer nobody = serverAt(SilentListener::closedPort());
    // A closed port, and an address made only of spaces, both give NoConnection, which is distinct
    // from Failed.
    EXPECT_EQ(resultOf(client.testConnection(nobody)).outcome, FtpOutcome::NoConnection);
    EXPECT_EQ(resultOf(client.upload(nobody, localFile("x"), "E.dat")).outcome,
              FtpOutcome::NoConnection);
    FtpServer noAddress = nobody;
    noAddress.address = QStringLiteral("  ");
    EXPECT_EQ(resultOf(client.testConnection(noAddress)).outcome, FtpOutcome::NoConnection);
}

TEST_F(FtpClientTest, AReadOnlyFolderRefusesTheFile) {
    FtpServerProcess server(FtpServerProcess::Access::ReadOnly);
    ASSERT_NE(server.port(), 0);
    const FtpResult result =
        resultOf(client.upload(serverOf(server), localFile("x"), QStringLiteral("F.dat")));
    EXPECT_EQ(result.outcome, FtpOutcome::Failed);
    // The server's 550 refusal is passed on as the reply code, and no file is left.
    EXPECT_EQ(result.replyCode, 550);
    EXPECT_TRUE(server.fileNames().isEmpty());
}

TEST_F(FtpClientTest, AFileThatCannotBeRenamedIsAFailureAndIsTakenAwayAgain) {
    FtpServerProcess server(FtpServerProcess::Access::WriteWithoutRename);
    ASSERT_NE(server.port(), 0);
    const FtpResult result =
        resultOf(client.upload(serverOf(server), localFile("x"), QStringLiteral("K.dat")));
    // When the server refuses the rename, the upload fails with 550 and the temporary file is
    // removed as well.
    EXPECT_EQ(result.outcome, FtpOutcome::Failed);
    EXPECT_EQ(result.replyCode, 550);
    EXPECT_TRUE(server.fileNames().isEmpty()) << server.fileNames().join(' ').toStdString();
}

// The gate sees the whole file on the server before the rename; a gate that refuses leaves
// nothing, and a rename the server refuses after the gate let it keeps the file for settling.
TEST_F(FtpClientTest, TheGateDecidesTheRenameAndARefusedRenameKeepsTheFileForSettling) {
    FtpServerProcess server;
    FtpServerProcess noRename(FtpServerProcess::Access::WriteWithoutRename);
    ASSERT_NE(server.port(), 0);
    ASSERT_NE(noRename.port(), 0);
    // The gate receives the temporary name; from inside the gate, the server lists exactly that
    // name.
    const QString temporary = QStringLiteral("L.dat.0000abcd.part");
    QStringList seenBeforeRename;
    UploadGate refusing{temporary, [&] {
                            seenBeforeRename = server.fileNames();
                            return false;
                        }};
    const FtpResult refused =
        resultOf(client.upload(serverOf(server), localFile("whole"), "L.dat", refusing));
    // A refusing gate gives a definite failure (inDoubt false) and leaves nothing. A rename the
    // server refuses after the gate allowed it is marked inDoubt, and the complete temporary file
    // stays for settling.
    EXPECT_EQ(refused.outcome, FtpOutcome::Failed);
    EXPECT_FALSE(refused.inDoubt);
    EXPECT_EQ(seenBeforeRename, QStringList{temporary});
    EXPECT_TRUE(server.fileNames().isEmpty()) << server.fileNames().join(' ').toStdString();

    UploadGate letting{temporary, [] { return true; }};
    const FtpResult unanswered =
        resultOf(client.upload(serverOf(noRename), localFile("whole"), "L.dat", letting));
    EXPECT_EQ(unanswered.outcome, FtpOutcome::Failed);
    EXPECT_TRUE(unanswered.inDoubt);
    EXPECT_EQ(noRename.fileNames(), QStringList{temporary});
    EXPECT_EQ(noRename.fileContent(temporary), QByteArray("whole"));
}

// Another station's file that arrives under the same name while ours is on its way is never
// replaced: pyftpdlib's rename replaces an existing name, as many servers' do, so only a check
// right before the rename keeps it.
TEST_F(FtpClientTest, ANameTakenDuringTheTransferIsNotReplacedByTheRename) {
    const struct {
        const char* name;
        QStringList arriving;
        const char* landsAs;
    } cases[] = {
        {"nothing arrives", {}, "M.dat"},
        {"the name arrives", {"M.dat"}, "M_2.dat"},
        {"the name and its next form arrive", {"M.dat", "M_2.dat"}, "M_3.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FtpServerProcess server;
        ASSERT_NE(server.port(), 0);
        // The gate writes the arriving names into the server folder, that is, after our transfer
        // and before our rename. Ours must then land on the first free form, and the count check
        // shows that no temporary file is left.
        UploadGate otherStationMeanwhile{QString(), [&] {
                                             for (const QString& name : c.arriving) {
                                                 QFile other(server.folder() + '/' + name);
                                                 EXPECT_TRUE(other.open(QIODevice::WriteOnly));
                                                 other.write("other station");
                                             }
                                             return true;
                                         }};
        const FtpResult result = resultOf(
            client.upload(serverOf(server), localFile("ours"), "M.dat", otherStationMeanwhile));
        EXPECT_EQ(result.outcome, FtpOutcome::Completed) << result.description.toStdString();
        EXPECT_EQ(result.remoteName, QString::fromUtf8(c.landsAs));
        EXPECT_EQ(server.fileContent(QString::fromUtf8(c.landsAs)), QByteArray("ours"));
        for (const QString& name : c.arriving) {
            EXPECT_EQ(server.fileContent(name), QByteArray("other station")) << name.toStdString();
        }
        EXPECT_EQ(server.fileNames().size(), c.arriving.size() + 1)
            << server.fileNames().join(' ').toStdString();
    }
}

// What a stop left on the server, and what settling makes of it.
TEST_F(FtpClientTest, SettlingFinishesWhatAStopInterrupted) {
    struct Case {
        const char* name;
        const char* onServer;
        bool renameAllowed;
        bool landed;
        QStringList after;
    };
    // With the rename allowed, a leftover temporary file is renamed to the final name, or to the
    // next free form if that name is taken, and a final name already present counts as landed.
    // Without it, the temporary file is removed and landed is false. Every case completes.
    const Case cases[] = {
        {"stopped after the rename", "M.dat", true, true, {"M.dat"}},
        {"stopped before the rename", "M.dat.00000001.part", true, true, {"M.dat"}},
        {"stopped before the rename, name taken meanwhile",
         "M.dat M.dat.00000001.part",
         true,
         true,
         {"M.dat", "M_2.dat"}},
        {"stopped during the transfer", "M.dat.00000001.part", false, false, {}},
        {"stopped before the transfer", "", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpServerProcess server;
        ASSERT_NE(server.port(), 0);
        // An empty string splits into no names, which stands for a server with nothing left on it.
        for (const QString& name : QString::fromLatin1(c.onServer).split(' ', Qt::SkipEmptyParts)) {
            QFile file(server.folder() + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("batch");
        }
        const FtpResult result = resultOf(client.settle(
            serverOf(server), QStringLiteral("M.dat.00000001.part"), "M.dat", c.renameAllowed));
        EXPECT_EQ(result.outcome, FtpOutcome::Completed);
        EXPECT_EQ(result.landed, c.landed);
        QStringList names = server.fileNames();
        names.sort();
        EXPECT_EQ(names, c.after);
    }
}

TEST_F(FtpClientTest, AServerThatAcceptsAndNeverAnswersEndsInFailure) {
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    // The listener accepts connections but never replies, which ends in Failed rather than
    // NoConnection.
    EXPECT_EQ(resultOf(client.testConnection(serverAt(silent.port()))).outcome, FtpOutcome::Failed);
    EXPECT_EQ(resultOf(client.upload(serverAt(silent.port()), localFile("x"), "G.dat")).outcome,
              FtpOutcome::Failed);
}

// A hang here is the failure: the client must stop its worker even while a server keeps a
// request waiting far beyond the test's own time limit.
TEST(CurlFtpClient, GoingAwayWithARequestInFlightDoesNotWaitForIt) {
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    FtpTimeouts patient;
    // The response timeout is an hour; the two requests leave one in flight and one queued, and
    // the test passes only if the destructor returns without waiting for either.
    patient.response = 3600s;
    CurlFtpClient client(patient);
    client.testConnection(serverAt(silent.port()));
    client.testConnection(serverAt(silent.port()));
}

namespace {
class FtpsTest : public FtpClientTest {
protected:
    // Sets secure and the CA file on top of the plain server's details; the first case below
    // passes an empty CA file to rely on the system's authorities alone.
    FtpServer secureServerOf(const FtpServerProcess& process, const QString& caFile) {
        FtpServer server = serverOf(process);
        server.secure = true;
        server.caFile = caFile;
        return server;
    }
};
} // namespace

TEST_F(FtpsTest, AnEncryptedSessionWithAVerifiedCertificateDeliversTheFile) {
    TestCertificate certificate;
    ASSERT_TRUE(certificate.isValid());
    // The server presents this certificate, and the client is given the same certificate as its CA
    // file, so verification succeeds.
    FtpServerProcess server(certificate.certificate(), certificate.privateKey());
    ASSERT_NE(server.port(), 0);
    const FtpResult result = resultOf(client.upload(
        secureServerOf(server, certificate.certificate()), localFile("secret"), "H.dat"));
    EXPECT_EQ(result.outcome, FtpOutcome::Completed) << result.description.toStdString();
    EXPECT_EQ(server.fileContent(QStringLiteral("H.dat")), QByteArray("secret"));
}

TEST_F(FtpsTest, ACertificateThatDoesNotVerifyIsRefused) {
    TestCertificate certificate;
    TestCertificate elsewhere(QStringLiteral("DNS:elsewhere.example"));
    ASSERT_TRUE(certificate.isValid());
    ASSERT_TRUE(elsewhere.isValid());
    FtpServerProcess server(certificate.certificate(), certificate.privateKey());
    FtpServerProcess misnamed(elsewhere.certificate(), elsewhere.privateKey());
    ASSERT_NE(server.port(), 0);
    ASSERT_NE(misnamed.port(), 0);
    struct Case {
        const char* name;
        FtpServer server;
    };
    // Each case must fail before any data is stored, as the empty file lists on both servers show.
    const Case cases[] = {
        {"self-signed, not in the system's authorities", secureServerOf(server, QString())},
        {"signed by another authority", secureServerOf(server, elsewhere.certificate())},
        {"issued for another host", secureServerOf(misnamed, elsewhere.certificate())},
    };
    for (const Case& c : cases) {
        const FtpResult result = resultOf(client.upload(c.server, localFile("secret"), "I.dat"));
        EXPECT_EQ(result.outcome, FtpOutcome::Failed) << c.name;
    }
    EXPECT_TRUE(server.fileNames().isEmpty());
    EXPECT_TRUE(misnamed.fileNames().isEmpty());
}

TEST_F(FtpsTest, AnEncryptedSessionNeverFallsBackToPlainFtp) {
    FtpServerProcess plain;
    ASSERT_NE(plain.port(), 0);
    // A server without TLS must make the secure upload fail, not continue in plain FTP.
    const FtpResult result =
        resultOf(client.upload(secureServerOf(plain, QString()), localFile("secret"), "J.dat"));
    EXPECT_EQ(result.outcome, FtpOutcome::Failed);
    EXPECT_TRUE(plain.fileNames().isEmpty());
}
