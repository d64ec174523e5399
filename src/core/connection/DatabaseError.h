#pragma once

#include <QString>
#include <stdexcept>

namespace tablemill {

// A failure of the database client or server: its error number and its description.
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(unsigned number, const QString& description)
        : std::runtime_error(description.toStdString()),
          number_(number),
          description_(description) {}

    unsigned number() const { return number_; }
    const QString& description() const { return description_; }

  private:
    unsigned number_;
    QString description_;
};

}  // namespace tablemill
