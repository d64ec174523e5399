/*
 * Answers the send's overwrite question and checks the destination's table names. destinationHas
 * compares names without regard to case. overwrite takes a yes or no from the option as given, and
 * otherwise asks through the UI.
 */
#include "SendQuestions.h"

#include "Console.h"
#include "ConsoleUserInterface.h"
#include "Interrupt.h"

namespace tablemill::cli {

SendQuestions::SendQuestions(ConsoleUserInterface& ui, Console& console,
                             std::optional<Overwrite> overwrite, QStringList destinationTables)
    : ui_(ui),
      console_(console),
      overwrite_(overwrite),
      destination_(std::move(destinationTables)) {}

bool SendQuestions::destinationHas(const QString& name) {
    return destination_.contains(name, Qt::CaseInsensitive);
}

OverwriteAnswer SendQuestions::overwrite(const QString& name) {
    const QString question = QStringLiteral("Would you like to overwrite %1?").arg(name);
    if (overwrite_ == Overwrite::Yes || overwrite_ == Overwrite::No) {
        const bool yes = overwrite_ == Overwrite::Yes;
        // A fixed answer is shown only when verbose, after the question.
        if (ui_.verbose())
            console_.line(question + (yes ? QStringLiteral(" yes") : QStringLiteral(" no")));
        return {yes, AnsweredBy::Option};
    }
    // With --overwrite=ask the question is read even when canAsk() is false; otherwise there is
    // nobody to ask and the table is kept.
    if (!ui_.canAsk() && overwrite_ != Overwrite::Ask) return {false, AnsweredBy::NoOneToAsk};
    const std::optional<bool> yes = ui_.readAnswer(question + QStringLiteral(" [y/n] "));
    // The end of the input answers no; a signal is no answer at all.
    if (!yes && interrupt::Received() != 0) return {false, AnsweredBy::Interrupted};
    return {yes.value_or(false), AnsweredBy::Person};
}

}  // namespace tablemill::cli
