/*
 * Maps each send operation to the box that reports its failure and to the step number that box
 * shows, and formats the statement runner's run-time error box.
 */
#include "SendSteps.h"

#include "app/UserInterface.h"

namespace tablemill {

SendBox BoxOf(SendOperation operation) {
    switch (operation) {
        case SendOperation::Create:
        case SendOperation::WriteRows:
        case SendOperation::Finish:
        case SendOperation::ReadObjects:
        case SendOperation::CreateObject:
            return SendBox::RuntimeError;
        case SendOperation::SameDatabase:
            return SendBox::SameDatabase;
        // Every operation not named above falls to the error box.
        default:
            return SendBox::ErrorReport;
    }
}

int StepOf(SendOperation operation, bool toTwo) {
    // Only the two closing steps differ by direction: CloseDestination gives 274 toward #2 and 272
    // toward #1. Every earlier step is the same either way.
    const int late = toTwo ? 2 : 0;
    switch (operation) {
        case SendOperation::OpenSource:
            return 128;
        // Opening the destination and preparing the sides share one step.
        case SendOperation::OpenDestination:
        case SendOperation::PrepareSides:
            return 130;
        case SendOperation::ReplaceOld:
            return 158;
        case SendOperation::ReadColumns:
            return 166;
        case SendOperation::ColumnsEnd:
            return 168;
        case SendOperation::ColumnsRow:
            return 172;
        case SendOperation::ColumnsAdvance:
            return 178;
        case SendOperation::ColumnsClose:
            return 182;
        case SendOperation::ReadDefinition:
            return 184;
        case SendOperation::ReadEngine:
            return 200;
        case SendOperation::ReadRows:
            return 202;
        case SendOperation::RowsEnd:
            return 204;
        case SendOperation::RowsAdvance:
            return 218;
        case SendOperation::RowsClose:
            return 222;
        case SendOperation::CloseSource:
            return 270 + late;
        case SendOperation::CloseDestination:
            return 272 + late;
        // Operations without a step here give 0.
        default:
            return 0;
    }
}

QString RuntimeErrorText(const StatementFailure& failure) {
    // With number 5 and description "Bad call", the text reads "Run-time error: 5 Bad call".
    return QStringLiteral("Run-time error: ") + QString::number(failure.number) + QLatin1Char(' ') +
           failure.description;
}

void ShowRuntimeError(UserInterface& ui, const StatementFailure& failure) {
    ui.messageBox(RuntimeErrorText(failure), kAppTitle, Buttons::Ok, Icon::None);
}

}  // namespace tablemill
