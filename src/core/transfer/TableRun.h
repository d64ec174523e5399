#pragma once

#include "RowDigests.h"
#include "SendRun.h"
#include "TableBuilder.h"

namespace tablemill {

// One table on its way through its plan's phases.
struct SendRun::TableRun {
    DestinationLane& lane;
    TableOutcome& outcome;
    TableBuilder& builder;
    const TableWork& work;
    QString create;     // the copy's CREATE, under the builder's working name
    RowDigests sent;    // the rows as they were read, for the verify
    bool made = false;  // the copy's table exists
    qint64 holds = -1;  // the rows the copy holds once complete, where not the rows written
};

}  // namespace tablemill
