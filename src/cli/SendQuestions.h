#pragma once

#include <QStringList>
#include <optional>

#include "CommandLine.h"
#include "transfer/SendRequest.h"

namespace tablemill::cli {

class ConsoleUserInterface;
class Console;

// Answers a send's questions on the command line: the destination's tables as it listed them
// before the send, and the overwrite question from --overwrite, else on the terminal (or on
// standard input with --overwrite=ask); with nobody to ask, a table the destination has is kept.
class SendQuestions : public Decider {
  public:
    SendQuestions(ConsoleUserInterface& ui, Console& console, std::optional<Overwrite> overwrite,
                  QStringList destinationTables);

    bool destinationHas(const QString& name) override;
    OverwriteAnswer overwrite(const QString& name) override;

  private:
    ConsoleUserInterface& ui_;
    Console& console_;
    std::optional<Overwrite> overwrite_;
    QStringList destination_;
};

}  // namespace tablemill::cli
