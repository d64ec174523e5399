#include "Console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tablemill::cli {

namespace {
const QString kMask = QStringLiteral("********");
// Shorter passwords are not masked inside messages: replacing every "ab" would garble the
// text and still hint at the password.
constexpr qsizetype kShortestMaskedSecret = 3;
}  // namespace

Console::Console() : terminal_(isatty(STDERR_FILENO) != 0) {}

void Console::setSecrets(const QStringList& secrets) {
    secrets_.clear();
    for (const QString& s : secrets) {
        if (s.size() >= kShortestMaskedSecret) secrets_.append(s);
    }
    // The longest first, so a password that contains another is masked whole.
    std::sort(secrets_.begin(), secrets_.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString Console::masked(QString text) const {
    for (const QString& secret : secrets_) text.replace(secret, kMask);
    return text;
}

void Console::write(const QString& text) {
    std::fputs(masked(text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void Console::eraseStatus() {
    if (!status_.isEmpty()) write(QStringLiteral("\r\x1b[K"));
}

void Console::line(const QString& text) {
    eraseStatus();
    write(text + QLatin1Char('\n'));
    if (!status_.isEmpty()) write(status_);
}

void Console::prompt(const QString& text) {
    eraseStatus();
    status_.clear();
    write(text);
}

void Console::status(const QString& text) {
    if (!terminal_) return;
    eraseStatus();
    status_ = text;
    write(status_);
}

void Console::clearStatus() {
    eraseStatus();
    status_.clear();
}

}  // namespace tablemill::cli
