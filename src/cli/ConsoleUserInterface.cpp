/*
 * Turns the window program's message boxes into console output on standard error. An OK box
 * becomes one or more lines, a yes/no box a prompt answered with y or n, and an error box a single
 * failure line unless verbose is set. The input box returns the text preset for it. Boxes that
 * report something not done raise errorLines_, which callers read to choose the exit status.
 */
#include "ConsoleUserInterface.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include "Console.h"
#include "Terminal.h"
#include "app/ErrorReport.h"
#include "connection/ConnectionTest.h"

namespace tablemill::cli {

QString ConsoleText(const QString& text, const QString& title) {
    static const QRegularExpression kBreaks(QStringLiteral("[\r\n]+"));
    // Runs of CR and LF split the text, and empty parts are dropped, so "a\r\n\r\nb" gives two
    // lines. An empty text still yields one empty line, so a title can be put before it.
    QStringList lines = text.split(kBreaks, Qt::SkipEmptyParts);
    if (lines.isEmpty()) lines.append(QString());
    // Boxes with the program's own title get no prefix; others begin "Title: ". The later lines
    // are joined with "\n  " so they print indented.
    if (title != kAppTitle) lines.first() = title + QStringLiteral(": ") + lines.first();
    return lines.join(QStringLiteral("\n  "));
}

QString FailureLine(const QString& label, unsigned number, const QString& description) {
    QString line = label.isEmpty() ? description : label + QStringLiteral(": ") + description;
    // A number of 0 means there is none. For example, ("MySQL #2", 1146, "Table missing") gives
    // "MySQL #2: Table missing (1146)", while 0 leaves the parentheses off.
    if (number != 0) line += QStringLiteral(" (%1)").arg(number);
    return line;
}

ConsoleUserInterface::ConsoleUserInterface(Console& console, Terminal& terminal, bool verbose)
    : console_(console), terminal_(terminal), verbose_(verbose) {}

bool ConsoleUserInterface::canAsk() const {
    return terminal_.available();
}

Answer ConsoleUserInterface::messageBox(const QString& text, const QString& title, Buttons buttons,
                                        Icon /*icon*/) {
    // A yes/no box prints no line of its own and is never counted as an error.
    if (buttons == Buttons::YesNo) return ask(text);
    // Apart from a successful connection test, every OK box tells of something that did not
    // happen: an error box, a refused statement, a failed connection, nothing to work on.
    if (text != kConnectionSuccessful) ++errorLines_;
    console_.line(ConsoleText(text, title));
    return Answer::Ok;
}

Answer ConsoleUserInterface::detailedMessageBox(const QString& text, const QString& title,
                                                Buttons buttons, Icon icon,
                                                const QString& details) {
    const Answer answer = messageBox(text, title, buttons, icon);
    // Details follow the box's text, indented two spaces, and the box's own answer is returned.
    if (!details.isEmpty()) console_.line(QStringLiteral("  ") + details);
    return answer;
}

void ConsoleUserInterface::errorBox(const ErrorDetails& error) {
    if (verbose_) {
        UserInterface::errorBox(error);
        return;
    }
    ++errorLines_;
    // There is a label only when the error names a side and setSideLabel has been called.
    // Otherwise the line is the description alone.
    const QString label = error.side && sideLabel_ ? sideLabel_(*error.side) : QString();
    // simplified() folds line breaks and runs of spaces into single spaces, so the failure stays
    // on one line.
    console_.line(FailureLine(label, error.number, error.description.simplified()));
}

Answer ConsoleUserInterface::ask(const QString& question) {
    // Any question but the overwrite one (trust an SSH host key?) is a person's to answer,
    // never an option's: without a terminal it is no.
    const QString prompt = ConsoleText(question, kAppTitle) + QStringLiteral(" [y/n] ");
    // Without a terminal, and also when readAnswer gives nothing (end of input or a signal), the
    // answer is No.
    return terminal_.available() && readAnswer(prompt) == true ? Answer::Yes : Answer::No;
}

std::optional<bool> ConsoleUserInterface::readAnswer(const QString& prompt) {
    console_.clearStatus();
    // The prompt is repeated for any reply other than y, yes, n or no. Case and surrounding spaces
    // are ignored.
    for (;;) {
        std::optional<QString> reply;
        if (terminal_.available()) {
            reply = terminal_.ask(prompt, false);
        } else {
            console_.prompt(prompt);
            const std::optional<QByteArray> line = ReadLine(STDIN_FILENO);
            if (line) reply = QString::fromLocal8Bit(*line);
            // Ends the prompt's line after the reply read from standard input. At the end of the
            // input it prints "no" to show what was taken.
            console_.line(line ? QString() : QStringLiteral("no"));
        }
        if (!reply) return std::nullopt;
        const QString word = reply->trimmed().toLower();
        if (word == QLatin1String("y") || word == QLatin1String("yes")) return true;
        if (word == QLatin1String("n") || word == QLatin1String("no")) return false;
    }
}

QString ConsoleUserInterface::inputBox(const QString& /*prompt*/, const QString& /*title*/,
                                       const QString& /*defaultText*/) {
    // The prompt and the default are ignored. The result is whatever setInputAnswer stored, or
    // empty if it was never called.
    return inputAnswer_;
}

void ConsoleUserInterface::processEvents() {
    QCoreApplication::processEvents();
}

}  // namespace tablemill::cli
