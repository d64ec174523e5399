#include "Console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "Terminal.h"

namespace tablemill::cli {

namespace {
const QString kMask = QStringLiteral("********");
// Shorter passwords are not masked inside messages: replacing every "ab" would garble the
// text and still hint at the password.
constexpr qsizetype kShortestMaskedSecret = 3;

int CodePointWidth(char32_t c) {
    const int width = wcwidth(static_cast<wchar_t>(c));
    return width < 0 ? 1 : width;
}
}  // namespace

int DisplayWidth(const QString& text) {
    int width = 0;
    for (const char32_t c : text.toUcs4()) width += CodePointWidth(c);
    return width;
}

QString FitToWidth(const QString& text, int columns) {
    if (DisplayWidth(text) <= columns) return text;
    QString cut;
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const int w = CodePointWidth(c);
        if (width + w > columns - 1) break;  // room for the ellipsis
        cut += QString::fromUcs4(&c, 1);
        width += w;
    }
    return columns > 0 ? cut + QStringLiteral("…") : QString();
}

Console::Console() : terminal_(isatty(STDERR_FILENO) != 0) {}

void Console::addSecrets(const QStringList& secrets) {
    for (const QString& s : secrets) {
        if (s.size() >= kShortestMaskedSecret && !secrets_.contains(s)) secrets_.append(s);
    }
    // The longest first, so a password that contains another is masked whole.
    std::sort(secrets_.begin(), secrets_.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

int Console::columns() const {
    return terminal_ ? TerminalColumns(STDERR_FILENO) : 0;
}

QString Console::masked(QString text) const {
    for (const QString& secret : secrets_) text.replace(secret, kMask);
    return text;
}

void Console::write(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void Console::eraseStatus() {
    if (!status_.isEmpty()) write(QStringLiteral("\r\x1b[K"));
}

void Console::line(const QString& text) {
    eraseStatus();
    write(masked(text) + QLatin1Char('\n'));
    if (!status_.isEmpty()) write(status_);
}

void Console::prompt(const QString& text) {
    eraseStatus();
    status_.clear();
    write(masked(text));
}

void Console::status(const QString& text) {
    if (!terminal_) return;
    eraseStatus();
    // One column short of the width: a terminal wraps when the last column is written.
    const int width = columns();
    status_ = FitToWidth(masked(text), width > 1 ? width - 1 : 79);
    write(status_);
}

void Console::clearStatus() {
    eraseStatus();
    status_.clear();
}

}  // namespace tablemill::cli
