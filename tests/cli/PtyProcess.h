#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tablemill::test {

// The built tablemill-cli on a terminal of its own (a pseudo-terminal that becomes its
// controlling terminal), as a person at a real terminal would run it: what it draws is read back,
// keys are typed, and the terminal's settings can be checked after it ends.
class PtyProcess {
  public:
    // A terminal `columns` wide; standard error goes to `stderrFile` (appended) when given.
    PtyProcess(const QStringList& arguments, int columns, const QString& stderrFile = {});
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // Reads what the program draws until `text` shows; false when it ended first (or after a
    // long guard time, so a broken program cannot hang the test run).
    bool waitFor(const QString& text);
    void type(const QByteArray& keys);
    void signal(int number);
    // Reads to the end and waits for the program: its exit status, -1 when it did not exit.
    int finish();
    // Whether the terminal echoes typed keys.
    bool echoes() const;
    // Everything drawn so far, as the program wrote it (line ends as the terminal sends them).
    QString screen() const { return QString::fromUtf8(output_); }

  private:
    bool readSome(int timeoutMs);

    int master_ = -1;
    pid_t pid_ = -1;
    QByteArray output_;
};

}  // namespace tablemill::test
