/*
 * Turns plan phases into the labels a dry run shows and tells whether a plan includes a phase.
 */
#include "SendPlan.h"

#include <algorithm>

namespace tablemill {

QString PhaseName(Phase phase) {
    switch (phase) {
        case Phase::Compare:
            return QStringLiteral("compare");
        case Phase::Resume:
            return QStringLiteral("resume");
        case Phase::Create:
            return QStringLiteral("create");
        case Phase::Rows:
            return QStringLiteral("rows");
        case Phase::Keys:
            return QStringLiteral("keys");
        case Phase::Check:
            return QStringLiteral("check");
        case Phase::Verify:
            return QStringLiteral("verify");
        case Phase::PutInPlace:
            return QStringLiteral("put in place");
        case Phase::Triggers:
            return QStringLiteral("triggers");
        case Phase::ForeignKeys:
            return QStringLiteral("foreign keys");
    }
    // Reached only for a value outside the enum's cases, giving an empty name.
    return {};
}

QStringList TablePlan::phaseNames() const {
    QStringList names;
    // Names follow the order the plan lists its phases in.
    for (Phase phase : phases) names.append(PhaseName(phase));
    return names;
}

bool TablePlan::has(Phase phase) const {
    // A linear search of `phases`; a repeated phase still answers true.
    return std::find(phases.begin(), phases.end(), phase) != phases.end();
}

}  // namespace tablemill
