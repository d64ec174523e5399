#pragma once

#include "transfer/SendReport.h"

namespace tablemill {

class UserInterface;

// How the tables screen tells a send's failure, as the send handler's trap and its statement
// runner did: the error box with the step that failed, the statement runner's "Run-time error: "
// box, or the note that both sides are one database.
enum class SendBox { ErrorReport, RuntimeError, SameDatabase };

SendBox BoxOf(SendOperation operation);

// The handler's step number for a failure that the error box reports ("Send Table(s) to
// MySQL #2" numbers its steps two higher from 250 on); 0 for the others.
int StepOf(SendOperation operation, bool toTwo);

// The statement runner's own box: "Run-time error: " number, blank, description; OK, no icon,
// the application title.
QString RuntimeErrorText(const StatementFailure& failure);
void ShowRuntimeError(UserInterface& ui, const StatementFailure& failure);

}  // namespace tablemill
