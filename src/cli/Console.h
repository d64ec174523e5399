#pragma once

#include <QString>
#include <QStringList>

namespace tablemill::cli {

// Standard error as the program's messages use it: whole lines, plus one live status line that
// is redrawn in place on a terminal, never wider than the terminal (so it never wraps). Every
// text that goes out here passes through the mask, so a password never reaches the screen or a
// log file, not even inside an error.
class Console {
  public:
    Console();

    // Texts that must never be printed (the passwords in use).
    void addSecrets(const QStringList& secrets);
    bool isTerminal() const { return terminal_; }
    // Columns of the terminal, 0 when standard error is not one.
    int columns() const;

    // One or more lines; a live status line is cleared first and drawn again after them.
    void line(const QString& text);
    // A question that waits for an answer on the same line.
    void prompt(const QString& text);
    // Replaces the live status line, cut to the terminal's width (on a terminal only;
    // elsewhere nothing is shown).
    void status(const QString& text);
    void clearStatus();

  private:
    QString masked(QString text) const;
    void write(const QString& text);
    void eraseStatus();

    QStringList secrets_;
    QString status_;
    bool terminal_ = false;
};

// The columns `text` takes on a terminal.
int DisplayWidth(const QString& text);
// `text` cut to at most `columns` columns, ending in "…" when it was cut.
QString FitToWidth(const QString& text, int columns);

}  // namespace tablemill::cli
