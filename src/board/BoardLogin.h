#pragma once

#include "board/LoginThrottle.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

// The board's login for a factory LAN: HTTP basic authentication against the configured PBKDF2
// verifier, throttled so that guessing is slow and never ties up the server. A failing address,
// or every new one after too many failures, waits (LoginThrottle); at most kVerifyingAtOnce
// verifications run at once and a request beyond them is refused at once instead of queueing on a
// thread. The one good answer, once verified, is remembered as a digest under a key of this run, so
// a logged-in page costs no verification.
class BoardLogin {
public:
    static constexpr int kVerifyingAtOnce = 2;

    // What to answer: 200 lets the request through, 401 asks for the login, 429 and 503 refuse
    // it for `retryAfter` with a message for the person at the browser.
    struct Verdict {
        int status = 200;
        std::chrono::seconds retryAfter{0};
        QString message;
    };

    // An empty user: no login is asked for.
    BoardLogin(QString user, QString verifier);

    Verdict check(const std::string& authorization, const std::string& address);

private:
    Verdict checkAdmitted(const std::string& authorization, const std::string& address);
    bool verifies(const std::string& authorization) const;
    QByteArray digestOf(const std::string& authorization) const;
    bool isKnownGood(const QByteArray& digest);
    static Verdict tooManyFailures(std::chrono::seconds wait);

    const QString user_;
    const QString verifier_;
    const QByteArray key_;
    LoginThrottle throttle_;
    std::atomic<int> verifying_{0};
    std::mutex knownGoodMutex_;
    QByteArray knownGood_;
};
