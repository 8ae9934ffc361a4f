/*
 * Decides for each request whether it passes the login. check lets everything through when no user
 * is configured and asks for credentials when none came. It then consults the throttle, and
 * checkAdmitted tries the remembered digest before the slow verifier. The throttle is told the
 * outcome of each attempt it admitted, so refused attempts are never settled. What is remembered
 * is an HMAC-SHA256 of the whole header under a key made at construction, never the header itself.
 */
#include "board/BoardLogin.h"

#include "platform/PasswordVerifier.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

const std::string kBasic = "Basic ";

// 32 bytes from the system generator, filled as eight 32-bit words; the key is made anew each run,
// so digests from earlier runs can never match.
QByteArray randomKey() {
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()),
                                          key.size() / static_cast<qsizetype>(sizeof(quint32)));
    return key;
}

} // namespace

BoardLogin::BoardLogin(QString user, QString verifier)
    : user_(std::move(user)), verifier_(std::move(verifier)), key_(randomKey()) {}

BoardLogin::Verdict BoardLogin::check(const std::string& authorization,
                                      const std::string& address) {
    if (user_.isEmpty()) {
        return {};
    }
    // A browser's first request carries no login: it is asked for, and that is no failure.
    if (authorization.empty()) {
        return {401, {}, {}};
    }
    const LoginThrottle::Clock::time_point now = LoginThrottle::Clock::now();
    // A wait above zero means the address is still in its backoff; the attempt is then neither
    // verified nor settled.
    if (const std::chrono::seconds wait = throttle_.admit(address, now); wait.count() > 0) {
        return tooManyFailures(wait);
    }
    const Verdict verdict = checkAdmitted(authorization, address);
    throttle_.settle(address, verdict.status == 200, LoginThrottle::Clock::now());
    return verdict;
}

// An admitted attempt; every outcome but the good answer counts as a failure of the address.
BoardLogin::Verdict BoardLogin::checkAdmitted(const std::string& authorization,
                                              const std::string& address) {
    // Before the good answer is compared: while the board is refusing, a new address learns
    // nothing from its guesses.
    if (const std::chrono::seconds wait = throttle_.boardWait(address, LoginThrottle::Clock::now());
        wait.count() > 0) {
        return tooManyFailures(wait);
    }
    const QByteArray digest = digestOf(authorization);
    if (isKnownGood(digest)) {
        return {};
    }
    // The counter is raised before the test, so two requests cannot both see room. One that finds
    // three running lowers it again and gets a 503 for one second.
    if (++verifying_ > kVerifyingAtOnce) {
        --verifying_;
        return {503, std::chrono::seconds(1), QStringLiteral("登录验证繁忙，请稍后再试")};
    }
    const bool good = verifies(authorization);
    --verifying_;
    if (!good) {
        return {401, {}, {}};
    }
    const std::lock_guard lock(knownGoodMutex_);
    // Only one digest is kept: a newer good header replaces the older one.
    knownGood_ = digest;
    return {};
}

bool BoardLogin::verifies(const std::string& authorization) const {
    if (authorization.compare(0, kBasic.size(), kBasic) != 0) {
        return false;
    }
    const QString pair = QString::fromUtf8(
        QByteArray::fromBase64(QByteArray::fromStdString(authorization.substr(kBasic.size()))));
    const qsizetype colon = pair.indexOf(QLatin1Char(':'));
    return colon > 0 && pair.left(colon) == user_ &&
           PasswordVerifier::matchesText(verifier_, pair.mid(colon + 1));
}

QByteArray BoardLogin::digestOf(const std::string& authorization) const {
    return QMessageAuthenticationCode::hash(QByteArray::fromStdString(authorization), key_,
                                            QCryptographicHash::Sha256);
}

bool BoardLogin::isKnownGood(const QByteArray& digest) {
    const std::lock_guard lock(knownGoodMutex_);
    return !knownGood_.isEmpty() && digest == knownGood_;
}

BoardLogin::Verdict BoardLogin::tooManyFailures(std::chrono::seconds wait) {
    return {
        429, wait,
        QStringLiteral("登录失败次数过多，请 %1 秒后再试").arg(static_cast<qint64>(wait.count()))};
}
