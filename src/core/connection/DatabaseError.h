#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

#include "Side.h"

namespace tablemill {

// A failure of the database client or server: its error number, its description and, when a
// session of a send's side threw it, that side.
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(unsigned number, const QString& description,
                  std::optional<Side> side = std::nullopt)
        : std::runtime_error(description.toStdString()),
          number_(number),
          description_(description),
          side_(side) {}

    unsigned number() const { return number_; }
    const QString& description() const { return description_; }
    std::optional<Side> side() const { return side_; }
    // The same failure, of `side` unless it already names one.
    DatabaseError on(std::optional<Side> side) const {
        return {number_, description_, side_ ? side_ : side};
    }

  private:
    unsigned number_;
    QString description_;
    std::optional<Side> side_;
};

// Inside a catch block: what was thrown, as a number (0 unless the database said one), a
// description and the side whose session threw it.
struct CaughtFailure {
    unsigned number = 0;
    QString description;
    std::optional<Side> side;
};
CaughtFailure DescribeCaught();

// The description of whatever was thrown, inside a catch block.
inline QString DescribeCurrentException() {
    return DescribeCaught().description;
}

}  // namespace tablemill
