#include "ConsoleUserInterface.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <iostream>
#include <string>

#include "Console.h"
#include "connection/ConnectionTest.h"

namespace tablemill::cli {

QString ConsoleText(const QString& text, const QString& title) {
    static const QRegularExpression kBreaks(QStringLiteral("[\r\n]+"));
    QStringList lines = text.split(kBreaks, Qt::SkipEmptyParts);
    if (lines.isEmpty()) lines.append(QString());
    if (title != kAppTitle) lines.first() = title + QStringLiteral(": ") + lines.first();
    return lines.join(QStringLiteral("\n  "));
}

ConsoleUserInterface::ConsoleUserInterface(Console& console, Overwrite overwrite)
    : console_(console), overwrite_(overwrite) {}

Answer ConsoleUserInterface::messageBox(const QString& text, const QString& title, Buttons buttons,
                                        Icon /*icon*/) {
    if (buttons == Buttons::YesNo) return ask(text);
    console_.line(ConsoleText(text, title));
    // Apart from a successful connection test, every OK box tells of something that did not
    // happen: an error box, a rejected statement, a failed connection, nothing to work on.
    if (text != kConnectionSuccessful) ++errorLines_;
    return Answer::Ok;
}

Answer ConsoleUserInterface::ask(const QString& question) {
    Answer answer = Answer::No;
    if (overwrite_ == Overwrite::Ask) {
        for (;;) {
            console_.prompt(question + QStringLiteral(" [y/n] "));
            std::string reply;
            if (!std::getline(std::cin, reply)) {
                console_.line(QStringLiteral("no"));  // end of input answers no
                break;
            }
            const QString word = QString::fromStdString(reply).trimmed().toLower();
            if (word == QLatin1String("y") || word == QLatin1String("yes")) {
                answer = Answer::Yes;
                break;
            }
            if (word == QLatin1String("n") || word == QLatin1String("no")) break;
        }
    } else {
        answer = overwrite_ == Overwrite::Yes ? Answer::Yes : Answer::No;
        console_.line(question +
                      (answer == Answer::Yes ? QStringLiteral(" yes") : QStringLiteral(" no")));
    }
    if (answerHook_) answerHook_(question, answer);
    return answer;
}

QString ConsoleUserInterface::inputBox(const QString& /*prompt*/, const QString& /*title*/,
                                       const QString& /*defaultText*/) {
    return inputAnswer_;
}

void ConsoleUserInterface::setProgress(double value) {
    if (progressHook_) progressHook_(value);
}

void ConsoleUserInterface::processEvents() {
    QCoreApplication::processEvents();
}

}  // namespace tablemill::cli
