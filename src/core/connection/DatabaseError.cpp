/*
 * Turns whatever a catch block is handling into a number, description and side, by rethrowing it
 * and catching it by type.
 */
#include "DatabaseError.h"

namespace tablemill {

CaughtFailure DescribeCaught() {
    try {
        throw;
    } catch (const DatabaseError& e) {
        return {e.number(), e.description(), e.side()};
    } catch (const std::exception& e) {
        return {0, QString::fromUtf8(e.what()), std::nullopt};
    } catch (...) {
        return {0, QStringLiteral("Unknown error"), std::nullopt};
    }
}

}  // namespace tablemill
